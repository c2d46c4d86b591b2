// The table the class library converts code page 950 text with (gfx/CodePageFormat.h), made
// from what the build machine's iconv says of every byte, byte pair and code point.
#pragma once

#include "ByteWriter.h"

namespace tools {

// Throws std::runtime_error when iconv does not know `codePage`.
Bytes WriteCodePageTable(const char* codePage);

}  // namespace tools
