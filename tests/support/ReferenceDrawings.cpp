/*
 * Draws the expected status line and caption bar into plain pixel buffers, both with one shared
 * font that is loaded on first use.
 */
#include "support/ReferenceDrawings.h"

#include <string>

#include "support/ErrorBoxDesign.h"
#include "support/ReferenceText.h"

namespace testsupport {

namespace {

// The window font: 11 pixels above the baseline.
const ReferenceFont& WindowFont() {
    static const ReferenceFont font(SAVER_FONT_FILE, SAVER_FONT_FAMILY, -11);
    return font;
}

}  // namespace

std::vector<uint32_t> ReferenceReadout(int x, int y, int screenHeight) {
    constexpr int Width = 449, Height = 25;
    constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0;
    std::u32string caption = U"座標：";
    // The height is measured upwards: y = 100 on a screen 600 high reads 500. All these characters
    // are ASCII, so the cast keeps them right.
    for (char digit : std::to_string(x) + "," + std::to_string(screenHeight - y))
        caption += static_cast<char32_t>(digit);
    caption += U"  ... 按下滑鼠左鍵即可結束...    powered by Tavro Message";
    const ReferenceFont& font = WindowFont();
    TextImage panel(Width, Height, Black);
    // A caption wider than the panel gets a negative start and loses ink at both ends.
    font.Draw(panel, (Width - font.TextWidth(caption)) / 2, (Height - font.LineHeight()) / 2,
              caption, Silver);
    return panel.Pixels;
}

std::vector<uint32_t> ReferenceCaptionBar(int boxWidth) {
    using namespace error_box;
    constexpr int BarHeight = 20, Frame = 1;
    // With a line of 13 rows the top is (20 - 13) / 2 + 1 = 4. The image begins inside the frame,
    // so the text is drawn at 5, 3.
    constexpr int CaptionLeft = 6, CaptionTop = (BarHeight - LineHeight) / 2 + 1;
    TextImage bar(boxWidth - 2 * Frame, BarHeight - Frame, Navy);
    WindowFont().Draw(bar, CaptionLeft - Frame, CaptionTop - Frame, U"TavroSaver01", White);
    return bar.Pixels;
}

}  // namespace testsupport
