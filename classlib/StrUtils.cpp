/*
 * Formats integers through a stack buffer and wraps the buffer-filling decoder for callers that
 * want a new string.
 */
#include "StrUtils.h"

#include <cstdio>

AnsiString IntToStr(int value) {
    char buffer[16];
    int length = std::snprintf(buffer, sizeof buffer, "%i", value);
    return AnsiString(buffer, static_cast<size_t>(length));
}

std::u32string Cp950ToUnicode(const AnsiString& text) {
    std::u32string codes;
    Cp950ToUnicode(text, codes);
    return codes;
}
