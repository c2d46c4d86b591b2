// Icons stored in the executable: a group directory naming 16-color 32 x 32 images in the
// icon resource format (bitmap header, palette, 4-bit pixels bottom-up, 1-bit mask).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "System.h"

constexpr int IconSize = 32;

// The icon of the group resource as 0xAARRGGBB pixels, top row first; empty when the group
// or its image is missing or not a 32 x 32 image of 4 bits a pixel.
std::vector<uint32_t> LoadIconResource(const AnsiString& groupName);
// Decodes one icon image resource; empty when it is not of the form above.
std::vector<uint32_t> DecodeIconImage(const uint8_t* data, size_t size);
