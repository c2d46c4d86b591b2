/*
 * Converts UTF-8 one code point at a time: the lead byte fixes the sequence length, the
 * continuation bytes add six bits each, and the value is checked before it is written as UTF-16.
 * The first malformed sequence abandons the whole conversion, so a caller does not get partial
 * text.
 */
#include "Utf.h"

#include <cstdint>

namespace tools {

namespace {

// Number of continuation bytes a lead byte announces, or -1 for an invalid lead.
int ContinuationCount(uint8_t lead) {
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    // Reached by stray continuation bytes (0x80 to 0xBF) and by 0xF8 and above.
    return -1;
}

bool IsValidCodePoint(char32_t code, int continuations) {
    static const char32_t SmallestForLength[] = {0, 0x80, 0x800, 0x10000};
    if (code < SmallestForLength[continuations])
        return false;  // overlong encoding
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

void AppendUtf16(char32_t code, std::u16string& out) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const uint8_t lead = static_cast<uint8_t>(text[pos]);
        const int continuations = ContinuationCount(lead);
        // The second test stops a sequence cut off by the end of the text before its missing bytes
        // are read.
        if (continuations < 0 || text.size() - pos <= static_cast<size_t>(continuations))
            return std::nullopt;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuations. E2 82 AC starts with 2 and ends as 0x20AC.
        char32_t code = continuations == 0 ? lead : lead & (0x3F >> continuations);
        for (int i = 1; i <= continuations; ++i) {
            const uint8_t next = static_cast<uint8_t>(text[pos + i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        if (!IsValidCodePoint(code, continuations))
            return std::nullopt;
        AppendUtf16(code, out);
        pos += continuations + 1;
    }
    return out;
}

}  // namespace tools
