// The three picture frames of the whole program on the headless port: their pictures,
// places and overlaps, decoding once, small screens, and broken picture records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include <jerror.h>

#include "Jpeg.h"
#include "program/CreationFailure.h"
#include "program/ProgramHarness.h"
#include "support/PictureRecords.h"

namespace {

using namespace program_harness;
using testsupport::PictureCountOffsets;
using testsupport::SetPictureCount;

// A picture decoded on its own with libjpeg: float DCT, RGB out, as 0xRRGGBB.
struct Decoded {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

Decoded DecodeFile(const std::string& name) {
    std::ifstream file(std::string(SAVER_RESOURCE_DIR) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&cinfo);
    Decoded picture;
    picture.Width = static_cast<int>(cinfo.output_width);
    picture.Height = static_cast<int>(cinfo.output_height);
    std::vector<uint8_t> row(static_cast<size_t>(picture.Width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&cinfo, &pointer, 1);
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(static_cast<uint32_t>(row[3 * x]) << 16 | row[3 * x + 1] << 8 |
                                     row[3 * x + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return picture;
}

struct Frame {
    const char* Name;
    TRect Bounds;
    const char* File;
    int PictureWidth, PictureHeight;
};

const Frame Frames[] = {
    {"Image1", Bounds(0, 32, 257, 217), "Picture1.jpg", 934, 699},
    {"Image2", Bounds(256, 200, 257, 217), "Picture2.jpg", 934, 701},
    {"Image3", Bounds(0, 368, 257, 217), "Picture3.jpg", 934, 698},
};

const Decoded& Picture(int frame) {
    static const Decoded pictures[] = {DecodeFile(Frames[0].File), DecodeFile(Frames[1].File),
                                       DecodeFile(Frames[2].File)};
    return pictures[frame];
}

// The source pixel a frame pixel shows: the one under its center, a whole pixel.
uint32_t Expected(int frame, int x, int y) {
    const Frame& f = Frames[frame];
    const Decoded& picture = Picture(frame);
    int sx = (2 * (x - f.Bounds.Left) + 1) * picture.Width / (2 * f.Bounds.Width());
    int sy = (2 * (y - f.Bounds.Top) + 1) * picture.Height / (2 * f.Bounds.Height());
    return picture.At(sx, sy);
}

TImage* FrameControl(int frame) {
    TImage* images[] = {Form1->Image1, Form1->Image2, Form1->Image3};
    return images[frame];
}

// Pixels of `frame` inside `area` that differ from its picture; the crosshair's top row
// and left column are left out.
int Mismatches(const platform::HeadlessWindow& window, int frame, const TRect& area) {
    int wrong = 0;
    TRect part =
        area.Intersect(Frames[frame].Bounds).Intersect({1, 1, window.Width(), window.Height()});
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x)
            wrong += window.ScreenPixel(x, y) != Expected(frame, x, y);
    return wrong;
}

TEST(PictureFramesTest, ShowsTheThreePicturesScaledIntoTheirFramesWithLaterFramesOnTop) {
    platform::HeadlessPlatform desktop(1024, 768);
    RunProgramWith(desktop, [&](int wait) {
        platform::HeadlessWindow& window = *desktop.MainWindow();
        for (int i = 0; i < 3; ++i) {
            auto* jpeg = dynamic_cast<TJPEGImage*>(FrameControl(i)->Picture->Graphic());
            EXPECT_NE(jpeg, nullptr) << Frames[i].Name;
            if (!jpeg)
                return false;
            EXPECT_EQ(jpeg->Width(), Frames[i].PictureWidth);
            EXPECT_EQ(jpeg->Height(), Frames[i].PictureHeight);
            EXPECT_EQ(jpeg->DecodeCount(), 1) << Frames[i].Name << " at wait " << wait;
        }
        if (wait == 1) {
            // Image1 but for the strip Image2 covers, then Image2 whole, then Image3.
            EXPECT_EQ(Mismatches(window, 0, {0, 0, 256, 768}), 0);
            EXPECT_EQ(Mismatches(window, 0, {256, 0, 257, 200}), 0);
            EXPECT_EQ(Mismatches(window, 1, {0, 0, 1024, 368}), 0);
            EXPECT_EQ(Mismatches(window, 1, {257, 368, 1024, 768}), 0);
            EXPECT_EQ(Mismatches(window, 2, {0, 0, 1024, 768}), 0);
            // Beside the frames the window is black.
            EXPECT_EQ(CountColor(window, {513, 1, 1024, 743}, Black), 511 * 742);
            EXPECT_EQ(CountColor(window, {1, 585, 287, 743}, Black), 286 * 158);
            Form1->Image2->Visible = false;
            return true;
        }
        if (wait == 2) {
            // Without Image2 the shared column shows the last columns of Image1 and Image3.
            EXPECT_EQ(Mismatches(window, 0, {256, 200, 257, 249}), 0);
            EXPECT_EQ(Mismatches(window, 2, {256, 368, 257, 417}), 0);
            EXPECT_EQ(CountColor(window, {257, 249, 513, 368}, Black), 256 * 119);
            Form1->Image2->Visible = true;
            Form1->Invalidate();
            return true;
        }
        // Shown again, Image2 looks as before, and nothing was decoded again.
        EXPECT_EQ(Mismatches(window, 1, {0, 0, 1024, 368}), 0);
        EXPECT_EQ(Mismatches(window, 1, {257, 368, 1024, 768}), 0);
        return false;
    });
}

// Frames that reach past a small screen are cut off, not scaled down.
TEST(PictureFramesTest, ASmallScreenCutsTheFramesOff) {
    const std::pair<int, int> screens[] = {{800, 500}, {480, 700}};
    for (auto [width, height] : screens) {
        platform::HeadlessPlatform desktop(width, height);
        RunProgramWith(desktop, [&](int) {
            platform::HeadlessWindow& window = *desktop.MainWindow();
            TRect screen = {0, 0, width, height - 25};  // above the status line
            EXPECT_EQ(Mismatches(window, 2, screen.Intersect({0, 417, 256, 743})), 0)
                << width << "x" << height;
            EXPECT_EQ(Mismatches(window, 1, screen.Intersect({257, 200, 513, 368})), 0)
                << width << "x" << height;
            return false;
        });
    }
}

TEST(PictureFramesTest, TheFormCarriesThreeJpegRecords) {
    std::vector<uint8_t> stream = RealFormStream();
    std::vector<size_t> offsets = PictureCountOffsets(stream);
    ASSERT_EQ(offsets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(stream.begin() + offsets[i] - 11, stream.begin() + offsets[i]),
                  "\x0ATJPEGImage");
        EXPECT_EQ(stream[offsets[i] + 4], 0xFF);  // the stream's start-of-image marker
        EXPECT_EQ(stream[offsets[i] + 5], 0xD8);
    }
}

struct BrokenRecord {
    const char* Name;
    int Frame;
    std::function<void(std::vector<uint8_t>& stream, size_t countOffset)> Break;
    std::string Message;
};

TEST(PictureFramesTest, ABrokenRecordFailsTheWindowWithOneErrorBoxNamingTheFrame) {
    const BrokenRecord cases[] = {
        {"NegativeCount", 1, [](auto& s, size_t at) { SetPictureCount(s, at, -1); },
         "Error reading Image2.Picture.Data: Out of memory."},
        {"CountBeyondTheRecord", 0, [](auto& s, size_t at) { SetPictureCount(s, at, 0x7FFFFFFF); },
         "Error reading Image1.Picture.Data: Stream read error."},
        {"NotAJpegStream", 2, [](auto& s, size_t at) { s[at + 5] = 0x00; },
         "Error reading Image3.Picture.Data: JPEG error #" + std::to_string(JERR_NO_SOI) +
             ": Not a JPEG file: starts with 0xff 0x00."},
    };
    for (const BrokenRecord& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> stream = RealFormStream();
        c.Break(stream, PictureCountOffsets(stream).at(c.Frame));
        FormStreamOverride broken(stream);
        platform::HeadlessPlatform desktop(800, 600);
        std::vector<uint32_t> box;
        int width = 0;
        RunExpectingOneErrorBox(desktop, &box, &width);
        EXPECT_EQ(Form1, nullptr);
        EXPECT_TRUE(box == ErrorBoxFor(c.Message, 800, 600))
            << "the box does not read: " << c.Message;
        EXPECT_TRUE(testsupport::LooksLikeTheDesignedErrorBox(box, width));
        EXPECT_TRUE(ShowsTheTextInItsGlyphs(box, width, c.Message));
    }
}

// An empty stream loads; its first paint fails once, and the window runs on.
TEST(PictureFramesTest, AFrameThatCannotDecodeShowsOneErrorBoxAndTheRestRunsOn) {
    std::vector<uint8_t> stream = RealFormStream();
    SetPictureCount(stream, PictureCountOffsets(stream).at(0),
                    0);  // the old stream is left as ignored bytes
    FormStreamOverride empty(stream);
    platform::HeadlessPlatform desktop(1024, 768);
    ResetUnitState();
    // The worker's first step waits until the box has gone, so the box always comes from
    // the window's first paint, whichever thread the machine runs first.
    HeldPictureSteps held;
    int boxes = 0, idles = 0;
    bool ranOn = false;
    std::vector<uint32_t> box;
    desktop.OnIdle = [&] {
        auto windows = desktop.Windows();
        if (windows.size() == 2) {
            ++boxes;
            box = ScreenShot(*windows[1]);
            desktop.PostKey(13);
            return;
        }
        platform::HeadlessWindow& window = *desktop.MainWindow();
        if (++idles == 1) {
            EXPECT_TRUE(WaitForFirstPictureStep());
            Form1->Invalidate();  // a later repaint neither decodes nor fails again
            return;
        }
        EXPECT_EQ(CountColor(window, {1, 33, 256, 200}, Black), 255 * 167) << "Image1 is empty";
        EXPECT_EQ(Mismatches(window, 1, {0, 0, 1024, 368}), 0);
        EXPECT_EQ(Mismatches(window, 2, {0, 0, 1024, 768}), 0);
        ranOn = true;
        desktop.PostMouseDown(600, 100);
    };
    EXPECT_EQ(RunProgram(desktop), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(ranOn) << "the program ended before its window was checked after the box";
    EXPECT_TRUE(box == ErrorBoxFor("JPEG error #" + std::to_string(JERR_INPUT_EMPTY) +
                                       ": Empty input file.",
                                   1024, 768));
}

}  // namespace
