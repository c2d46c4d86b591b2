// The program's 32x32, 16-color icon: the image resource (header, palette, color
// pixels, transparency mask) and the one-entry directory that names it.
#pragma once

#include <array>
#include <cstdint>

#include "ByteWriter.h"
#include "Png.h"

namespace tools {

constexpr int IconSide = 32;
constexpr size_t IconImageBytes = 744;  // 40 header + 64 palette + 512 color + 128 mask
constexpr size_t IconGroupBytes = 20;

struct RgbColor {
    uint8_t Red, Green, Blue;
};

// The standard 16-color palette, in its usual order.
enum Vga : uint8_t {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Gray,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White,
};
extern const std::array<RgbColor, 16> VgaPalette;

// Palette indices, top row first; ClearPixel lets the desktop show through.
constexpr uint8_t ClearPixel = 0xFF;
using IconPicture = std::array<std::array<uint8_t, IconSide>, IconSide>;

// A crescent moon and stars in a night sky above a small framed picture.
IconPicture DrawSaverIcon();

// Rows are stored bottom-up; clear pixels get color 0 and a set mask bit.
Bytes EncodeIconImage(const IconPicture& picture);

Bytes EncodeIconGroup(uint16_t imageId, uint32_t imageBytes);

// The icon for desktop themes: side x side pixels, each the icon pixel nearest its center
// (whole-pixel blocks for multiples of 32), as a palette PNG whose clear pixels have alpha 0.
Bytes EncodeIconPng(const IconPicture& picture, int side);

}  // namespace tools
