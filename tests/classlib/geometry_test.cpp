// Regions, the merging of presented rectangles, and the raster's glyphs and stretches.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/DirtyRects.h"
#include "gfx/Raster.h"
#include "gfx/Region.h"
#include "gfx/Stretch.h"

namespace {

// Counts the pixels of a region one by one, to check it against a plain bitmap.
std::vector<bool> Rasterize(const TRegion& region, int width, int height) {
    // The rectangles are used as indexes unclipped, so a region passed in must lie within width by
    // height.
    std::vector<bool> pixels(static_cast<size_t>(width) * height, false);
    for (const TRect& r : region.Rects())
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                // A region's rectangles must not overlap. The bitmap alone would hide a pixel
                // covered twice, so each is checked before it is set. EXPECT is used because
                // ASSERT cannot return from a function that gives back a value.
                EXPECT_FALSE(pixels[static_cast<size_t>(y) * width + x])
                    << "overlap at " << x << "," << y;
                pixels[static_cast<size_t>(y) * width + x] = true;
            }
    return pixels;
}

TEST(RegionTest, AddAndSubtractMatchAPixelModel) {
    const int w = 40, h = 30;
    std::vector<bool> model(w * h, false);
    TRegion region;
    // Every step goes to the region and to the model alike. Only the model is clamped to 40 by 30,
    // so the rectangles below must stay inside that area themselves.
    auto apply = [&](const TRect& r, bool add) {
        if (add)
            region.Add(r);
        else
            region.Subtract(r);
        for (int y = std::max(0, r.Top); y < std::min(h, r.Bottom); ++y)
            for (int x = std::max(0, r.Left); x < std::min(w, r.Right); ++x)
                model[y * w + x] = add;
    };
    apply({2, 2, 20, 12}, true);
    apply({10, 5, 30, 25}, true);
    apply({12, 8, 15, 30}, false);
    apply({0, 0, 40, 1}, true);
    apply({5, 0, 6, 30}, false);
    // The first rectangle again, over a region that has since been cut: it has to refill column 5
    // and columns 12 to 14 within its rows without doubling what is still there.
    apply({2, 2, 20, 12}, true);
    EXPECT_EQ(Rasterize(region, w, h), model);
    EXPECT_EQ(region.Area(), std::count(model.begin(), model.end(), true));
}

// More rectangles than a region holds in place: they move to the heap, and copies, moves
// and intersections keep every pixel.
TEST(RegionTest, ManyRectanglesSurviveCopiesAndMoves) {
    const int w = 64, h = 40;
    TRegion region;
    std::vector<bool> model(w * h, false);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 10; ++column) {
            // Squares of 3 at a distance of 6 leave gaps of 3, so no two touch and none can be
            // joined: 60 separate rectangles.
            TRect square = Bounds(column * 6 + 1, row * 6 + 2, 3, 3);
            region.Add(square);
            for (int y = square.Top; y < square.Bottom; ++y)
                for (int x = square.Left; x < square.Right; ++x)
                    model[y * w + x] = true;
        }
    // The copies below test the heap storage only if the list has really outgrown its place in the
    // object.
    ASSERT_GT(region.Rects().size(), TRectList::InPlace);
    TRegion copy = region;
    TRegion moved = std::move(copy);
    // It starts with a rectangle of its own, so the assignment has to replace old content rather
    // than fill an empty region.
    TRegion assigned({0, 0, 1, 1});
    assigned = moved;
    EXPECT_EQ(Rasterize(moved, w, h), model);
    EXPECT_EQ(Rasterize(assigned, w, h), model);
    // The source is checked last, to show that copying it and moving the copy left it unchanged.
    EXPECT_EQ(Rasterize(region, w, h), model);

    // The cut at column 32 goes through the squares that span 31 to 33, so pieces one pixel wide
    // have to survive as well.
    TRect half{0, 0, w / 2, h};
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            model[y * w + x] = false;
    EXPECT_EQ(Rasterize(moved.Intersect(half), w, h), model);
    EXPECT_EQ(Rasterize(moved.Intersect(TRegion(half)), w, h), model);
    // Taking away the right half must leave the same pixels as intersecting with the left, so the
    // model serves for both. It comes last because it changes the region the intersections started
    // from.
    moved.Subtract({w / 2, 0, w, h});
    EXPECT_EQ(Rasterize(moved, w, h), model);
}

TEST(RegionTest, IntersectAndBounds) {
    TRegion region({0, 0, 10, 10});
    region.Subtract({3, 3, 6, 6});
    TRegion cut = region.Intersect(TRect{4, 0, 20, 5});
    // The cut keeps columns 4 to 9 and rows 0 to 4, 30 pixels, less the part of the hole in
    // columns 4 and 5 and rows 3 and 4.
    EXPECT_EQ(cut.Area(), 6 * 5 - 2 * 2);
    EXPECT_EQ(cut.Bounds(), (TRect{4, 0, 10, 5}));
    // This pixel is within the region's bounds but in its hole, so a test against the bounds alone
    // would get it wrong. The next rectangle reaches column 6, just past the hole.
    EXPECT_FALSE(region.Intersects({4, 4, 5, 5}));
    EXPECT_TRUE(region.Intersects({4, 4, 7, 5}));
}

TEST(MergeRectsTest, MergesOverlapsButKeepsCrossingLinesApart) {
    struct Case {
        const char* Name;
        std::vector<TRect> In;
        std::vector<TRect> Out;
    };
    // Areas decide. The moved label's union, 150 * 302 = 45300, holds nothing the two do not
    // cover, so they merge. The crossing lines cover 2799 pixels, but their union would be 1500 *
    // 1300, so they stay. The results are compared in order, not as sets.
    const Case cases[] = {
        {"a label moved up by 3",
         {{550, 700, 700, 999}, {550, 697, 700, 996}},
         {{550, 697, 700, 999}}},
        {"two crossing lines stay two",
         {{0, 5, 1500, 6}, {9, 0, 10, 1300}},
         {{0, 5, 1500, 6}, {9, 0, 10, 1300}}},
        {"a contained rectangle disappears",
         {{0, 0, 100, 100}, {10, 10, 20, 20}},
         {{0, 0, 100, 100}}},
        {"far apart stay apart",
         {{0, 0, 10, 10}, {500, 500, 510, 510}},
         {{0, 0, 10, 10}, {500, 500, 510, 510}}},
    };
    for (const Case& c : cases) {
        std::vector<TRect> rects = c.In;
        MergeRects(rects);
        EXPECT_EQ(rects, c.Out) << c.Name;
    }
}

// A small random generator, the same numbers on every run.
class Numbers {
public:
    // Gives 0 to bound - 1, and bound must be above zero. The unsigned product wraps by
    // definition, and the upper bits are taken because the low bits of such a generator repeat
    // after few steps. No result exceeds 65535, whatever the bound.
    int Below(int bound) {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<int>((seed_ >> 16) % static_cast<unsigned>(bound));
    }

private:
    unsigned seed_ = 2024;
};

// Merging a pair at a time, the first pair worth merging in list order each time, after a
// whole new pass over the list: the rule the merge must keep to, however it gets there.
std::vector<TRect> MergedPairByPair(std::vector<TRect> rects) {
    auto worth = [](const TRect& a, const TRect& b) {
        // Right and Bottom are exclusive, so the <= also accepts rectangles that only share an
        // edge or a corner.
        const bool touch =
            a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
        // The union may exceed the area really covered by an eighth of the two areas. Two 10 by 10
        // squares side by side, one a row lower, have a union of 20 * 11 = 220 against a limit of
        // 225 and merge; two rows lower it is 240 and they stay apart.
        return touch && a.Union(b).Area() <=
                            a.Area() + b.Area() - a.Intersect(b).Area() + (a.Area() + b.Area()) / 8;
    };
    // The search starts from the front after every merge, because the grown rectangle may now be
    // worth joining to one that was passed over before.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (worth(rects[i], rects[j])) {
                    rects[i] = rects[i].Union(rects[j]);
                    // The union stays at the place of the earlier rectangle and the later ones
                    // move up without changing order, which decides the next pair found.
                    rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
                    merged = true;
                }
    }
    // The limit applies to what is left after merging: 32 rectangles are kept as they are, 33
    // become one box.
    if (rects.size() > 32) {
        TRect bounds;
        for (const TRect& r : rects)
            bounds = bounds.Union(r);
        rects.assign(1, bounds);
    }
    return rects;
}

TEST(MergeRectsTest, MergesAsPairByPairInListOrderWould) {
    // Made once, outside the loop, so every round goes on with new numbers instead of repeating
    // the first.
    Numbers numbers;
    for (int round = 0; round < 400; ++round) {
        std::vector<TRect> rects;
        const int count = 1 + numbers.Below(40);
        for (int i = 0; i < count; ++i) {
            // Lines across and down, text-line strips and small pieces, as repaints make.
            const int x = numbers.Below(300), y = numbers.Below(300);
            switch (numbers.Below(4)) {
                case 0:
                    rects.push_back({0, y, 300, y + 1});
                    break;
                case 1:
                    rects.push_back({x, 0, x + 1, 300});
                    break;
                case 2:
                    rects.push_back(Bounds(x, y, 20 + numbers.Below(150), 3 + numbers.Below(13)));
                    break;
                default:
                    rects.push_back(Bounds(x, y, 1 + numbers.Below(30), 1 + numbers.Below(30)));
            }
        }
        // Worked out first, because MergeRects changes the list in place; the reference works on
        // its own copy.
        const std::vector<TRect> expected = MergedPairByPair(rects);
        MergeRects(rects);
        ASSERT_EQ(rects, expected) << "round " << round;
    }
}

// Glyph bits drawn under every clip that cuts a byte anywhere: exactly the set bits inside the
// clip are inked, and nothing else is touched.
TEST(RasterTest, DrawBitsInksExactlyTheSetBitsInsideTheClip) {
    constexpr int W = 40, H = 12;
    Numbers numbers;
    for (int round = 0; round < 300; ++round) {
        const int width = 1 + numbers.Below(20), height = 1 + numbers.Below(8);
        // Each row of bits starts on a new byte, so a glyph 9 pixels wide takes 2 bytes a row.
        const int rowBytes = (width + 7) / 8;
        std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height);
        for (uint8_t& byte : bits)
            byte = static_cast<uint8_t>(numbers.Below(256));
        // x runs from -15 to 34 and y from -4 to 11, so glyphs hang over every edge of the 40 by
        // 12 surface.
        const int x = numbers.Below(W + 10) - 15, y = numbers.Below(H + 4) - 4;
        const int left = numbers.Below(W), top = numbers.Below(H);
        // Never empty and never outside the surface: with left at 39, Below(1) gives 0 and the
        // clip ends at 40.
        const TRect clip{left, top, left + 1 + numbers.Below(W - left),
                         top + 1 + numbers.Below(H - top)};
        std::vector<uint32_t> pixels(W * H, 0x123456);
        DrawBits({pixels.data(), W, H, W}, clip, x, y, width, height, bits.data(), 0xABCDEF);
        int wrong = 0;
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                const int column = px - x, row = py - y;
                // The range checks come before the bit is read, so a pixel outside the glyph never
                // indexes the array. The highest bit of a byte is its leftmost pixel: column 9 is
                // bit 0x40 of the row's second byte.
                const bool ink = clip.Contains(px, py) && column >= 0 && column < width &&
                                 row >= 0 && row < height &&
                                 (bits[row * rowBytes + column / 8] & (0x80 >> column % 8));
                // Pixels that should not be inked must still have the background color, so a stray
                // write anywhere on the surface counts as wrong too.
                wrong += pixels[py * W + px] != (ink ? 0xABCDEFu : 0x123456u);
            }
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

// A picture drawn at its own size, under clips that start and end anywhere in it, three bytes
// a pixel or four: each pixel is its own, whole.
TEST(RasterTest, APictureAtItsOwnSizeIsCopiedPixelForPixel) {
    constexpr int W = 37, H = 9;
    Numbers numbers;
    for (int pixelBytes : {3, 4})
        for (int round = 0; round < 200; ++round) {
            const int width = 1 + numbers.Below(30), height = 1 + numbers.Below(8);
            // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15 and take 16,
            // while 4-byte pixels need no padding.
            const int stride = (pixelBytes * width + 3) & ~3;
            // The extra byte lies behind the last row. A row of 4 pixels at 3 bytes has no
            // padding, and a four-byte read of its last pixel would end in that byte.
            std::vector<uint8_t> bgr(static_cast<size_t>(stride) * height + 1);
            for (uint8_t& byte : bgr)
                byte = static_cast<uint8_t>(numbers.Below(256));
            // The destination has the picture's own size, so nothing is scaled, but it may start
            // up to 5 columns left of the surface or 2 rows above it.
            const TRect dest = Bounds(numbers.Below(W) - 5, numbers.Below(H) - 2, width, height);
            const int left = numbers.Below(W), top = numbers.Below(H);
            const TRect clip{left, top, left + 1 + numbers.Below(W - left),
                             top + 1 + numbers.Below(H - top)};
            std::vector<uint32_t> pixels(W * H, 0x123456);
            StretchBgr({pixels.data(), W, H, W}, clip, dest,
                       {bgr.data(), width, height, stride, pixelBytes});
            int wrong = 0;
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px) {
                    uint32_t expected = 0x123456;
                    if (clip.Contains(px, py) && dest.Contains(px, py)) {
                        // The source is indexed from the destination's corner, not the clip's, so
                        // clipping must not shift the picture. The bytes are blue, green, red, and
                        // a fourth byte has no part in the result.
                        const uint8_t* in =
                            &bgr[(py - dest.Top) * stride + pixelBytes * (px - dest.Left)];
                        expected = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
                    }
                    wrong += pixels[py * W + px] != expected;
                }
            ASSERT_EQ(wrong, 0) << pixelBytes << " bytes a pixel, round " << round;
        }
}

TEST(MergeRectsTest, ManyScatteredRectanglesBecomeTheirBoundingBox) {
    // The pixels are 20 columns apart, so no pair touches and all 100 are left after merging,
    // which is over the limit. The box runs to the last column, 1980, and the lowest row, 120,
    // plus one each.
    std::vector<TRect> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(Bounds(i * 20, (i % 7) * 20, 1, 1));
    MergeRects(many);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0], (TRect{0, 0, 99 * 20 + 1, 6 * 20 + 1}));
}

TEST(DirtyRectsTest, TakeClipsToTheSurfaceAndEmpties) {
    TDirtyRects dirty;
    dirty.Add({-5, -5, 10, 10});
    dirty.Add({630, 470, 700, 500});
    dirty.Add({50, 50, 50, 60});  // empty
    // Both outer rectangles come back cut to the surface, and the one without width does not come
    // back at all.
    std::vector<TRect> rects = dirty.Take({0, 0, 640, 480});
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, 10, 10}, {630, 470, 640, 480}}));
    EXPECT_TRUE(dirty.IsEmpty());
}

// A small surface and the screen it is presented to, drawn on at random: lit rectangles,
// black fills that write only what AddBlackFill returns, and presents of what Take returns.
// Whatever the fills leave out, the surface and the screen must end up as if every fill
// had written every pixel.
TEST(DirtyRectsTest, BlackFillsThatWriteOnlyWhatChangesLeaveTheScreenAsFullFillsWould) {
    constexpr int W = 48, H = 32;
    const TRect bounds{0, 0, W, H};
    struct Start {
        const char* Name;
        bool Blank;  // the surface and the screen start black, and the collection knows it
    };
    for (const Start start : {Start{"Blank", true}, Start{"Unknown", false}}) {
        SCOPED_TRACE(start.Name);
        const uint32_t initial = start.Blank ? 0 : 0x777777;
        // Three pictures are kept: truth gets every fill in full, surface only the parts
        // AddBlackFill returns, and screen only what is copied from the surface after a Take.
        std::vector<uint32_t> surface(W * H, initial), screen(W * H, initial),
            truth(W * H, initial);
        TDirtyRects dirty;
        // Tells the collection which area is black already. For the gray start it is given an
        // empty rectangle, since a false claim would let it leave out fills the surface still
        // needs.
        dirty.SetBlack(start.Blank ? bounds : TRect{});
        auto paint = [&](std::vector<uint32_t>& pixels, const TRect& r, uint32_t color) {
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    pixels[y * W + x] = color;
        };
        // Seeded anew for each start, so both go through the same sequence of steps.
        unsigned seed = 12345;
        auto next = [&](int below) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
        };
        auto randomRect = [&] {
            // Mostly small, now and then a line across, a line down or the whole surface.
            switch (next(8)) {
                case 0: {
                    int y = next(H);
                    return TRect{0, y, W, y + 1};
                }
                case 1: {
                    int x = next(W);
                    return TRect{x, 0, x + 1, H};
                }
                case 2:
                    return bounds;
                default: {
                    int x = next(W), y = next(H);
                    // The corner is inside the surface and the size at least 1, so the rectangle
                    // still holds a pixel after the cut.
                    return TRect{x, y, x + 1 + next(12), y + 1 + next(8)}.Intersect(bounds);
                }
            }
        };
        int skippedWrites = 0;
        for (int step = 0; step < 3000; ++step) {
            const TRect r = randomRect();
            switch (next(3)) {
                case 0: {
                    // The color is never 0, so a lit rectangle is never black by chance.
                    const uint32_t color = 1 + next(0xFFFFFE);
                    paint(surface, r, color);
                    paint(truth, r, color);
                    // A lit rectangle has to be reported even where the area was known black, or a
                    // later black fill could be left out over it.
                    dirty.Add(r);
                    break;
                }
                case 1: {
                    long long written = 0;
                    for (const TRect& part : dirty.AddBlackFill(r)) {
                        EXPECT_EQ(part, part.Intersect(r)) << "a write outside the fill";
                        paint(surface, part, 0);
                        written += part.Area();
                    }
                    // Counts the fills that wrote less than their whole area, not the pixels
                    // saved.
                    skippedWrites += written < r.Area();
                    paint(truth, r, 0);
                    break;
                }
                default:
                    // Take empties the collection, so each change reaches the screen through this
                    // copy or not at all. Only straight after it can the screen be expected to
                    // match; between presents it may lag behind.
                    for (const TRect& part : dirty.Take(bounds))
                        for (int y = part.Top; y < part.Bottom; ++y)
                            for (int x = part.Left; x < part.Right; ++x)
                                screen[y * W + x] = surface[y * W + x];
                    // Compared inside ASSERT_TRUE, so that a failure names the step instead of
                    // printing the pixel lists.
                    ASSERT_TRUE(surface == truth) << "step " << step;
                    ASSERT_TRUE(screen == truth) << "step " << step;
            }
        }
        // Without this check, an AddBlackFill that always returned the whole rectangle would pass
        // everything above.
        EXPECT_GT(skippedWrites, 100) << "black fills never left out a black part";
    }
}

}  // namespace
