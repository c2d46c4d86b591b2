// Regions and the merging of presented rectangles.
#include <gtest/gtest.h>

#include "DirtyRects.h"
#include "Region.h"

namespace {

// Counts the pixels of a region one by one, to check it against a plain bitmap.
std::vector<bool> Rasterize(const TRegion& region, int width, int height) {
    std::vector<bool> pixels(static_cast<size_t>(width) * height, false);
    for (const TRect& r : region.Rects())
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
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
            TRect square = Bounds(column * 6 + 1, row * 6 + 2, 3, 3);
            region.Add(square);
            for (int y = square.Top; y < square.Bottom; ++y)
                for (int x = square.Left; x < square.Right; ++x)
                    model[y * w + x] = true;
        }
    ASSERT_GT(region.Rects().size(), TRectList::InPlace);
    TRegion copy = region;
    TRegion moved = std::move(copy);
    TRegion assigned({0, 0, 1, 1});
    assigned = moved;
    EXPECT_EQ(Rasterize(moved, w, h), model);
    EXPECT_EQ(Rasterize(assigned, w, h), model);
    EXPECT_EQ(Rasterize(region, w, h), model);

    TRect half{0, 0, w / 2, h};
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            model[y * w + x] = false;
    EXPECT_EQ(Rasterize(moved.Intersect(half), w, h), model);
    EXPECT_EQ(Rasterize(moved.Intersect(TRegion(half)), w, h), model);
    moved.Subtract({w / 2, 0, w, h});
    EXPECT_EQ(Rasterize(moved, w, h), model);
}

TEST(RegionTest, IntersectAndBounds) {
    TRegion region({0, 0, 10, 10});
    region.Subtract({3, 3, 6, 6});
    TRegion cut = region.Intersect(TRect{4, 0, 20, 5});
    EXPECT_EQ(cut.Area(), 6 * 5 - 2 * 2);
    EXPECT_EQ(cut.Bounds(), (TRect{4, 0, 10, 5}));
    EXPECT_FALSE(region.Intersects({4, 4, 5, 5}));
    EXPECT_TRUE(region.Intersects({4, 4, 7, 5}));
}

TEST(MergeRectsTest, MergesOverlapsButKeepsCrossingLinesApart) {
    struct Case {
        const char* Name;
        std::vector<TRect> In;
        std::vector<TRect> Out;
    };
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

TEST(MergeRectsTest, ManyScatteredRectanglesBecomeTheirBoundingBox) {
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
    std::vector<TRect> rects = dirty.Take({0, 0, 640, 480});
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, 10, 10}, {630, 470, 640, 480}}));
    EXPECT_TRUE(dirty.IsEmpty());
}

}  // namespace
