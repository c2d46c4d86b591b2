// Text in the code page the program's sources use, converted by the system rather than by
// the class library, so the tests check the library against an independent table.
#pragma once

#include <string>

namespace testsupport {

// UTF-8 text as the code page 950 bytes the program uses: the C library's iconv on Linux,
// Windows' own code page tables on Windows. Throws std::runtime_error for text that has no
// code page 950 form.
std::string Cp950(const std::string& utf8);

}  // namespace testsupport
