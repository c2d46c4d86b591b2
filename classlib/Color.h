// Color values of the class library: 0x00BBGGRR, or a system color (high bit set).
#pragma once

#include <cstdint>

#include "System.h"

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
constexpr TColor clActiveCaption = static_cast<TColor>(0x80000002);
constexpr TColor clCaptionText = static_cast<TColor>(0x80000009);

// Resolves system colors to the classic desktop scheme.
TColor ColorToRGB(TColor color);
// The surface pixel (0x00RRGGBB) of a color.
uint32_t ColorToPixel(TColor color);
// A color by its name ("clLime"); false when the name is not a color.
bool IdentToColor(const AnsiString& ident, TColor& color);
