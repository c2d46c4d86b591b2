/*
 * Paints three night and dusk landscapes from code and encodes them as JPEG. MakePicture picks a
 * scene function through DrawPicture; the scene paints a floating-point Canvas from back to front,
 * and the result is rounded to bytes at the end and passed to EncodeJpeg. Shapes are functions
 * returning a signed distance, which Canvas::Fill turns into soft-edged coverage. Each scene owns
 * one Random with a fixed seed and passes it to its helpers, so adding, removing or reordering a
 * draw changes whatever random detail follows it in that picture.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace tools {

namespace {

// Channel values 0 to 255 as floats, so light can be added and blended before rounding.
struct Color {
    float R, G, B;
};

Color operator+(Color a, Color b) {
    return {a.R + b.R, a.G + b.G, a.B + b.B};
}
Color operator*(Color a, float k) {
    return {a.R * k, a.G * k, a.B * k};
}
// Gives a at t = 0 and b at t = 1. t is not limited here, so callers keep it within that range.
Color Mix(Color a, Color b, float t) {
    return a * (1.0f - t) + b * t;
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}
// Eases from 0 to 1 with zero slope at both edges, which must differ because their distance is the
// divisor. SmoothStep(120, 200, 140) has t = 0.25 and gives 0.0625 * 2.5, about 0.16.
float SmoothStep(float edge0, float edge1, float value) {
    const float t = Clamp01((value - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// SplitMix64: a fixed sequence for a fixed seed on every platform, unlike the standard
// distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, as many as a float holds exactly, so the result is at least 0 and
    // stays below 1.
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    float Range(float low, float high) { return low + (high - low) * Uniform(); }

private:
    uint64_t state_;
};

// Smooth 2-D value noise in [0, 1] from hashed lattice values.
float LatticeValue(int x, int y, uint32_t seed) {
    // The casts to unsigned make negative coordinates valid and let the products wrap with defined
    // behavior, so a lattice point hashes to the same value wherever it is asked for.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) * (1.0f / 16777215.0f);
}
float ValueNoise(float x, float y, uint32_t seed) {
    // floor rather than a plain cast, which would round negative coordinates towards zero and
    // leave a fraction outside 0 to 1.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    // Easing the fractions flattens the slope at the cell borders, so the lattice does not show as
    // creases.
    const float tx = SmoothStep(0.0f, 1.0f, x - fx);
    const float ty = SmoothStep(0.0f, 1.0f, y - fy);
    const float top = LatticeValue(ix, iy, seed) * (1 - tx) + LatticeValue(ix + 1, iy, seed) * tx;
    const float bottom =
        LatticeValue(ix, iy + 1, seed) * (1 - tx) + LatticeValue(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}
// Sums layers of noise, each at twice the frequency and half the weight of the one before and with
// its own seed. Dividing by the total weight, 1 + 0.5 + 0.25 = 1.75 for three octaves, brings the
// sum back to the range of a single layer. It needs at least one octave, or the division is 0 / 0.
float FractalNoise(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + static_cast<uint32_t>(i));
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / weight;
}

// A skyline or ridge: a base height plus a few sine waves.
struct Wave {
    float Amplitude, Frequency, Phase;
};
// Returns a row number, and rows count downwards, so a positive wave lowers the ridge. A base of
// 548 with amplitudes 10, 6 and 3 stays between 529 and 567.
float Ridge(float x, float base, std::initializer_list<Wave> waves) {
    float y = base;
    for (const Wave& wave : waves)
        y += wave.Amplitude * std::sin(x * wave.Frequency + wave.Phase);
    return y;
}

struct Stop {
    float At;
    Color Value;
};
// Needs at least one stop, in ascending order of At. Values before the first stop or past the last
// take that stop's color. With stops at 0.55 and 0.86, t = 0.7 lies about 0.48 of the way between
// them before easing.
Color Gradient(std::initializer_list<Stop> stops, float t) {
    const Stop* previous = stops.begin();
    if (t <= previous->At)
        return previous->Value;
    for (const Stop* stop = stops.begin() + 1; stop != stops.end(); ++stop) {
        // Here t is already greater than previous->At, so two stops at the same place cannot cause
        // a division by zero.
        if (t <= stop->At)
            return Mix(previous->Value, stop->Value, SmoothStep(previous->At, stop->At, t));
        previous = stop;
    }
    return previous->Value;
}

// Signed distances, negative inside; shapes are filled with one pixel of antialiasing.
auto Circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}
auto Box(float left, float top, float right, float bottom) {
    // The largest of the four edge distances. Beyond a corner this is less than the true distance,
    // which keeps corners square instead of rounding them.
    return [=](float x, float y) {
        return std::max(std::max(left - x, x - right), std::max(top - y, y - bottom));
    };
}
struct Point {
    float X, Y;
};
// A convex polygon, its corners in either winding.
auto Convex(std::vector<Point> corners) {
    // Twice the signed area by the shoelace formula; its sign tells which way the corners run. It
    // has to be known before the corners are moved into the returned function.
    float area = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % corners.size()];
        area += a.X * b.Y - b.X * a.Y;
    }
    const float winding = area > 0 ? 1.0f : -1.0f;
    // Consecutive corners must differ, since each edge's length is a divisor.
    return [corners = std::move(corners), winding](float x, float y) {
        float distance = -1e9f;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % corners.size()];
            const float ex = b.X - a.X, ey = b.Y - a.Y;
            const float length = std::hypot(ex, ey);
            // Negative on the inner side of the edge, whichever way the corners run.
            const float side = winding * ((x - a.X) * ey - (y - a.Y) * ex) / length;
            // Taking the maximum keeps just the points on the inner side of all edges at once.
            // That describes a convex shape; a polygon with a dent would lose area.
            distance = std::max(distance, side);
        }
        return distance;
    };
}

// A picture in progress: rows from the top, x to the right, y downwards, with pixel centers at
// half coordinates. Fill, FillBelow and Glow clip to the canvas, so shapes may hang over its
// edges. Colors may exceed 255 while light is being added.
class Canvas {
public:
    explicit Canvas(PictureSize size)
        : width_(size.Width),
          height_(size.Height),
          pixels_(static_cast<size_t>(size.Width) * size.Height, Color{0, 0, 0}) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Does no range check; callers must pass coordinates inside the canvas.
    Color& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Opacity above 1 counts as 1, and zero or less leaves the pixel untouched.
    void Blend(int x, int y, Color color, float alpha) {
        if (alpha > 0) {
            Color& pixel = At(x, y);
            pixel = Mix(pixel, color, std::min(alpha, 1.0f));
        }
    }

    // Fills every pixel whose center lies inside the shape within the given bounds.
    template <typename Shape>
    void Fill(float left, float top, float right, float bottom, Color color, Shape shape,
              float opacity = 1.0f) {
        // The bounds save time but do not define the shape. They are widened by a pixel so that
        // the soft edge is not cut off, and a shape wholly outside the canvas gives empty loops.
        const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)) + 1);
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)) + 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Coverage runs from 1 at half a pixel inside the edge to 0 at half a pixel
                // outside. In a circle of radius 3, a pixel center 2.75 from the middle has
                // distance -0.25 and coverage 0.75.
                const float coverage = Clamp01(0.5f - shape(x + 0.5f, y + 0.5f));
                Blend(x, y, color, coverage * opacity);
            }
        }
    }

    void FillCircle(float cx, float cy, float radius, Color color, float opacity = 1.0f) {
        Fill(cx - radius, cy - radius, cx + radius, cy + radius, color, Circle(cx, cy, radius),
             opacity);
    }
    void FillBox(float left, float top, float right, float bottom, Color color) {
        Fill(left, top, right, bottom, color, Box(left, top, right, bottom));
    }
    void FillConvex(std::vector<Point> corners, Color color) {
        // The bounds are gathered first because the corners are then moved into the shape.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const Point& p : corners) {
            left = std::min(left, p.X);
            right = std::max(right, p.X);
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        Fill(left, top, right, bottom, color, Convex(std::move(corners)));
    }

    // Everything below the ridge line, from its first pixel to the bottom edge.
    template <typename Line>
    void FillBelow(Line ridge, Color color) {
        for (int x = 0; x < width_; ++x) {
            // With an edge at 100.25, row 99 gets nothing, row 100 gets 0.75 and row 101 is full.
            // The loop therefore starts one row above the edge.
            const float edge = ridge(x + 0.5f);
            for (int y = std::max(0, static_cast<int>(edge) - 1); y < height_; ++y)
                Blend(x, y, color, Clamp01(y + 0.5f - edge + 0.5f));
        }
    }

    // Additive light falling off as a Gaussian around a point.
    void Glow(float cx, float cy, float radius, Color color, float strength) {
        // Cut off at three radii, where the Gaussian is down to about 1% of its strength and the
        // square border does not stand out.
        const int x0 = std::max(0, static_cast<int>(cx - 3 * radius));
        const int x1 = std::min(width_ - 1, static_cast<int>(cx + 3 * radius));
        const int y0 = std::max(0, static_cast<int>(cy - 3 * radius));
        const int y1 = std::min(height_ - 1, static_cast<int>(cy + 3 * radius));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float dx = (x + 0.5f - cx) / radius;
                const float dy = (y + 0.5f - cy) / radius;
                const float k = strength * std::exp(-0.5f * (dx * dx + dy * dy));
                Color& pixel = At(x, y);
                pixel = pixel + color * k;
            }
        }
    }

    RgbImage ToImage() const {
        RgbImage image{width_, height_, {}};
        image.Pixels.reserve(pixels_.size() * 3);
        for (const Color& pixel : pixels_) {
            // The sole place where channels are limited and rounded. The order red, green, blue
            // and the row order are what RgbImage expects.
            for (float channel : {pixel.R, pixel.G, pixel.B}) {
                image.Pixels.push_back(
                    static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 255.0f))));
            }
        }
        return image;
    }

private:
    int width_, height_;
    std::vector<Color> pixels_;
};

void FillVertical(Canvas& canvas, float horizon, std::initializer_list<Stop> stops) {
    // Colors each row by its height relative to the horizon. Rows below it have t above 1 and take
    // the last stop's color until the scene paints its ground over them.
    for (int y = 0; y < canvas.Height(); ++y) {
        const Color color = Gradient(stops, (y + 0.5f) / horizon);
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.At(x, y) = color;
    }
}

// Stars big enough that most survive the saver's reduction of the picture to a quarter
// of its size, which keeps whole pixels only.
void DrawStars(Canvas& canvas, Random& random, int count, float bottom, Point avoid,
               float avoidRadius) {
    const Color tints[] = {{255, 250, 238}, {206, 218, 255}, {255, 226, 192}};
    for (int i = 0; i < count; ++i) {
        // A star's random numbers are all drawn before the test that may skip it, so moving the
        // avoided circle does not shift the other stars. count is thus the number of attempts, not
        // of stars painted.
        const float x = random.Range(0, static_cast<float>(canvas.Width()));
        // The powers favor small values: a draw of 0.5 becomes about 0.41 of the way down here and
        // a brightness of about 0.18 below. Stars gather towards the top and most stay faint.
        const float y = bottom * std::pow(random.Uniform(), 1.3f);
        const float brightness = std::pow(random.Uniform(), 2.5f);
        const Color tint = tints[random.Next() % 3];
        // A radius of 0 skips nothing, since no distance is less than 0.
        if (std::hypot(x - avoid.X, y - avoid.Y) < avoidRadius)
            continue;
        const float radius = 1.0f + 2.0f * brightness;
        if (brightness > 0.45f)
            canvas.Glow(x, y, radius * 2.5f, tint, 0.28f * brightness);
        canvas.FillCircle(x, y, radius, tint, 0.4f + 0.6f * brightness);
    }
}

// A window with a rounded top, lit or dark.
void DrawWindow(Canvas& canvas, float left, float top, float width, float height, bool lit,
                Random& random) {
    const float half = width / 2;
    // The minimum of two distances joins the shapes: a box starting half a width below the top,
    // and a circle that fills the arch above it.
    const auto shape = [=](float x, float y) {
        const float body = Box(left, top + half, left + width, top + height)(x, y);
        const float arch = Circle(left + half, top + half, half)(x, y);
        return std::min(body, arch);
    };
    if (lit) {
        // A lit window draws one random number here and a dark one none, so changing one window's
        // state also changes what is drawn after it.
        const Color warm = Mix(Color{255, 196, 112}, Color{255, 232, 170}, random.Uniform());
        canvas.Glow(left + half, top + height / 2, width * 1.2f, Color{255, 170, 80}, 0.10f);
        canvas.Fill(left, top, left + width, top + height, warm, shape);
    } else {
        canvas.Fill(left, top, left + width, top + height, Color{24, 26, 44}, shape);
    }
}

// A tree as a trunk under a crown of overlapping discs.
void DrawTree(Canvas& canvas, float baseX, float baseY, float height, Color color, Random& random) {
    // height runs from the base to roughly the top of the crown, and the other sizes are fractions
    // of it.
    const float trunkWidth = std::max(2.0f, height * 0.05f);
    canvas.FillBox(baseX - trunkWidth / 2, baseY - height * 0.45f, baseX + trunkWidth / 2, baseY,
                   color);
    const float crownY = baseY - height * 0.68f;
    const float crownRadius = height * 0.2f;
    for (int i = 0; i < 6; ++i) {
        // 1.047 radians is about 60 degrees, so six discs go once around the crown, each nudged by
        // up to 0.3. One more disc after the loop fills the middle. Since they share a color, the
        // overlaps vanish into one outline.
        const float angle = static_cast<float>(i) * 1.047f + random.Range(-0.3f, 0.3f);
        const float reach = random.Range(0.45f, 0.85f) * crownRadius;
        canvas.FillCircle(baseX + std::cos(angle) * reach * 1.2f,
                          crownY + std::sin(angle) * reach * 0.9f,
                          crownRadius * random.Range(0.65f, 0.9f), color);
    }
    canvas.FillCircle(baseX, crownY, crownRadius * 0.9f, color);
}

// A light's reflection on still water: short streaks under it, fading with depth.
void LightOnWater(Canvas& canvas, float x, float top, int streaks, float width, Color color,
                  float strength) {
    // Streaks are 3 pixels tall and 6 apart. width is half the length of the first, and each later
    // one adds a quarter of it. Five streaks have 1, 0.8, 0.6, 0.4 and 0.2 of the strength.
    for (int i = 0; i < streaks; ++i) {
        const float y = top + i * 6.0f;
        const float half = width * (1.0f + 0.25f * i);
        const float fade = strength * (1.0f - static_cast<float>(i) / streaks);
        canvas.Fill(x - half, y, x + half, y + 3, color, Box(x - half, y, x + half, y + 3), fade);
    }
}

// Picture 1: an old campus hall with a clock tower, lit windows, lamps along the path
// to its door, under a crescent moon and a sky full of stars.
RgbImage DrawCampusNight() {
    // The positions in this scene are plain pixel numbers, so a different picture size would crop
    // or extend it rather than scale it. The other two scenes work the same way.
    Canvas canvas(PictureSizes[0]);
    Random random(0x7A1C0001);
    const float ground = 590;
    FillVertical(
        canvas, ground,
        {{0.0f, {5, 7, 20}}, {0.55f, {14, 20, 50}}, {0.86f, {34, 36, 80}}, {1.0f, {66, 50, 94}}});

    // A faint band of the galaxy across the sky.
    for (int y = 0; y < 520; ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            // The band's center line falls from row 40 at the left edge by 0.42 rows per column.
            // The skip below takes effect about 138 rows from that line, which spares the costly
            // noise for the rest of the sky.
            const float across = (y - 40 - x * 0.42f) / 70.0f;
            const float band = std::exp(-across * across);
            if (band < 0.02f)
                continue;
            const float cloud = FractalNoise(x * 0.012f, y * 0.012f, 11, 3);
            // Noise under 0.35 adds nothing, which breaks the band into patches.
            canvas.Blend(x, y, Color{110, 118, 176}, band * SmoothStep(0.35f, 0.8f, cloud) * 0.22f);
        }
    }

    const Point moon{742, 112};
    // Sky objects come first so that the hills, hall and trees cover them.
    DrawStars(canvas, random, 330, 540, moon, 80);
    canvas.Glow(moon.X, moon.Y, 60, Color{120, 130, 170}, 0.35f);
    canvas.Fill(moon.X - 45, moon.Y - 45, moon.X + 45, moon.Y + 45, Color{250, 240, 204},
                [&](float x, float y) {
                    // The maximum with a negated distance cuts the second circle out of the first,
                    // leaving a crescent open to the upper right.
                    return std::max(Circle(moon.X, moon.Y, 44)(x, y),
                                    -Circle(moon.X + 18, moon.Y - 10, 40)(x, y));
                });

    // Trees and hedges behind the hall, then the lawn.
    const Color far{14, 16, 34};
    canvas.FillBelow(
        [](float x) {
            return Ridge(x, 548, {{10, 0.021f, 0.5f}, {6, 0.057f, 2.0f}, {3, 0.13f, 1.0f}});
        },
        far);
    // Overwrites instead of blending, which also removes the part of the tree line's fill that
    // reached below the ground line.
    for (int y = static_cast<int>(ground); y < canvas.Height(); ++y) {
        const Color lawn = Mix(Color{16, 22, 30}, Color{5, 7, 10}, (y - ground) / 109.0f);
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.At(x, y) = lawn;
    }

    // The hall is built from overlapping pieces in this one color, so their joins do not show in
    // the silhouette.
    const Color hall{9, 10, 22};
    // Wings with low roofs.
    canvas.FillBox(140, 492, 270, ground, hall);
    canvas.FillConvex({{134, 494}, {276, 494}, {262, 474}, {148, 474}}, hall);
    canvas.FillBox(664, 492, 794, ground, hall);
    canvas.FillConvex({{658, 494}, {800, 494}, {786, 474}, {672, 474}}, hall);
    // Main block, cornice, portico and pediment.
    canvas.FillBox(270, 452, 664, ground, hall);
    canvas.FillBox(262, 442, 672, 454, hall);
    canvas.FillConvex({{384, 444}, {550, 444}, {467, 394}}, hall);
    // Clock tower, belfry and spire.
    canvas.FillBox(435, 262, 499, 446, hall);
    canvas.FillBox(429, 254, 505, 266, hall);
    canvas.FillBox(443, 206, 491, 256, hall);
    canvas.FillConvex({{437, 210}, {497, 210}, {467, 150}}, hall);
    canvas.FillBox(465, 128, 469, 152, hall);
    canvas.Glow(467, 305, 20, Color{200, 170, 110}, 0.25f);
    canvas.FillCircle(467, 305, 18, Color{214, 196, 150});
    canvas.FillCircle(467, 305, 14.5f, Color{232, 218, 176});
    // Edges at half coordinates give two full columns of pixels with a half-covered one on each
    // side.
    canvas.FillBox(465.5f, 293, 468.5f, 306, hall);  // hands at ten past twelve
    canvas.FillConvex({{466, 304}, {468, 306}, {478, 300}, {477, 298}}, hall);
    DrawWindow(canvas, 455, 220, 24, 30, true, random);  // the belfry's lamp

    // Windows: two floors on the main block, one on each wing.
    for (int floor = 0; floor < 2; ++floor) {
        // Windows land at x = 284, 316 and 348, and again at 572, 604 and 636; the six positions
        // between them are skipped.
        for (float x = 284; x < 654; x += 32) {
            if (x > 378 && x < 548)
                continue;  // the portico
            DrawWindow(canvas, x, 470.0f + floor * 62, 15, 36, random.Uniform() < 0.55f, random);
        }
    }
    for (float x = 154; x < 260; x += 28)
        DrawWindow(canvas, x, 516, 14, 30, random.Uniform() < 0.5f, random);
    for (float x = 676; x < 790; x += 28)
        DrawWindow(canvas, x, 516, 14, 30, random.Uniform() < 0.5f, random);
    // Portico columns in front of the lit entrance.
    canvas.Glow(467, 565, 40, Color{255, 180, 90}, 0.30f);
    canvas.FillBox(400, 462, 534, ground, Color{60, 44, 40});
    // An arched doorway made as in DrawWindow: a circle of radius 20 centered on the top edge of
    // the box, so the opening begins at row 526.
    canvas.Fill(447, 526, 487, ground, Color{255, 214, 140}, [](float x, float y) {
        return std::min(Box(447, 546, 487, 590)(x, y), Circle(467, 546, 20)(x, y));
    });
    // Six columns, from x = 398 to 533. They are drawn after the doorway because two of them stand
    // in front of it.
    for (float x = 398; x < 540; x += 27)
        canvas.FillBox(x, 456, x + 9, ground, hall);

    // The path to the door, lamps on both sides, and trees at the edges.
    canvas.FillConvex({{450, ground}, {484, ground}, {600, 699}, {334, 699}}, Color{40, 36, 44});
    canvas.Glow(467, 600, 34, Color{255, 190, 110}, 0.22f);
    // Lamps nearer the viewer stand lower in the picture, farther from the path and taller, which
    // gives the depth. Offset is scaled by 1.6: 42 puts the first pair 67.2 pixels either side of
    // the center.
    const struct {
        float Offset, Base, Height;
    } lamps[] = {{42, 616, 44}, {72, 652, 60}, {108, 699, 80}};
    for (const auto& lamp : lamps) {
        for (float side : {-1.0f, 1.0f}) {
            const float x = 467 + side * lamp.Offset * 1.6f;
            const float width = lamp.Height * 0.08f;
            canvas.FillBox(x - width / 2, lamp.Base - lamp.Height, x + width / 2, lamp.Base,
                           Color{6, 7, 12});
            const float top = lamp.Base - lamp.Height - lamp.Height * 0.09f;
            canvas.Glow(x, top, lamp.Height * 0.45f, Color{255, 196, 110}, 0.35f);
            canvas.FillCircle(x, top, lamp.Height * 0.1f, Color{255, 236, 180});
        }
    }
    const Color treeColor{5, 7, 15};
    // Drawn last, so these trees stand in front of the building and lawn.
    DrawTree(canvas, 60, 640, 300, treeColor, random);
    DrawTree(canvas, 150, 604, 190, treeColor, random);
    DrawTree(canvas, 880, 650, 330, treeColor, random);
    DrawTree(canvas, 800, 606, 170, treeColor, random);
    return canvas.ToImage();
}

// Picture 2: a path winding between trees towards the afterglow of a sunset, with
// clouds lit from below, the evening star and fireflies over the grass.
RgbImage DrawDuskPath() {
    Canvas canvas(PictureSizes[1]);
    Random random(0x7A1C0002);
    const float horizon = 480;
    FillVertical(canvas, horizon,
                 {{0.0f, {24, 20, 64}},
                  {0.3f, {58, 42, 108}},
                  {0.6f, {148, 84, 142}},
                  {0.83f, {228, 132, 128}},
                  {1.0f, {252, 188, 126}}});
    canvas.Glow(520, 486, 150, Color{255, 170, 100}, 0.4f);

    // Long clouds lit from below.
    for (int y = 120; y < 420; ++y) {
        // Fades the clouds in over rows 120 to 200 and out over 360 to 420, so the band has no
        // hard border where the loop starts and stops.
        const float band = SmoothStep(120, 200, y) * (1.0f - SmoothStep(360, 420, y));
        const Color lit = Mix(Color{128, 84, 146}, Color{255, 168, 150}, (y - 120) / 300.0f);
        for (int x = 0; x < canvas.Width(); ++x) {
            // The horizontal frequency is much lower than the vertical, so noise cells are 200
            // pixels wide and about 36 tall and the clouds come out long and flat.
            const float cloud = FractalNoise(x * 0.005f, y * 0.028f, 23, 4);
            canvas.Blend(x, y, lit, band * SmoothStep(0.5f, 0.72f, cloud) * 0.6f);
        }
    }
    DrawStars(canvas, random, 46, 170, Point{0, 0}, 0);
    canvas.Glow(196, 92, 9, Color{255, 250, 230}, 0.5f);
    canvas.FillCircle(196, 92, 3.2f, Color{255, 252, 240});

    // Hills in the haze, then the meadow.
    canvas.FillBelow(
        [](float x) {
            return Ridge(x, 446, {{14, 0.009f, 1.3f}, {6, 0.031f, 0.2f}});
        },
        Color{132, 84, 132});
    canvas.FillBelow(
        [](float x) {
            return Ridge(x, 482, {{12, 0.013f, 3.9f}, {5, 0.044f, 1.1f}});
        },
        Color{80, 50, 102});
    const float meadow = 506;
    canvas.FillBelow(
        [&](float x) {
            return Ridge(x, meadow, {{3, 0.02f, 0.7f}});
        },
        Color{44, 30, 64});
    // Starts four rows down because the meadow's edge, 506 plus or minus 3, can dip to 509;
    // overwriting from 506 would flatten it. The gradient begins with the edge's own color, so no
    // seam shows.
    for (int y = static_cast<int>(meadow) + 4; y < canvas.Height(); ++y) {
        const Color grass = Mix(Color{44, 30, 64}, Color{14, 10, 26},
                                SmoothStep(meadow, static_cast<float>(canvas.Height()), y));
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.At(x, y) = grass;
    }

    // The path, narrowing and winding away to the hills.
    const float depth = canvas.Height() - meadow;
    // t is 0 at the far end of the meadow and 1 at the bottom of the picture, here and in the
    // width below. The swing shrinks to nothing at t = 1: the center is near 465 at the far end,
    // 504 halfway and 460 at the front.
    const auto pathCenter = [](float t) {
        return 470 + 80 * std::sin(2.8f * (1 - t) + 0.4f) * (1 - t) - 10 * t;
    };
    // Half the width is 3 at the far end, about 70 halfway and 193 at the front.
    const auto pathHalfWidth = [](float t) { return 3 + 190 * std::pow(t, 1.5f); };
    for (int y = static_cast<int>(meadow); y < canvas.Height(); ++y) {
        const float t = (y + 0.5f - meadow) / depth;
        const float center = pathCenter(t);
        const float half = pathHalfWidth(t);
        const Color stone = Mix(Color{204, 138, 136}, Color{82, 58, 92}, std::pow(t, 0.6f));
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.Blend(x, y, stone, Clamp01(half - std::fabs(x + 0.5f - center) + 0.5f));
    }

    // Trees along both sides, far ones first and paler in the haze.
    for (int k = 0; k < 9; ++k) {
        // Steps grow by 1.46, spacing the trees more widely as they near the viewer. t runs from
        // 0.05 to about 1.03, so the last pair is rooted just past the bottom edge; this is why t
        // is limited to 1 for the path and the color.
        const float t = 0.05f * std::pow(1.46f, static_cast<float>(k));
        for (float side : {-1.0f, 1.0f}) {
            // One number varies both the distance from the path and the height, so a tree set
            // farther out is also taller.
            const float jitter = random.Range(0.9f, 1.15f);
            const float x = pathCenter(std::min(t, 1.0f)) +
                            side * (pathHalfWidth(std::min(t, 1.0f)) + 24 + 150 * t) * jitter;
            const float y = meadow + t * depth;
            const Color color =
                Mix(Color{84, 54, 104}, Color{14, 8, 24}, std::sqrt(std::min(t, 1.0f)));
            DrawTree(canvas, x, y, 40 + 380 * t * jitter, color, random);
        }
    }

    // Fireflies.
    for (int i = 0; i < 34; ++i) {
        const float x = random.Range(20, 914);
        const float y = random.Range(530, 690);
        // The glow goes down first and the opaque spot over it, so the light's middle keeps its
        // own color.
        canvas.Glow(x, y, 9, Color{255, 196, 90}, 0.35f);
        canvas.FillCircle(x, y, random.Range(1.6f, 2.8f), Color{255, 240, 160}, 0.9f);
    }
    return canvas.ToImage();
}

// Picture 3: a full moon over a still lake; a pavilion with a lamp on the near shore,
// village lights along the far one, and a small boat with a lantern.
RgbImage DrawMoonLake() {
    Canvas canvas(PictureSizes[2]);
    Random random(0x7A1C0003);
    const float shore = 420;
    FillVertical(canvas, shore, {{0.0f, {3, 8, 22}}, {0.6f, {12, 26, 56}}, {1.0f, {38, 62, 100}}});
    const Point moon{612, 160};
    DrawStars(canvas, random, 122, 390, moon, 110);
    canvas.Glow(moon.X, moon.Y, 80, Color{140, 160, 205}, 0.35f);
    canvas.FillCircle(moon.X, moon.Y, 56, Color{248, 244, 228});
    // Dark patches placed relative to the moon's center. The farthest reaches about 40 pixels out,
    // well within the radius of 56.
    const struct {
        float Dx, Dy, Radius;
    } seas[] = {{-18, -14, 17}, {10, -22, 11}, {16, 8, 14}, {-8, 20, 9}, {-30, 8, 8}};
    for (const auto& sea : seas) {
        canvas.FillCircle(moon.X + sea.Dx, moon.Y + sea.Dy, sea.Radius, Color{222, 218, 206},
                          0.55f);
    }

    // Hills across the lake, and the near shore on the left.
    canvas.FillBelow(
        [](float x) {
            return Ridge(x, 392, {{20, 0.006f, 2.2f}, {9, 0.021f, 0.4f}, {3, 0.07f, 1.7f}});
        },
        Color{16, 26, 50});
    canvas.FillBelow(
        [](float x) {
            // Squaring the eased value makes the slope start slowly. The land stays near row 418
            // up to x = 660 and climbs to about 348 at x = 934, give or take the 4-pixel wave.
            const float rise = SmoothStep(660, 934, x);
            return 418 - 70 * rise * rise + 4 * std::sin(x * 0.05f);
        },
        Color{10, 16, 34});

    // The water, with a band of ripples under the moon.
    const float depth = canvas.Height() - shore;
    // Repaints everything from the shore down, so the hills end in a straight waterline.
    for (int y = static_cast<int>(shore); y < canvas.Height(); ++y) {
        const float t = (y + 0.5f - shore) / depth;
        const Color water = Mix(Color{30, 50, 86}, Color{4, 9, 22}, std::sqrt(t));
        for (int x = 0; x < canvas.Width(); ++x) {
            // Dividing by 0.3 + t packs the ripples closely at the far shore and spreads them
            // towards the viewer; the 0.3 keeps the divisor away from zero. They change the
            // brightness by at most 5% either way.
            const float ripple = FractalNoise(x * 0.01f, y * 0.16f / (0.3f + t), 31, 2);
            canvas.At(x, y) = water * (0.95f + 0.1f * ripple);
        }
    }
    // The moon's path on the water: streaks widening towards the viewer.
    for (float y = shore + 2; y < canvas.Height();) {
        const float t = (y - shore) / depth;
        const float thickness = 2.0f + 5.0f * t;
        const float spread = 26 + 110 * t;
        const int streaks = 2 + static_cast<int>(random.Next() % 3);
        for (int i = 0; i < streaks; ++i) {
            // Two uniform numbers less 1 range from -1 to 1 and are most often near 0, which
            // gathers the streaks under the moon.
            const float center = moon.X + spread * (random.Uniform() + random.Uniform() - 1.0f);
            const float half = random.Range(8, 30) * (0.6f + t);
            // Streaks weaken towards the viewer and away from the center. At the outermost center
            // the last factor is still 1 - 1 / 1.2, about 0.17.
            const float strength = (1.0f - 0.6f * t) * random.Range(0.5f, 0.95f) *
                                   (1.0f - std::fabs(center - moon.X) / (spread * 1.2f));
            canvas.Fill(
                center - half - thickness, y, center + half + thickness, y + thickness,
                Color{236, 232, 206},
                [=](float px, float py) {
                    const float dx = std::max(0.0f, std::fabs(px - center) - half);
                    const float dy = std::fabs(py - (y + thickness / 2)) - thickness / 2;
                    return std::max(dy, dx - thickness);
                },
                std::max(0.0f, strength));
        }
        y += thickness + 2.0f + 4.0f * t;
    }

    // Village lights on the far shore and their reflections.
    for (int i = 0; i < 11; ++i) {
        const float x = random.Range(300, 560);
        // These rows lie above the shore at 420, so the lights sit on the hills, while their
        // reflections start at 424 in the water.
        const float y = random.Range(405, 414);
        canvas.Glow(x, y, 6, Color{255, 190, 100}, 0.3f);
        canvas.FillCircle(x, y, 2.2f, Color{255, 214, 140});
        LightOnWater(canvas, x, 424, 2 + static_cast<int>(random.Next() % 3), 2.5f,
                     Color{255, 190, 110}, 0.5f);
    }

    // The near shore: a hill on the left running down to the water, mirrored in it.
    const Color land{7, 11, 22};
    const float waterline = 432;
    // The slope runs from row 368 at x = 150 down to 432 at x = 340, exactly the waterline, which
    // is why the loop can stop there.
    const auto hill = [](float x) { return 368 + 64 * SmoothStep(150, 340, x); };
    for (int x = 0; x < 340; ++x) {
        const float top = hill(x + 0.5f);
        // Covers the hill and its reflection in one pass, the reflection being 0.7 times as tall.
        // Where the top is at 368 the hill is 64 high, so the reflection ends at 476.8.
        for (int y = static_cast<int>(top) - 1; y < waterline + (waterline - top) * 0.7f; ++y) {
            const float inside = Clamp01(y + 1.0f - top);
            if (y < waterline) {
                canvas.Blend(x, y, land, inside);
            } else {
                // The distance up from the reflection's lower edge, used as coverage: row 476 has
                // 0.3 and gets an opacity of 0.18. The factor 0.6 lets the water show through.
                const float mirrored = waterline + (waterline - top) * 0.7f - (y + 0.5f);
                canvas.Blend(x, y, land, 0.6f * Clamp01(mirrored));
            }
        }
    }
    // A pavilion with a lamp on the hill, and a pine beside it.
    const float cx = 92, base = 370;
    const Point lamp{cx, base - 34};
    canvas.Glow(lamp.X, lamp.Y + 6, 30, Color{255, 176, 90}, 0.45f);
    canvas.FillCircle(lamp.X, lamp.Y, 6, Color{255, 226, 160});
    // The posts follow the lamp so that they stand dark against its glow.
    for (float dx : {-54.0f, -26.0f, 26.0f, 54.0f})
        canvas.FillBox(cx + dx - 3, base - 70, cx + dx + 3, base - 4, land);
    canvas.FillBox(cx - 64, base - 8, cx + 64, base + 2, land);
    canvas.FillConvex(
        {{cx - 72, base - 64}, {cx + 72, base - 64}, {cx + 38, base - 88}, {cx - 38, base - 88}},
        land);
    canvas.FillConvex({{cx - 86, base - 74}, {cx - 64, base - 62}, {cx - 56, base - 70}},
                      land);  // upturned eaves
    canvas.FillConvex({{cx + 86, base - 74}, {cx + 64, base - 62}, {cx + 56, base - 70}}, land);
    canvas.FillConvex({{cx - 38, base - 86}, {cx + 38, base - 86}, {cx, base - 116}}, land);
    canvas.FillBox(cx - 2, base - 130, cx + 2, base - 112, land);
    // Has to come after the hill's reflection, which would otherwise cover these streaks.
    LightOnWater(canvas, lamp.X, waterline + 14, 7, 6, Color{255, 180, 100}, 0.45f);
    // Uses the hill's own curve to find the ground at this x, then goes 4 pixels deeper so that
    // the trunk leaves no gap on the slope.
    const float pineX = 222, pineBase = hill(222) + 4;
    canvas.FillBox(pineX - 5, pineBase - 60, pineX + 5, pineBase, land);
    // Each tier is 62 tall but starts 34 below the previous one, so neighbors overlap by 28. The
    // lowest ends 32 above the base, where the trunk, 60 tall, already reaches.
    for (int tier = 0; tier < 5; ++tier) {
        const float top = pineBase - 230 + tier * 34.0f;
        const float half = 18 + tier * 12.0f;
        canvas.FillConvex({{pineX, top}, {pineX - half, top + 62}, {pineX + half, top + 62}}, land);
    }

    // A boat with a lantern.
    const Color boat{5, 8, 18};
    canvas.FillConvex({{336, 560}, {436, 560}, {420, 576}, {352, 576}}, boat);
    canvas.FillBox(380, 520, 384, 561, boat);
    canvas.Glow(404, 548, 12, Color{255, 180, 90}, 0.45f);
    canvas.FillCircle(404, 550, 4, Color{255, 222, 150});
    // Starts at row 582, below the hull's bottom at 576, so the light falls on water and not on
    // the boat.
    LightOnWater(canvas, 404, 582, 5, 4, Color{255, 180, 100}, 0.4f);
    return canvas.ToImage();
}

}  // namespace

// Pictures are numbered from 1, while the scenes index PictureSizes from 0. A new picture needs a
// case here as well as a size.
RgbImage DrawPicture(int number) {
    switch (number) {
        case 1:
            return DrawCampusNight();
        case 2:
            return DrawDuskPath();
        case 3:
            return DrawMoonLake();
        default:
            throw std::out_of_range("there is no picture " + std::to_string(number));
    }
}

// Paints and encodes anew on each call; nothing is cached. An unknown number throws before any
// encoding starts.
Bytes MakePicture(int number) {
    return EncodeJpeg(DrawPicture(number), PictureQuality);
}

}  // namespace tools
