/*
 * Produces the pixels a test expects on screen and compares them with what a reader returns.
 * Expected pixels come either from running the program on an in-memory desktop or from drawing the
 * status line directly out of the glyph table. The comparisons poll until the screen matches or
 * the deadline passes, and on failure describe the last picture read. The XClient overloads first
 * convert the expected colors to the form that display shows, then share the same comparison.
 */
#include "ExpectedPixels.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "Deadline.h"
#include "HeadlessPlatform.h"
#include "Unit1.h"
#include "gfx/FontFace.h"
#include "program/ProgramHarness.h"

namespace e2e {

// Returns one screen more than there are moves: the first is taken before any move, and screen i
// shows the result of moves[i - 1].
std::vector<std::vector<uint32_t>> HeadlessScreens(int width, int height,
                                                   const std::vector<PointerMove>& moves) {
    using namespace program_harness;
    platform::HeadlessPlatform desktop(width, height);
    std::vector<std::vector<uint32_t>> screens;
    RunProgramWith(desktop, [&](int wait) {
        // The message stays below the screen, as it is for the first two seconds of a run.
        if (wait == 1)
            Form1->Timer1->Enabled = false;
        // Each wait comes once the move before it has been handled and presented.
        screens.push_back(ScreenShot(*desktop.MainWindow()));
        // With two moves, the third wait stores the third screen and stops here, before moves
        // would be indexed past its end.
        if (screens.size() > moves.size())
            return false;
        const PointerMove& move = moves[screens.size() - 1];
        desktop.PostMouseMove(move.X, move.Y);
        return true;
    });
    return screens;
}

// The second number counts up from the bottom of the screen: a pointer at 1234,567 on a screen
// 1080 high reads "1234,513".
std::vector<uint32_t> DesignedReadout(PointerMove pointer, int screenHeight) {
    constexpr int Width = StatusLineWidth, Height = StatusLineHeight;
    std::u32string caption = U"座標：";
    for (char digit : std::to_string(pointer.X) + "," + std::to_string(screenHeight - pointer.Y))
        caption += static_cast<char32_t>(digit);
    caption += U"  ... 按下滑鼠左鍵即可結束...    powered by Tavro Message";
    const TFontFace& face = TFontFace::ForHeight(-11);
    std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height, 0);
    // A caption wider than the line makes this negative; the bounds test in the loop then cuts off
    // both ends.
    int pen = (Width - face.TextWidth(caption)) / 2;
    const int baseline = (Height - face.LineHeight()) / 2 + face.Ascent();
    for (char32_t code : caption) {
        const TGlyph glyph = face.Glyph(code);
        for (int y = 0; y < glyph.Height; ++y)
            for (int x = 0; x < glyph.Width; ++x) {
                const int px = pen + glyph.Left + x, py = baseline - glyph.Top + y;
                // Glyph rows are padded to whole bytes, with the leftmost pixel in the highest
                // bit. In a glyph 11 wide a row takes 2 bytes, and x = 10 is bit 0x20 of the
                // second.
                if (glyph.Bits[y * ((glyph.Width + 7) / 8) + x / 8] & (0x80 >> (x % 8)) &&
                    px >= 0 && px < Width && py >= 0 && py < Height)
                    pixels[static_cast<size_t>(py) * Width + px] = Silver;
            }
        pen += glyph.Advance;
    }
    return pixels;
}

namespace {

std::vector<uint32_t> AsShown(testsupport::XClient& x, std::vector<uint32_t> pixels) {
    for (uint32_t& pixel : pixels)
        pixel = x.AsShown(pixel);
    return pixels;
}

// How many pixels differ, and the first of them in screen coordinates.
std::string Differences(const Area& area, const std::vector<uint32_t>& shown,
                        const std::vector<uint32_t>& expected) {
    // Both vectors must have the same, nonzero size. Walking backwards leaves the lowest differing
    // index in first; in an area 100 wide, index 250 is column 50 of row 2, to which the area's
    // corner is added.
    size_t count = 0, first = 0;
    for (size_t i = shown.size(); i-- > 0;)
        if (shown[i] != expected[i]) {
            ++count;
            first = i;
        }
    std::ostringstream text;
    text << count << " of " << shown.size() << " pixels differ, the first at "
         << area.X + static_cast<int>(first % area.Width) << ","
         << area.Y + static_cast<int>(first / area.Width) << ": " << std::hex << shown[first]
         << " instead of " << expected[first];
    return text.str();
}

}  // namespace

::testing::AssertionResult Shows(const ScreenReader& read, const Area& area,
                                 const std::vector<uint32_t>& expected, int deadlineMs) {
    // Declared outside the predicate so that the failure message describes the last read and needs
    // no further one.
    std::vector<uint32_t> shown;
    if (testsupport::WaitUntil([&] { return (shown = read(area)) == expected; }, deadlineMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the area of " << area.Width << " x " << area.Height << " at " << area.X << ","
           << area.Y << " does not show what it should: " << Differences(area, shown, expected);
}

::testing::AssertionResult FramesShowAsInMemory(const ScreenReader& read,
                                                const std::vector<uint32_t>& screen, int width,
                                                int deadlineMs, Corner corner) {
    std::vector<std::vector<uint32_t>> expected, shown(3);
    std::vector<Area> places;
    // The expected frames are cut from the in-memory screen at their own places, while the real
    // screen is read at those places shifted by corner.
    for (const Area& area : FrameAreas) {
        expected.push_back(Crop(screen, width, area));
        places.push_back({corner.X + area.X, corner.Y + area.Y, area.Width, area.Height});
    }
    if (testsupport::WaitUntil(
            [&] {
                int pictures = 0, hidden = 0;
                for (int i = 0; i < 3; ++i) {
                    shown[i] = read(places[i]);
                    pictures += shown[i] == expected[i];
                    hidden += std::all_of(shown[i].begin(), shown[i].end(),
                                          [](uint32_t pixel) { return pixel == 0; });
                }
                // Each frame must be either its picture or wholly black, and at most one may be
                // black. Two pictures and one black frame pass; one picture and two black frames
                // fail. The sum relies on expected pictures not being all black, since such a
                // frame would count twice.
                return pictures + hidden == 3 && hidden <= 1;
            },
            deadlineMs))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    // A frame that was black on the last read is listed here too, as it differs from its picture.
    for (int i = 0; i < 3; ++i)
        if (shown[i] != expected[i])
            result << "frame " << i + 1 << ": " << Differences(places[i], shown[i], expected[i])
                   << "; ";
    return result << "not as in memory, nor one of them hidden";
}

::testing::AssertionResult Shows(testsupport::XClient& x, const Area& area,
                                 const std::vector<uint32_t>& expected, int deadlineMs) {
    return Shows(ShownOn(x), area, AsShown(x, expected), deadlineMs);
}

::testing::AssertionResult FramesShowAsInMemory(testsupport::XClient& x,
                                                const std::vector<uint32_t>& screen, int width,
                                                int deadlineMs, Corner corner) {
    return FramesShowAsInMemory(ShownOn(x), AsShown(x, screen), width, deadlineMs, corner);
}

}  // namespace e2e
