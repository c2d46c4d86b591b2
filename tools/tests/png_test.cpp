/*
 * Checks the PNG encoders by a round trip: pixels go through EncodePalettePng or EncodeIconPng,
 * and libpng, an independent reader, turns the bytes back into RGBA for comparison.
 * DecodeWithLibpng is the shared step, and it reports a refused file as an empty 0x0 result. The
 * checksums have their own test with known values. Input that cannot form an image must throw
 * std::invalid_argument.
 */
#include "Png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "SaverIcon.h"

namespace tools::test {
namespace {

struct Decoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // empty when libpng refused the file
};

Decoded DecodeWithLibpng(const Bytes& file) {
    png_image image{};
    // libpng refuses a png_image whose version is not set. The zero-initialization above matters
    // too, since its opaque pointer must start null.
    image.version = PNG_IMAGE_VERSION;
    Decoded decoded;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return decoded;
    // Must come after the begin call, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which derives the buffer size from it (4 bytes per pixel here).
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows without padding, so pixel (x, y) starts at byte (y * width + x) * 4, as
    // the tests assume.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return decoded;
    }
    // Filled in only after both read steps succeed, so a failure leaves size 0x0 and no pixels.
    decoded.Width = static_cast<int>(image.width);
    decoded.Height = static_cast<int>(image.height);
    decoded.Rgba = std::move(pixels);
    return decoded;
}

TEST(PngTest, ChecksumsMatchTheirStandardCheckValues) {
    const std::string_view digits = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(digits.data());
    EXPECT_EQ(Crc32(data, digits.size()), 0xCBF43926u);
    // The low half is 1 plus the byte sum, 1 + 477 = 0x1DE; the high half adds up the running low
    // halves, 2334 = 0x91E.
    EXPECT_EQ(Adler32(data, digits.size()), 0x091E01DEu);
    // Empty input gives each checksum's start value, and the null pointer must not be read.
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    EXPECT_EQ(Adler32(nullptr, 0), 1u);
}

// Sizes around the 65535-byte limit of a stored deflate block, so some images take one
// block, some exactly fill it and some need several.
TEST(PngTest, LibpngReadsBackEveryPixelAndAlpha) {
    const std::vector<RgbaColor> palette = {
        {0, 0, 0, 255}, {255, 0, 0, 255}, {1, 2, 3, 128}, {9, 9, 9, 0}, {0, 255, 255, 255}};
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {255, 256}, {299, 300}, {700, 300}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
        // The row term i / width keeps rows distinct: at widths 255 and 700, i * 7 alone repeats
        // with the same palette index in every row. A 3x2 image gets 0, 2, 4, 2, 4, 1.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>((i * 7 + i / width) % palette.size());
        const Decoded decoded = DecodeWithLibpng(EncodePalettePng(width, height, palette, indices));
        ASSERT_FALSE(decoded.Rgba.empty());
        ASSERT_EQ(decoded.Width, width);
        ASSERT_EQ(decoded.Height, height);
        // Mismatches are counted, so a broken 700x300 image gives one failure and not up to
        // 210000.
        int wrong = 0;
        for (size_t i = 0; i < indices.size(); ++i) {
            const RgbaColor& want = palette[indices[i]];
            const uint8_t* got = &decoded.Rgba[i * 4];
            // Where alpha is 0 the color does not matter.
            const bool same = got[3] == want.Alpha &&
                              (want.Alpha == 0 ||
                               (got[0] == want.Red && got[1] == want.Green && got[2] == want.Blue));
            wrong += !same;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngTest, RejectsPixelsThatDoNotFitTheImageOrPalette) {
    const std::vector<RgbaColor> two = {{0, 0, 0, 255}, {1, 1, 1, 255}};
    struct Case {
        int Width, Height;
        std::vector<RgbaColor> Palette;
        std::vector<uint8_t> Indices;
    };
    // The pixel count matches the size in every case but the first, so the later ones cannot be
    // refused for their count.
    const Case cases[] = {
        {2, 2, two, {0, 1, 1}},                                  // too few pixels
        {0, 1, two, {}},                                         // no width
        {2, 1, two, {0, 2}},                                     // index past the palette
        {1, 1, {}, {0}},                                         // no palette
        {1, 1, std::vector<RgbaColor>(257, {0, 0, 0, 0}), {0}},  // palette too long
    };
    for (const Case& c : cases) {
        EXPECT_THROW(EncodePalettePng(c.Width, c.Height, c.Palette, c.Indices),
                     std::invalid_argument)
            << c.Width << "x" << c.Height;
    }
}

// Each pixel of a theme icon is the icon pixel under its center; clear pixels get alpha 0.
TEST(PngTest, IconPngIsTheIconByNearestSample) {
    const IconPicture picture = DrawSaverIcon();
    // 20 is the shrinking case, where some icon pixels are skipped.
    for (int side : {32, 48, 64, 256, 20}) {
        SCOPED_TRACE(side);
        const Decoded decoded = DecodeWithLibpng(EncodeIconPng(picture, side));
        ASSERT_EQ(decoded.Width, side);
        ASSERT_EQ(decoded.Height, side);
        int wrong = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // The source pixel whose square holds this pixel's center.
                const double centerX = (x + 0.5) * IconSide / side;
                const double centerY = (y + 0.5) * IconSide / side;
                const uint8_t pixel = picture[static_cast<int>(centerY)][static_cast<int>(centerX)];
                const uint8_t* got = &decoded.Rgba[(static_cast<size_t>(y) * side + x) * 4];
                if (pixel == ClearPixel) {
                    wrong += got[3] != 0;
                } else {
                    const RgbColor& want = VgaPalette[pixel];
                    wrong += got[3] != 255 || got[0] != want.Red || got[1] != want.Green ||
                             got[2] != want.Blue;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_THROW(EncodeIconPng(picture, 0), std::invalid_argument);
}

}  // namespace
}  // namespace tools::test
