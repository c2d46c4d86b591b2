#include "SaverIcon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tools {

const std::array<RgbColor, 16> VgaPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

namespace {

constexpr int HeaderBytes = 40;
constexpr int ColorRowBytes = IconSide / 2;  // two 4-bit pixels per byte
constexpr int MaskRowBytes = IconSide / 8;
constexpr int PixelDataBytes = IconSide * (ColorRowBytes + MaskRowBytes);

// Distances are measured from pixel centers.
bool InsideDisc(int x, int y, double centerX, double centerY, double radius) {
    const double dx = x + 0.5 - centerX;
    const double dy = y + 0.5 - centerY;
    return dx * dx + dy * dy <= radius * radius;
}

// A square with rounded corners covering the whole icon; outside the corners is clear.
bool InsideRoundedSquare(int x, int y, int inset, double radius) {
    const double low = inset + radius;
    const double high = IconSide - inset - radius;
    const double nearestX = std::clamp(x + 0.5, low, high);
    const double nearestY = std::clamp(y + 0.5, low, high);
    return x >= inset && y >= inset && x < IconSide - inset && y < IconSide - inset &&
           InsideDisc(x, y, nearestX, nearestY, radius);
}

void FillRect(IconPicture& picture, int left, int top, int right, int bottom, uint8_t color) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            picture[y][x] = color;
}

void DrawSky(IconPicture& picture) {
    for (int y = 0; y < IconSide; ++y) {
        for (int x = 0; x < IconSide; ++x)
            if (InsideRoundedSquare(x, y, 1, 5.0))
                picture[y][x] = Navy;
            else if (InsideRoundedSquare(x, y, 0, 6.0))
                picture[y][x] = Blue;  // a thin rim so the shape reads on dark desktops
            else
                picture[y][x] = ClearPixel;
    }
}

// A lit disc with a second, offset disc of sky taken out of it.
void DrawCrescentMoon(IconPicture& picture) {
    for (int y = 0; y < IconSide; ++y) {
        for (int x = 0; x < IconSide; ++x)
            if (InsideDisc(x, y, 22.0, 9.5, 6.5) && !InsideDisc(x, y, 25.0, 7.5, 5.5))
                picture[y][x] = Yellow;
    }
}

void DrawTwinkle(IconPicture& picture, int x, int y) {
    picture[y][x] = White;
    picture[y - 1][x] = Silver;
    picture[y + 1][x] = Silver;
    picture[y][x - 1] = Silver;
    picture[y][x + 1] = Silver;
}

void DrawStars(IconPicture& picture) {
    DrawTwinkle(picture, 7, 6);
    DrawTwinkle(picture, 13, 12);
    picture[3][14] = Silver;
    picture[12][4] = Gray;
    picture[22][28] = Gray;
    picture[4][26] = Silver;
}

// A gilt frame holding a small daytime scene: the dream under the night sky.
void DrawPictureFrame(IconPicture& picture) {
    constexpr int Left = 7, Top = 17, Right = 24, Bottom = 28;
    FillRect(picture, Left, Top, Right, Bottom, Olive);
    FillRect(picture, Left, Top, Right - 1, Top, Yellow);  // light falls from above
    FillRect(picture, Left, Top, Left, Bottom - 1, Yellow);
    FillRect(picture, Left + 2, Top + 2, Right - 2, Bottom - 2, Teal);
    for (int x = Left + 2; x <= Right - 2; ++x) {
        const int hillTop = 23 + static_cast<int>(std::lround((x - 13) * (x - 13) / 14.0));
        if (hillTop <= Bottom - 2)
            FillRect(picture, x, hillTop, x, Bottom - 2, Green);
    }
    picture[23][13] = Lime;  // a sprout on the hilltop
    picture[22][13] = Lime;
    picture[20][19] = White;  // the sun in the scene
    picture[20][20] = Yellow;
    picture[21][19] = Yellow;
    picture[21][20] = Yellow;
}

void WriteHeader(ByteWriter& out) {
    out.U32(HeaderBytes);
    out.I32(IconSide);
    out.I32(IconSide * 2);  // the color image and the mask stacked
    out.U16(1);             // planes
    out.U16(4);             // bits per pixel
    out.U32(0);             // uncompressed
    out.U32(PixelDataBytes);
    out.I32(0);  // no preferred horizontal resolution
    out.I32(0);  // no preferred vertical resolution
    out.U32(0);  // all palette entries used
    out.U32(0);  // all palette entries important
}

void WritePalette(ByteWriter& out) {
    for (const RgbColor& color : VgaPalette) {
        out.U8(color.Blue);
        out.U8(color.Green);
        out.U8(color.Red);
        out.U8(0);
    }
}

uint8_t ColorOf(uint8_t pixel) {
    return pixel == ClearPixel ? 0 : pixel;
}

void WriteColorRows(ByteWriter& out, const IconPicture& picture) {
    for (int y = IconSide - 1; y >= 0; --y)
        for (int x = 0; x < IconSide; x += 2)
            out.U8(static_cast<uint8_t>(ColorOf(picture[y][x]) << 4 | ColorOf(picture[y][x + 1])));
}

void WriteMaskRows(ByteWriter& out, const IconPicture& picture) {
    for (int y = IconSide - 1; y >= 0; --y) {
        for (int x = 0; x < IconSide; x += 8) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (picture[y][x + bit] == ClearPixel)
                    bits |= static_cast<uint8_t>(0x80 >> bit);
            out.U8(bits);
        }
    }
}

}  // namespace

IconPicture DrawSaverIcon() {
    IconPicture picture{};
    DrawSky(picture);
    DrawStars(picture);
    DrawCrescentMoon(picture);
    DrawPictureFrame(picture);
    return picture;
}

Bytes EncodeIconImage(const IconPicture& picture) {
    ByteWriter out;
    WriteHeader(out);
    WritePalette(out);
    WriteColorRows(out, picture);
    WriteMaskRows(out, picture);
    return out.Take();
}

Bytes EncodeIconGroup(uint16_t imageId, uint32_t imageBytes) {
    ByteWriter out;
    out.U16(0);  // reserved
    out.U16(1);  // icons, not cursors
    out.U16(1);  // one image
    out.U8(IconSide);
    out.U8(IconSide);
    out.U8(16);  // colors
    out.U8(0);   // reserved
    out.U16(1);  // planes
    out.U16(4);  // bits per pixel
    out.U32(imageBytes);
    out.U16(imageId);
    return out.Take();
}

Bytes EncodeIconPng(const IconPicture& picture, int side) {
    if (side <= 0)
        throw std::invalid_argument("an icon needs at least one pixel");
    std::vector<RgbaColor> palette;
    for (const RgbColor& color : VgaPalette)
        palette.push_back({color.Red, color.Green, color.Blue, 255});
    const uint8_t clear = static_cast<uint8_t>(palette.size());
    palette.push_back({0, 0, 0, 0});

    std::vector<uint8_t> indices;
    indices.reserve(static_cast<size_t>(side) * side);
    // Pixel centers (2i + 1) / 2side of the way across, in whole numbers.
    auto source = [side](int i) { return (2 * i + 1) * IconSide / (2 * side); };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t pixel = picture[source(y)][source(x)];
            indices.push_back(pixel == ClearPixel ? clear : pixel);
        }
    }
    return EncodePalettePng(side, side, palette, indices);
}

}  // namespace tools
