/*
 * Checks the bytes of the icon resource that EncodeIconImage and EncodeIconGroup produce. The
 * offsets and helpers at the top restate the layout independently of the encoder: header, palette,
 * 4-bit colors, then a 1-bit mask. Some tests encode the drawn icon, while the storage order is
 * tested on a small hand-made picture whose bytes can be worked out. The group directory is
 * compared whole.
 */
#include "SaverIcon.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "TestBytes.h"

namespace tools::test {
namespace {

// The header takes 40 bytes, so colors start at 40 + 64 = 104 and the mask at 104 + 512 = 616. The
// mask's 32 rows of 4 bytes end the image at 744.
constexpr size_t PaletteOffset = 40;
constexpr size_t ColorOffset = PaletteOffset + 16 * 4;
constexpr size_t MaskOffset = ColorOffset + 32 * 16;

// Offset of the color byte holding pixel (x, y), y counted from the top.
size_t ColorByte(int x, int y) {
    // Two pixels share a byte and a row takes 16 bytes. Pixel (10, 5) is in byte 104 + 26 * 16 + 5
    // = 525.
    return ColorOffset + (31 - y) * 16 + x / 2;
}
size_t MaskByte(int x, int y) {
    // Eight pixels share a byte, so pixel (10, 5) is in byte 616 + 26 * 4 + 1 = 721.
    return MaskOffset + (31 - y) * 4 + x / 8;
}

// A set mask bit means clear, and the leftmost pixel has the highest bit: x = 10 tests 0x20.
bool IsClearInImage(const Bytes& image, int x, int y) {
    return (image[MaskByte(x, y)] & (0x80 >> (x % 8))) != 0;
}

uint8_t ColorInImage(const Bytes& image, int x, int y) {
    const uint8_t pair = image[ColorByte(x, y)];
    return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

TEST(SaverIconTest, ImageHeaderDescribes32x32FourBitIconWithMask) {
    const Bytes image = EncodeIconImage(DrawSaverIcon());
    ASSERT_EQ(image.size(), 744u);

    struct Field {
        const char* Name;
        size_t Offset, Size;
        uint32_t Value;
    };
    // The height is 64 because it counts the 32 color rows and the 32 mask rows together. The
    // image size 640 is 512 color bytes plus 128 mask bytes.
    const Field fields[] = {
        {"header size", 0, 4, 40},  {"width", 4, 4, 32},     {"height", 8, 4, 64},
        {"planes", 12, 2, 1},       {"bit count", 14, 2, 4}, {"compression", 16, 4, 0},
        {"image size", 20, 4, 640}, {"x pels", 24, 4, 0},    {"y pels", 28, 4, 0},
        {"colors used", 32, 4, 0},  {"important", 36, 4, 0},
    };
    for (const Field& field : fields)
        EXPECT_EQ(ReadLittleEndian(image, field.Offset, field.Size), field.Value) << field.Name;
}

TEST(SaverIconTest, PaletteIsTheStandardSixteenColorsInBlueGreenRedOrder) {
    const Bytes image = EncodeIconImage(DrawSaverIcon());
    const uint8_t rgb[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    for (size_t i = 0; i < 16; ++i) {
        const size_t at = PaletteOffset + i * 4;
        const Bytes entry(image.begin() + at, image.begin() + at + 4);
        // The table above is in red, green, blue order, so the ends are swapped here: entry 1,
        // {128, 0, 0}, is stored as 0, 0, 128, 0.
        EXPECT_EQ(entry, (Bytes{rgb[i][2], rgb[i][1], rgb[i][0], 0})) << "entry " << i;
    }
}

// Rows run bottom-up, the left pixel takes the high nibble, and clear pixels carry
// color 0 so nothing tints the desktop behind them.
TEST(SaverIconTest, PixelsAndMaskAreStoredBottomUpLeftPixelFirst) {
    IconPicture picture;
    for (auto& row : picture)
        row.fill(ClearPixel);
    picture[0][0] = Red;
    picture[0][1] = White;
    picture[31][31] = Blue;
    picture[5][10] = Black;  // opaque black differs from clear only in the mask

    const Bytes image = EncodeIconImage(picture);

    ASSERT_EQ(image.size(), 744u);
    // Red is color 9 in the high nibble, White is color 15 in the low one.
    EXPECT_EQ(image[ColorOffset + 31 * 16], 0x9F);  // top row is stored last
    EXPECT_EQ(image[ColorOffset + 15], 0x0C);       // bottom row is stored first
    // Pixels 0 and 1 are opaque, so the top two of eight set bits are off.
    EXPECT_EQ(image[MaskOffset + 31 * 4], 0x3F);
    EXPECT_EQ(image[MaskOffset + 3], 0xFE);
    // The cast is needed because ~ works on int and would give a negative number; the byte is
    // 0xDF.
    EXPECT_EQ(image[MaskByte(10, 5)], static_cast<uint8_t>(~(0x80 >> 2)));
    size_t nonZeroColorBytes = 0;
    for (size_t i = ColorOffset; i < MaskOffset; ++i)
        nonZeroColorBytes += image[i] != 0;
    // The two bytes checked above. The black pixel has color 0 and must not add a third.
    EXPECT_EQ(nonZeroColorBytes, 2u);
}

TEST(SaverIconTest, DrawnIconIsClearOnlyAtTheRoundedCorners) {
    const Bytes image = EncodeIconImage(DrawSaverIcon());
    int clearPixels = 0;
    std::set<uint8_t> colors;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The 6x6 square at each corner: columns and rows 0 to 5 and 26 to 31.
            const bool nearCorner = (x < 6 || x > 25) && (y < 6 || y > 25);
            if (IsClearInImage(image, x, y)) {
                ++clearPixels;
                EXPECT_TRUE(nearCorner) << x << "," << y;
                EXPECT_EQ(ColorInImage(image, x, y), 0) << x << "," << y;
            } else {
                colors.insert(ColorInImage(image, x, y));
            }
        }
    }
    const std::pair<int, int> corners[] = {{0, 0}, {31, 0}, {0, 31}, {31, 31}};
    for (auto [x, y] : corners)
        EXPECT_TRUE(IsClearInImage(image, x, y)) << x << "," << y;
    // More than the four corner pixels themselves, or the corners would look square.
    EXPECT_GT(clearPixels, 4);
    EXPECT_GE(colors.size(), 6u) << "the picture should be more than a flat square";
}

TEST(SaverIconTest, GroupDirectoryNamesOneImage) {
    // Multi-byte numbers are little-endian: 744 is 0x02E8, stored as E8 02.
    const Bytes expected = {0,    0,    1,  0, 1, 0,        // reserved, icon type, one entry
                            32,   32,   16, 0, 1, 0, 4, 0,  // size, colors, planes, bits
                            0xE8, 0x02, 0,  0,              // 744 bytes
                            1,    0};                       // image id
    EXPECT_EQ(EncodeIconGroup(1, 744), expected);
}

}  // namespace
}  // namespace tools::test
