// Byte-string helpers: number formatting and code page 950 conversions.
#pragma once

#include <cstdint>
#include <string>

#include "System.h"

// The "%i" conversion: decimal digits, a leading '-' when negative, nothing else.
AnsiString IntToStr(int value);

// Code page 950 bytes to Unicode code points. Undecodable bytes become U+FFFD.
std::u32string Cp950ToUnicode(const AnsiString& text);
// The same into `codes`, whose room is reused: text that is decoded on every repaint
// allocates nothing once the buffers have grown to its length.
void Cp950ToUnicode(const AnsiString& text, std::u32string& codes);
// UTF-16 text to code page 950. Characters without a code page 950 form become '?'.
AnsiString Utf16ToCp950(const std::u16string& text);
// Code page 950 bytes to UTF-8, for the desktop's window titles.
std::string Cp950ToUtf8(const AnsiString& text);
