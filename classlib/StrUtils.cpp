/*
 * Formats integers and turns code page 950 text into UTF-8 by way of code points; the decoding
 * itself is left to the two-argument Cp950ToUnicode.
 */
#include "StrUtils.h"

#include <cstdio>

AnsiString IntToStr(int value) {
    // The longest 32-bit result, "-2147483648", takes 11 characters and a terminator, so nothing
    // is cut off.
    char buffer[16];
    int length = std::snprintf(buffer, sizeof buffer, "%i", value);
    return AnsiString(buffer, static_cast<size_t>(length));
}

namespace {

void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+4E2D gives E4 B8 AD: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Cp950ToUtf8(const AnsiString& text) {
    std::string out;
    // Undecodable bytes arrive as U+FFFD and leave as EF BF BD.
    for (char32_t code : Cp950ToUnicode(text))
        AppendUtf8(code, out);
    return out;
}

std::u32string Cp950ToUnicode(const AnsiString& text) {
    std::u32string codes;
    Cp950ToUnicode(text, codes);
    return codes;
}
