// The characters the glyph table is made for: every character that code page 950 encodes,
// as the build machine's iconv decodes it, plus printable ASCII, Latin-1 and the replacement
// character that undecodable bytes become.
#pragma once

#include <vector>

namespace tools {

// The characters one code page decodes to, single bytes and lead-trail pairs alike, ascending
// and without repeats. Throws std::runtime_error when iconv does not know the code page.
std::vector<char32_t> CodePageCharacters(const char* codePage);

// Code page 950 as glibc has it and as its Big5 converter has it (the two disagree on a few
// symbols), with printable ASCII, Latin-1 and U+FFFD; ascending, without repeats.
std::vector<char32_t> GlyphTableCharacters();

}  // namespace tools
