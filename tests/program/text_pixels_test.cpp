// The text the saver shows, drawn from its built-in glyph table, against the same text drawn
// from the font with FreeType the way the class library drew it before it had the table:
// every glyph of the table, the missing-glyph box, and each text of the program, pixel for
// pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Exception.h"
#include "HeadlessPlatform.h"
#include "StrUtils.h"
#include "Unit1.h"
#include "gfx/FontFace.h"
#include "program/ProgramHarness.h"
#include "support/ReferenceText.h"

namespace {

using testsupport::ReferenceFont;
using testsupport::ReferenceGlyph;
using testsupport::TextImage;

constexpr int WindowFont = -11;
constexpr uint32_t White = 0xFFFFFF;

// The map entry starts as a null pointer and is filled on the first request for a height, so the
// font file is opened once per height. The map keeps ownership, and the returned reference stays
// valid for later calls.
const ReferenceFont& Reference(int height) {
    static std::map<int, std::unique_ptr<ReferenceFont>> fonts;
    auto& font = fonts[height];
    if (!font)
        font = std::make_unique<ReferenceFont>(SAVER_FONT_FILE, SAVER_FONT_FAMILY, height);
    return *font;
}

// The class library's canvas drawing onto an image.
class ImageHost : public TCanvasHost {
public:
    // Keeps a reference and draws straight into the image's pixels, so the image must outlive the
    // host and any canvas using it.
    explicit ImageHost(TextImage& image) : image_(image) {}
    bool GetDrawContext(TDrawContext& context) override {
        // The last value is the row stride in pixels; it equals the width because the image's rows
        // have no padding.
        context.Surface = {image_.Pixels.data(), image_.Width, image_.Height, image_.Width};
        context.Origin = {0, 0};
        context.Clip = TRegion({0, 0, image_.Width, image_.Height});
        context.Dirty = &dirty_;
        return true;
    }

private:
    TextImage& image_;
    TDirtyRects dirty_;
};

// A blank border around the text, so that ink reaching a little past the measured line still lands
// in the image and is compared.
constexpr int Margin = 3;

// One line of text at (Margin, Margin) on black, sized by the face's own measure.
TextImage DrawnFromTable(const std::u32string& text, uint32_t color, int height = WindowFont) {
    const TFontFace& face = TFontFace::ForHeight(height);
    TextImage image(face.TextWidth(text) + 2 * Margin, face.LineHeight() + 2 * Margin, 0);
    ImageHost host(image);
    TCanvas canvas(&host);
    canvas.Font->Height = height;
    // The colour must have equal red and blue parts, because TColor keeps them in the opposite
    // order to the image. Silver, white and lime all qualify.
    canvas.Font->Color = static_cast<TColor>(color);  // grey scale reads the same either way
    // The clear brush leaves the black background alone, so only glyph ink is written, as in the
    // reference image.
    canvas.Brush->Style = bsClear;
    canvas.TextOut(Margin, Margin, text);
    return image;
}

// Repeats the layout of DrawnFromTable with the font's own measures, so a disagreement about text
// width or line height shows up as well as one about pixels.
TextImage DrawnFromFont(const std::u32string& text, uint32_t color, int height = WindowFont) {
    const ReferenceFont& font = Reference(height);
    TextImage image(font.TextWidth(text) + 2 * Margin, font.LineHeight() + 2 * Margin, 0);
    font.Draw(image, Margin, Margin, text, color);
    return image;
}

std::string Hex(char32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// The sizes must be compared before the pixels, because the loop indexes the font's ink with the
// table's width and height.
bool SameGlyph(const TGlyph& table, const ReferenceGlyph& font) {
    if (!font.Loaded || table.Width != font.Width || table.Height != font.Height ||
        table.Left != font.Left || table.Top != font.Top || table.Advance != font.Advance)
        return false;
    // The table packs eight pixels to a byte, leftmost in the highest bit, and pads each row to a
    // whole byte. A glyph 11 wide takes (11 + 7) / 8 = 2 bytes per row, and its pixel 9 is in byte
    // 1 under mask 0x80 >> 1 = 0x40. The font's ink has one entry per pixel.
    const int rowBytes = (table.Width + 7) / 8;
    for (int y = 0; y < table.Height; ++y)
        for (int x = 0; x < table.Width; ++x) {
            const bool ink = table.Bits[y * rowBytes + x / 8] & (0x80 >> (x % 8));
            if (ink != font.Ink[static_cast<size_t>(y) * table.Width + x])
                return false;
        }
    return true;
}

TEST(GlyphTableTest, EveryGlyphIsTheFontsOwn) {
    const TFontFace& face = TFontFace::ForHeight(WindowFont);
    const ReferenceFont& font = Reference(WindowFont);
    EXPECT_EQ(face.Ascent(), font.Ascent());
    EXPECT_EQ(face.LineHeight(), font.LineHeight());
    // Guards against a truncated table, since the loop below checks only the glyphs that the table
    // has.
    ASSERT_GT(face.GlyphCount(), 13000u) << "code page 950 alone has over 13,000 characters";
    std::vector<std::string> differing;
    for (size_t i = 0; i < face.GlyphCount(); ++i) {
        const char32_t code = face.CodeAt(i);
        if (!SameGlyph(face.Glyph(code), font.Glyph(code)))
            differing.push_back(Hex(code));
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(differing.empty()) << differing.size() << " glyphs differ from the font's, "
                                   << "the first " << differing.front();
    // Index 0 is the glyph that a font reserves for characters it lacks.
    EXPECT_TRUE(SameGlyph(face.MissingGlyph(), font.GlyphAtIndex(0)));
}

// Characters the font lacks draw as its missing-glyph box, as they did through FreeType, and
// so do characters outside the table: something a reader can see, never nothing.
TEST(GlyphTableTest, ACharacterOutsideTheTableDrawsTheMissingGlyphBox) {
    const TFontFace& face = TFontFace::ForHeight(WindowFont);
    const ReferenceFont& font = Reference(WindowFont);
    const TGlyph box = face.MissingGlyph();
    int boxInk = 0;
    for (int y = 0; y < box.Height; ++y)
        for (int x = 0; x < box.Width; ++x)
            boxInk += (box.Bits[y * ((box.Width + 7) / 8) + x / 8] & (0x80 >> (x % 8))) != 0;
    // With an empty box, the ink count at the end would match at zero although nothing was
    // visible.
    ASSERT_GT(boxInk, 0) << "the missing-glyph box has no ink";

    // Two of the characters lie above U+FFFF, so a lookup that kept only 16 bits would take
    // U+1F600 for U+F600 and might find some other glyph.
    for (char32_t outside : {U'\U0001F600', U'\u0E01', U'\U00020000'}) {
        SCOPED_TRACE(Hex(outside));
        EXPECT_FALSE(face.HasGlyph(outside));
        // The font must lack the character too, or the reference image would show a real glyph
        // instead of the box.
        EXPECT_FALSE(font.HasCharacter(outside));
        const std::u32string text = {U'a', outside, U'b'};
        const TextImage drawn = DrawnFromTable(text, White);
        EXPECT_TRUE(drawn == DrawnFromFont(text, White));
        // The box's own cell, between the two letters.
        const int left = Margin + face.Glyph(U'a').Advance;
        int ink = 0;
        for (int y = 0; y < drawn.Height; ++y)
            for (int x = left; x < left + box.Advance; ++x)
                ink += drawn.At(x, y) == White;
        // The letters on either side show that the box advances the text properly; counting in its
        // cell alone keeps their ink out of the sum.
        EXPECT_EQ(ink, boxInk);
    }
}

// Each line of the rising message, the status line as the pointer moves, and the error box's
// texts.
TEST(GlyphTableTest, TheProgramsTextsDrawAsTheFontDrewThem) {
    using namespace program_harness;
    struct Text {
        AnsiString Bytes;
        uint32_t Color;
    };
    std::vector<Text> texts;
    {
        platform::HeadlessPlatform desktop(1920, 1080);
        ShownProgram program(desktop);
        ASSERT_TRUE(program.FirstStepRan);
        AnsiString message = Form1->Label1->Caption;
        for (size_t start = 0, end; start < message.size(); start = end + 1) {
            end = message.find('\n', start);
            if (end == AnsiString::npos)
                end = message.size();
            texts.push_back({message.substr(start, end - start), Lime});
        }
        texts.push_back({Form1->Panel1->Caption, Silver});
        const TPoint moves[] = {{0, 0}, {1919, 1079}, {1234, 567}, {890, 24}, {5, 1000}};
        for (const TPoint& move : moves) {
            desktop.PostMouseMove(move.X, move.Y);
            Application->ProcessMessages();
            texts.push_back({Form1->Panel1->Caption, Silver});
        }
        StopPictureSteps();
    }
    ASSERT_GE(texts.size(), 20u);
    EXPECT_NE(texts[texts.size() - 1].Bytes, texts[texts.size() - 2].Bytes)
        << "the status line did not follow the pointer";
    for (const AnsiString& boxText :
         {AnsiString("TavroSaver01"), AnsiString("OK"), AnsiString(Msg::ReadError),
          AnsiString(Msg::InvalidImage), AnsiString(Msg::InvalidPropertyValue),
          AnsiString(Msg::OutOfMemory), Msg::ErrorReading("Form1.Image1.Picture", Msg::ReadError),
          Msg::JpegError(42, "Premature end of JPEG file"), Msg::ResourceNotFound("TFORM1"),
          Msg::ThreadCreateError("Resource temporarily unavailable")})
        texts.push_back({boxText, 0x000000 + White});

    for (const Text& text : texts) {
        SCOPED_TRACE(Cp950ToUtf8(text.Bytes));
        const std::u32string codes = Cp950ToUnicode(text.Bytes);
        const TextImage fromTable = DrawnFromTable(codes, text.Color);
        EXPECT_TRUE(fromTable == DrawnFromFont(codes, text.Color));
        if (!codes.empty()) {
            EXPECT_NE(std::count(fromTable.Pixels.begin(), fromTable.Pixels.end(), text.Color), 0);
        }
    }
}

#ifdef __linux__
// The saver's texts, its title and the status line as the pointer moves are converted without
// loading a converter module of the C library (the code page's own is a large one).
TEST(GlyphTableTest, TheProgramsTextsLoadNoConverterModule) {
    using namespace program_harness;
    {
        platform::HeadlessPlatform desktop(1920, 1080);
        ShownProgram program(desktop);
        ASSERT_TRUE(program.FirstStepRan);
        desktop.PostMouseMove(1234, 567);
        Application->ProcessMessages();
        ASSERT_NE(AnsiString(Form1->Panel1->Caption).find("1234"), AnsiString::npos);
        StopPictureSteps();
    }
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.is_open());
    std::vector<std::string> modules;
    for (std::string line; std::getline(maps, line);)
        if (line.find("/gconv/") != std::string::npos)
            modules.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_TRUE(modules.empty()) << testing::PrintToString(modules);
}
#endif

}  // namespace
