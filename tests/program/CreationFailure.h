// Runs the program with a replaced form stream, for failures while its window is created.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Resources.h"
#include "StrUtils.h"
#include "gfx/FontFace.h"
#include "program/ProgramHarness.h"
#include "support/ErrorBoxDesign.h"

namespace program_harness {

// Replaces the program's form stream for one test.
class FormStreamOverride {
public:
    explicit FormStreamOverride(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        entry_ = {"RCDATA", "TFORM1", 0, bytes_.data(), bytes_.size()};
        RegisterResources(&entry_, 1);
    }
    ~FormStreamOverride() { UnregisterResources(&entry_); }

private:
    std::vector<uint8_t> bytes_;
    TResourceEntry entry_;
};

inline std::vector<uint8_t> RealFormStream() {
    TResourceData data = FindResourceData("RCDATA", "TFORM1");
    return std::vector<uint8_t>(data.Data, data.Data + data.Size);
}

// Runs the program expecting one error box; returns the box's black text pixels and keeps
// the whole box in `boxPixels` and its width in `boxWidth` when given.
inline int RunExpectingOneErrorBox(platform::HeadlessPlatform& desktop,
                                   std::vector<uint32_t>* boxPixels = nullptr,
                                   int* boxWidth = nullptr) {
    ResetUnitState();
    int boxes = 0, textPixels = 0;
    desktop.OnIdle = [&] {
        ASSERT_EQ(desktop.Windows().size(), 1u);
        platform::HeadlessWindow& box = *desktop.Windows()[0];
        ++boxes;
        EXPECT_TRUE(box.Options().Dialog);
        EXPECT_EQ(box.Title(), "TavroSaver01");
        textPixels = CountColor(box, {62, 36, box.Width() - 16, 68}, Black);
        if (boxPixels)
            *boxPixels = ScreenShot(box);
        if (boxWidth)
            *boxWidth = box.Width();
        desktop.PostKey(13);
    };
    EXPECT_EQ(RunProgram(desktop), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(desktop.WindowsCreated(), 1) << "the saver window must never appear";
    return textPixels;
}

// Whether the line of text of a box laid out as designed (testsupport::error_box) shows
// `message`, code page 950, in the window font's glyphs as the built-in table holds them: each
// pixel of the line black where a glyph's bitmap sets one and the face's silver elsewhere. A
// missing-glyph box, a wrong character or a line drawn a pixel off differs.
inline ::testing::AssertionResult ShowsTheTextInItsGlyphs(const std::vector<uint32_t>& box,
                                                          int width, const AnsiString& message) {
    using namespace testsupport::error_box;
    const TFontFace& face = TFontFace::ForHeight(-11);
    const int right = width - 1;
    std::vector<bool> ink(static_cast<size_t>(right - TextLeft) * LineHeight);
    int pen = TextLeft;
    for (char32_t code : Cp950ToUnicode(message)) {
        const TGlyph glyph = face.Glyph(code);
        for (int y = 0; y < glyph.Height; ++y)
            for (int x = 0; x < glyph.Width; ++x) {
                const int px = pen + glyph.Left + x, py = face.Ascent() - glyph.Top + y;
                if (glyph.Bits[y * ((glyph.Width + 7) / 8) + x / 8] & (0x80 >> (x % 8)) &&
                    px < right && py >= 0 && py < LineHeight)
                    ink[static_cast<size_t>(py) * (right - TextLeft) + (px - TextLeft)] = true;
            }
        pen += glyph.Advance;
    }
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (int y = 0; y < LineHeight; ++y)
        for (int x = TextLeft; x < right; ++x) {
            const uint32_t shown = box[static_cast<size_t>(OneLineTop + y) * width + x];
            const uint32_t expected =
                ink[static_cast<size_t>(y) * (right - TextLeft) + (x - TextLeft)] ? Black : Face;
            if (shown != expected && wrong++ < 5)
                result << "(" << x << "," << OneLineTop + y << ") " << std::hex << shown << " not "
                       << expected << std::dec << "; ";
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return result << wrong << " pixels of the line differ from \"" << Cp950ToUtf8(message)
                  << "\" in its glyphs";
}

// The error box the program shows for `message`, drawn on a screen of the given size.
inline std::vector<uint32_t> ErrorBoxFor(const AnsiString& message, int width, int height) {
    platform::HeadlessPlatform desktop(width, height);
    Screen = new TScreen(desktop);
    Application = new TApplication(desktop);
    Application->Title = "TavroSaver01";
    std::vector<uint32_t> pixels;
    desktop.OnIdle = [&] {
        pixels = ScreenShot(*desktop.Windows()[0]);
        desktop.PostKey(13);
    };
    Exception error(message);
    Application->ShowException(&error);
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    return pixels;
}

}  // namespace program_harness
