// Language-level basics every unit of the class library includes: the calling-convention
// and published-section keywords of the class library's dialect, and the byte string.
#pragma once

#include <string>

// The class library's dialect marks handlers with a calling convention and lists the
// members that the form reader may bind in a published section; here both are plain C++.
// Windows compilers know the keyword themselves; on 64-bit Windows it means nothing either.
#undef __fastcall
#define __fastcall
#define __published public

// Byte strings hold code page 950 text: ASCII single bytes, Chinese characters as byte pairs.
using AnsiString = std::string;
