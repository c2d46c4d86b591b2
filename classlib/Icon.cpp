/*
 * Turns a 16-color icon resource into 32 x 32 ARGB pixels. LoadIconResource follows the first
 * entry of the group directory to an image id and hands that image to DecodeIconImage. A failed
 * check at either stage gives an empty vector, not an exception.
 */
#include "Icon.h"

#include "Resources.h"

namespace {
uint32_t Read32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr size_t HeaderSize = 40;
constexpr size_t PaletteSize = 16 * 4;
constexpr size_t PixelBytes = IconSize * IconSize / 2;
constexpr size_t MaskBytes = IconSize * IconSize / 8;
}  // namespace

std::vector<uint32_t> DecodeIconImage(const uint8_t* data, size_t size) {
    // 40 + 64 + 512 + 128 = 744 bytes at least, so the reads below need no checks of their own.
    if (size < HeaderSize + PaletteSize + PixelBytes + MaskBytes)
        return {};
    // The header's height counts the color rows and the mask rows together, hence 64 for a 32-row
    // icon.
    if (Read32(data) != HeaderSize || Read32(data + 4) != IconSize ||
        Read32(data + 8) != 2 * IconSize || Read16(data + 14) != 4 || Read32(data + 16) != 0)
        return {};
    const uint8_t* palette = data + HeaderSize;
    const uint8_t* pixels = palette + PaletteSize;
    const uint8_t* mask = pixels + PixelBytes;
    std::vector<uint32_t> argb(IconSize * IconSize);
    for (int row = 0; row < IconSize; ++row) {
        int y = IconSize - 1 - row;  // rows are stored bottom-up
        for (int x = 0; x < IconSize; ++x) {
            // Two pixels share a byte, the left one in the high half: x = 5 reads the low half of
            // byte 2.
            uint8_t pair = pixels[row * IconSize / 2 + x / 2];
            const uint8_t* entry = palette + 4 * ((x & 1) ? pair & 0xF : pair >> 4);
            bool transparent = (mask[row * IconSize / 8 + x / 8] >> (7 - (x & 7))) & 1;
            argb[static_cast<size_t>(y) * IconSize + x] =
                (transparent ? 0u : 0xFF000000u) | entry[2] << 16 | entry[1] << 8 | entry[0];
        }
    }
    return argb;
}

std::vector<uint32_t> LoadIconResource(const AnsiString& groupName) {
    TResourceData group = FindResourceData("GROUP_ICON", groupName);
    // Directory: reserved, type 1, count; then 14-byte entries ending in the image's id.
    if (!group || group.Size < 20 || Read16(group.Data + 2) != 1 || Read16(group.Data + 4) < 1)
        return {};
    // The id is the last two bytes of the first 14-byte entry, at offset 18.
    uint16_t id = Read16(group.Data + 6 + 12);
    TResourceData image = FindResourceData("ICON", std::to_string(id));
    if (!image)
        return {};
    return DecodeIconImage(image.Data, image.Size);
}
