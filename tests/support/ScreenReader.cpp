/*
 * Judges a saver's screen from pixels fetched through a ScreenReader, so the checks do not depend
 * on where the pixels come from. ReadStatusLine fetches the strip at the bottom of the screen and
 * reduces it to a StatusLine, and StatusLineLaidOutFor turns that into a test result with a
 * message. The counting helpers compare exact pixel values.
 */
#include "ScreenReader.h"

#include <algorithm>
#include <exception>

namespace e2e {

// The reader holds a reference to the connection, so `x` must outlive it. Each call fetches the
// pixels anew.
ScreenReader ShownOn(testsupport::XClient& x, testsupport::XId window) {
    return [&x, window](const Area& area) {
        return x.GetImage(window ? window : x.Root(), area.X, area.Y, area.Width, area.Height)
            .Pixels;
    };
}

// Nothing is clipped: the area must lie inside the screen, or the iterators run past its pixels.
std::vector<uint32_t> Crop(const std::vector<uint32_t>& screen, int width, const Area& area) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(area.Width) * area.Height);
    for (int y = area.Y; y < area.Y + area.Height; ++y) {
        const auto row = screen.begin() + static_cast<ptrdiff_t>(y) * width;
        pixels.insert(pixels.end(), row + area.X, row + area.X + area.Width);
    }
    return pixels;
}

int Count(const std::vector<uint32_t>& pixels, uint32_t color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

bool Lit(const std::vector<uint32_t>& pixels) {
    const size_t dark = static_cast<size_t>(Count(pixels, 0));
    // For 1000 pixels the limit is 900 black ones, so at least 101 must be lit.
    return !pixels.empty() && dark < pixels.size() - pixels.size() / 10;
}

int SilverIn(const ScreenReader& read, const Area& area) {
    return Count(read(area), Silver);
}

StatusLine ReadStatusLine(const ScreenReader& read, int width, int height, Corner corner) {
    StatusLine line;
    // At width 1024 the columns run from 287 up to 736. At width 400 the strip would start at -24
    // and end at 425, so it is cut to 0 and 400.
    const int left = std::max(0, (width - StatusLineWidth) / 2);
    const int right = std::min(width, (width - StatusLineWidth) / 2 + StatusLineWidth);
    const int top = height - StatusLineHeight;
    const int columns = right - left;
    std::vector<uint32_t> pixels;
    try {
        pixels = read({corner.X + left, corner.Y + top, columns, StatusLineHeight});
    } catch (const std::exception&) {
        // Silver is still 0 and OnlyGrays false here, so an unreadable screen fails the layout
        // check.
        return line;
    }
    // The loops index by this size, so a reader that returns another number of pixels must not get
    // past here.
    if (columns <= 0 || pixels.size() != static_cast<size_t>(columns) * StatusLineHeight)
        return line;
    line.OnlyGrays = true;
    // Left and Top start beyond the last pixel, so the first silver pixel replaces them through
    // min, as Right and Bottom, at -1, are replaced through max.
    line.Left = width;
    line.Top = height;
    for (int py = 0; py < StatusLineHeight; ++py) {
        for (int px = 0; px < columns; ++px) {
            const uint32_t p = pixels[static_cast<size_t>(py) * columns + px];
            const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            const bool gray = r == g && g == b && r <= 0xC0;
            // Tested before OnlyGrays is updated, so only the first offending pixel is recorded.
            if (!gray && line.OnlyGrays)
                line.FirstColor = {left + px, top + py, p};
            line.OnlyGrays = line.OnlyGrays && gray;
            if (p != Silver)
                continue;
            ++line.Silver;
            line.Left = std::min(line.Left, left + px);
            line.Right = std::max(line.Right, left + px);
            line.Top = std::min(line.Top, top + py);
            line.Bottom = std::max(line.Bottom, top + py);
        }
    }
    return line;
}

::testing::AssertionResult StatusLineLaidOutFor(const ScreenReader& read, int width, int height,
                                                Corner corner) {
    const StatusLine line = ReadStatusLine(read, width, height, corner);
    // This comes first because without silver pixels Left and Right hold no real extent.
    if (line.Silver < 100)
        return ::testing::AssertionFailure() << "only " << line.Silver << " silver pixels in the "
                                             << "bottom " << StatusLineHeight << " rows";
    if (!line.OnlyGrays)
        return ::testing::AssertionFailure()
               << "colors other than the text's in the bottom rows: " << std::hex
               << line.FirstColor.Color << std::dec << " at " << line.FirstColor.X << ","
               << line.FirstColor.Y;
    // The ink's extent, not the text's advance: it sits up to a few pixels off center.
    const int center2 = line.Left + line.Right;  // twice the ink's center
    // Twice the center avoids halves: at width 1024 the sum may be 1012 to 1036, which is 6 pixels
    // either way. Ink from 300 to 720 gives 1020 and passes.
    if (center2 < width - 12 || center2 > width + 12)
        return ::testing::AssertionFailure() << "text from x " << line.Left << " to " << line.Right
                                             << ", not centered on " << width;
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
