// Pictures: reading picture records, decoding JPEG streams once, and drawing them scaled
// into their frames by nearest sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <jerror.h>

#include "ExtCtrls.h"
#include "Graphics.h"
#include "Jpeg.h"
#include "MemoryReader.h"
#include "Reader.h"
#include "support/AppFixture.h"
#include "support/JpegSamples.h"
#include "support/StreamBuilder.h"

namespace {

using namespace jpeg_samples;

constexpr uint32_t Black = 0x000000;

// A color unique to each pixel of a small picture, so a drawn pixel tells where it came from.
uint32_t Unique(int x, int y) {
    // The column goes into bits 8 to 15 and the row into bits 0 to 7, so pixel (3, 5) becomes
    // 0x0305. Past 255 the values repeat, because row 256 spills into the column's bits.
    return static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
}

// A picture with detail everywhere, so most of its stream is compressed data.
std::vector<uint8_t> Detailed() {
    // The product wraps at 32 bits and the shift keeps its upper 24, so neighbors get unrelated
    // colors: pixel (0, 1), whose value is 1, becomes 0x9E3779.
    return Encode(160, 120, [](int x, int y) { return Unique(x, y) * 2654435761u >> 8; });
}

// The stream cut halfway between the start of its scan and its end.
std::vector<uint8_t> CutInItsData(std::vector<uint8_t> stream) {
    size_t scan = 0;
    // The last FF DA found wins. Compressed data does not match, since an FF in it is followed by
    // a stuffed zero or a restart marker. Writing i + 1 < size keeps the look-ahead inside the
    // stream, even an empty one.
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xDA)
            scan = i;
    // With the scan starting at 600 in a stream of 5000 bytes, 2800 are kept. The headers before
    // the scan stay whole, so the picture's size can still be read.
    stream.resize((scan + stream.size()) / 2);
    return stream;
}

// Loads a stream into a picture as a record would, after the class name.
void Load(TJPEGImage& jpeg, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> record = Record(stream);
    TMemoryReader reader(record.data(), record.size());
    // The first byte of a record is the length of the class name, so for TJPEGImage this skips 1 +
    // 10 bytes and leaves the reader at the byte count.
    reader.Take(1 + record[0]);
    jpeg.ReadData(reader);
}

// ---------------------------------------------------------------------------------------
// Records

struct RecordCase {
    const char* Name;
    std::vector<uint8_t> Record;
    // Loads leaves a JPEG graphic, Empty reads without an error but leaves no graphic, and Fails
    // raises and leaves none either.
    enum { Loads, Empty, Fails } Outcome;
    const char* Error;  // the message when it fails; null for libjpeg's errors
    int JpegCode = 0;
    int Width = 0, Height = 0;
};

TEST(PictureRecordTest, ReadsWellFormedRecordsAndRefusesBrokenOnes) {
    RegisterStandardClasses();
    const std::vector<uint8_t> stream = Flat(40, 24, 0x336699);
    const uint32_t size = static_cast<uint32_t>(stream.size());
    std::vector<uint8_t> cutInData = CutInItsData(Detailed());
    std::vector<uint8_t> notJpeg = stream;
    notJpeg[1] = 0x00;  // no start-of-image marker
    // Several cases sit right beside a limit: a name of 63 characters is read and one of 64
    // refused; a count one past the stream is refused, while spare bytes after the stream are
    // ignored. A class name that differs just in letter case counts as unknown, which gives an
    // empty picture and no error. libjpeg takes at most 65500 pixels a side, so 65535 already
    // fails at the header.
    const RecordCase cases[] = {
        {"WellFormed", Record(stream), RecordCase::Loads, "", 0, 40, 24},
        {"TrailingBytesIgnored", Record("TJPEGImage", size, stream, {1, 2, 3, 4, 5}),
         RecordCase::Loads, "", 0, 40, 24},
        {"CutInsideTheCompressedData", Record(cutInData), RecordCase::Loads, "", 0, 160, 120},
        {"EmptyStream", Record("TJPEGImage", 0, {}), RecordCase::Loads, "", 0, 0, 0},
        {"NameInOtherCase", Record("TJpegImage", size, stream), RecordCase::Empty, ""},
        {"UnknownClass", Record("TMetafile", 3, {1, 2, 3}), RecordCase::Empty, ""},
        {"UnknownNameOf63", Record(std::string(63, 'X'), 0, {}), RecordCase::Empty, ""},
        {"NameOf64", Record(std::string(64, 'X'), 0, {}), RecordCase::Fails,
         "Invalid stream format"},
        {"CountBeyondTheRecord", Record("TJPEGImage", size + 1, stream), RecordCase::Fails,
         "Stream read error"},
        {"NegativeCount", Record("TJPEGImage", -1, stream), RecordCase::Fails, "Out of memory"},
        {"NotAJpegStream", Record(notJpeg), RecordCase::Fails, nullptr, JERR_NO_SOI},
        {"NoWidth", Record(WithClaimedSize(stream, 0, 24)), RecordCase::Fails, nullptr,
         JERR_EMPTY_IMAGE},
        {"BeyondTheLibrarysLimit", Record(WithClaimedSize(stream, 65535, 65535)), RecordCase::Fails,
         nullptr, JERR_IMAGE_TOO_BIG},
        {"NoRoomForTheCount",
         {10, 'T', 'J', 'P', 'E', 'G', 'I', 'm', 'a', 'g', 'e', 0, 0},
         RecordCase::Fails,
         "Stream read error"},
        {"ShorterThanItsName", {10, 'T', 'J', 'P'}, RecordCase::Fails, "Stream read error"},
        {"Nothing", {}, RecordCase::Fails, "Stream read error"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&] { ++changes; };
        if (c.Outcome == RecordCase::Fails) {
            try {
                picture.ReadData(c.Record);
                ADD_FAILURE() << "no error";
            } catch (const EJPEG& error) {
                EXPECT_EQ(c.Error, nullptr) << error.Message;
                EXPECT_EQ(error.ErrorCode, c.JpegCode) << error.Message;
                // Searching backwards from position 0 can match only at the start, so a result of
                // 0 means the message begins with this prefix.
                EXPECT_EQ(error.Message.rfind("JPEG error #" + std::to_string(error.ErrorCode), 0),
                          0u);
            } catch (const Exception& error) {
                // Stops the test here, since the next line needs a text to compare with.
                ASSERT_NE(c.Error, nullptr) << error.Message;
                EXPECT_EQ(error.Message, c.Error);
            }
            EXPECT_EQ(picture.Graphic(), nullptr);
            continue;
        }
        picture.ReadData(c.Record);
        // A successful read announces itself exactly once, even when it leaves the picture empty.
        EXPECT_EQ(changes, 1);
        if (c.Outcome == RecordCase::Empty) {
            EXPECT_EQ(picture.Graphic(), nullptr);
            continue;
        }
        auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->Width(), c.Width);
        EXPECT_EQ(jpeg->Height(), c.Height);
        EXPECT_EQ(jpeg->DecodeCount(), 0) << "loading decodes no pixels";
    }
}

TEST(PictureRecordTest, AFailureNamesTheFrameAndTheProperty) {
    RegisterStandardClasses();
    std::vector<uint8_t> stream = Flat(16, 16, 0xFFFFFF);
    StreamBuilder s;
    s.Signature().Object("TForm", "Form").End();
    s.Object("TImage", "Image1").Binary("Picture.Data", Record("TJPEGImage", -5, stream)).End();
    // The image's property list was closed above; these close its empty list of children and then
    // the form's.
    s.End().End();
    std::vector<uint8_t> bytes = s.Bytes();
    TComponent root(nullptr);
    TReader reader(bytes.data(), bytes.size());
    try {
        reader.ReadRootComponent(
            &root, "TForm", [](const AnsiString&, TComponent*) { return true; },
            [](const AnsiString&) { return std::any(); });
        ADD_FAILURE() << "no error";
    } catch (const EReadError& error) {
        // The reader puts the component's name and the property path in front of the text that the
        // picture raised.
        EXPECT_EQ(error.Message, "Error reading Image1.Picture.Data: Out of memory");
    }
}

// ---------------------------------------------------------------------------------------
// Decoding and drawing

class PictureDrawTest : public AppFixture {
protected:
    PictureDrawTest() : AppFixture(320, 240) {}

    TImage* AddImage(TForm* form, const TRect& bounds, bool stretch = true) {
        auto* image = new TImage(form);
        image->SetParent(form);
        image->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        image->Stretch = stretch;
        return image;
    }

    // Reads through the image's own picture, unlike Load, which fills a bare TJPEGImage. The
    // result still belongs to the picture and is null when the graphic is not a JPEG, so callers
    // assert it before use.
    TJPEGImage* LoadJpeg(TImage* image, const std::vector<uint8_t>& stream) {
        image->Picture->ReadData(Record(stream));
        return dynamic_cast<TJPEGImage*>(image->Picture->Graphic());
    }

    // A bitmap whose pixel (x, y) is Unique(x, y).
    static std::unique_ptr<TBitmap> UniqueBitmap(int width, int height) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t c = Unique(x, y);
                // A row holds three bytes a pixel in the order blue, green, red. Pixel (3, 5) is
                // stored as 05 03 00: its row ends up in blue and its column in green.
                uint8_t* bgr = bitmap->ScanLine(y) + 3 * x;
                bgr[0] = static_cast<uint8_t>(c);
                bgr[1] = static_cast<uint8_t>(c >> 8);
                bgr[2] = static_cast<uint8_t>(c >> 16);
            }
        return bitmap;
    }

    // Runs the application until `form` has been repainted `repaints` more times after every
    // error box that came up has been answered; how many boxes came up.
    int RunAnsweringErrorBoxes(TForm* form, int repaints) {
        int boxes = 0, idles = 0;
        platform::HeadlessWindow* box = nullptr;
        desktop.OnIdle = [&] {
            auto windows = desktop.Windows();
            if (windows.size() == 2 && windows[1] != box) {
                box = windows[1];
                ++boxes;
                desktop.PostKey(13);
            } else if (windows.size() == 1 && ++idles <= repaints) {
                form->Invalidate();
            } else if (windows.size() == 1) {
                Application->Terminate();
            }
        };
        Application->Run();
        desktop.OnIdle = nullptr;
        return boxes;
    }

    int CountOutside(const TRect& inside, uint32_t color) {
        int count = 0;
        // Each pixel adds one or zero. Those inside the frame are left out because a picture may
        // hold the color too: Unique(0, 0) is black.
        for (int y = 0; y < Window().Height(); ++y)
            for (int x = 0; x < Window().Width(); ++x)
                count += !inside.Contains(x, y) && Pixel(x, y) == color;
        return count;
    }
};

// Every pixel of the frame is one whole source pixel; columns and rows map on their own,
// in order, reaching both edges of the source.
TEST_F(PictureDrawTest, StretchTakesWholeSourcePixelsAndFillsExactlyTheFrame) {
    struct Case {
        int SourceWidth, SourceHeight;
        TRect Frame;
    };
    const Case cases[] = {
        {93, 70, Bounds(10, 20, 26, 22)},   // reduced, about as the frames reduce
        {7, 5, Bounds(100, 50, 20, 13)},    // enlarged
        {9, 9, Bounds(0, 0, 9, 9)},         // one to one
        {40, 3, Bounds(200, 100, 13, 30)},  // reduced one way, enlarged the other
    };
    TForm* form = ShowBlackForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SourceWidth << "x" << c.SourceHeight);
        TImage* image = AddImage(form, c.Frame);
        image->Picture->SetGraphic(UniqueBitmap(c.SourceWidth, c.SourceHeight));
        Settle();
        // The frame's top row tells which source column each frame column took, and its left edge
        // tells the rows. The full scan that follows would catch a blended color or a mapping that
        // changes along the frame.
        std::vector<int> columns, rows;
        for (int x = c.Frame.Left; x < c.Frame.Right; ++x)
            columns.push_back(static_cast<int>(Pixel(x, c.Frame.Top) >> 8));
        for (int y = c.Frame.Top; y < c.Frame.Bottom; ++y)
            rows.push_back(static_cast<int>(Pixel(c.Frame.Left, y) & 0xFF));
        for (int y = c.Frame.Top; y < c.Frame.Bottom; ++y)
            for (int x = c.Frame.Left; x < c.Frame.Right; ++x)
                ASSERT_EQ(Pixel(x, y), Unique(columns[x - c.Frame.Left], rows[y - c.Frame.Top]))
                    << x << "," << y;
        for (auto* map : {&columns, &rows}) {
            int size = map == &columns ? c.SourceWidth : c.SourceHeight;
            EXPECT_TRUE(std::is_sorted(map->begin(), map->end()));
            // The ends may miss the source's edges by about one frame pixel's share. For 93
            // columns drawn in 26 the division gives 3, so the first must be at most 3 and the
            // last at least 89. For 7 in 20 it gives 0, so they must be exactly 0 and 6.
            EXPECT_LE(map->front(), size / static_cast<int>(map->size()));
            EXPECT_GE(map->back(), size - 1 - size / static_cast<int>(map->size()));
            EXPECT_LT(map->back(), size);
        }
        // In the first case 76800 - 572 = 76228 pixels must still be black. A pixel drawn outside
        // the frame, or left from the case before, breaks the sum.
        EXPECT_EQ(CountOutside(c.Frame, Black), 320 * 240 - c.Frame.Area());
        delete image;
        Settle();
    }
}

TEST_F(PictureDrawTest, TheLaterFrameCoversTheSharedColumnUntilItIsHidden) {
    TForm* form = ShowBlackForm();
    // This frame covers columns 0 to 20 and rows 10 to 29, the next one columns 20 to 40 and rows
    // 20 to 39, so they share column 20 in rows 20 to 29.
    TImage* first = AddImage(form, Bounds(0, 10, 21, 20));
    TImage* second = AddImage(form, Bounds(20, 20, 21, 20));
    auto red = std::make_unique<TBitmap>(), blue = std::make_unique<TBitmap>();
    for (auto [bitmap, color] : {std::pair{red.get(), 0xFF0000u}, {blue.get(), 0x0000FFu}}) {
        bitmap->SetSize(3, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                uint8_t* bgr = bitmap->ScanLine(y) + 3 * x;
                bgr[0] = static_cast<uint8_t>(color);
                bgr[2] = static_cast<uint8_t>(color >> 16);
            }
    }
    first->Picture->SetGraphic(std::move(red));
    second->Picture->SetGraphic(std::move(blue));
    Settle();
    EXPECT_EQ(Pixel(20, 25), 0x0000FFu);  // shared column, both visible
    EXPECT_EQ(Pixel(20, 15), 0xFF0000u);  // only the first reaches here
    EXPECT_EQ(Pixel(19, 25), 0xFF0000u);
    second->Visible = false;
    Settle();
    // The first image must be painted again where the second gave way, while column 21, which the
    // first does not reach, goes back to the form's black.
    EXPECT_EQ(Pixel(20, 25), 0xFF0000u);
    EXPECT_EQ(Pixel(21, 25), Black);
    second->Visible = true;
    Settle();
    EXPECT_EQ(Pixel(20, 25), 0x0000FFu);
}

TEST_F(PictureDrawTest, DecodesOnceAtTheFirstPaintAndRedrawsTheKeptBitmap) {
    TForm* form = ShowBlackForm();
    TImage* image = AddImage(form, Bounds(30, 40, 57, 37));
    // Four flat areas: red on the left, blue on the right, and 0x20 more blue in the lower half,
    // which makes the lower right 0x1030E0. A swap of channels or of top and bottom would show.
    TJPEGImage* jpeg = LoadJpeg(image, Encode(120, 80, [](int x, int y) {
                                    return (x < 60 ? 0xE02010u : 0x1030C0u) + (y >= 40 ? 0x20u : 0);
                                }));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->DecodeCount(), 0);
    Settle();
    EXPECT_EQ(jpeg->DecodeCount(), 1);
    // The colors are the picture's own, red kept apart from blue.
    auto near = [](uint32_t pixel, uint32_t color) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(pixel >> shift & 0xFF) - int(color >> shift & 0xFF)) > 6)
                return false;
        return true;
    };
    EXPECT_TRUE(near(Pixel(32, 42), 0xE02010)) << std::hex << Pixel(32, 42);
    // This pixel is 54 columns and 34 rows into the frame, near source pixel (113, 73), well
    // inside the lower right area.
    EXPECT_TRUE(near(Pixel(84, 74), 0x1030E0)) << std::hex << Pixel(84, 74);
    std::vector<uint32_t> before;
    for (int y = 40; y < 77; ++y)
        for (int x = 30; x < 87; ++x)
            before.push_back(Pixel(x, y));

    image->Visible = false;
    Settle();
    // The picture must be gone here, or the comparison at the end could pass on pixels that were
    // not redrawn.
    EXPECT_EQ(Pixel(32, 42), Black);
    image->Visible = true;
    Settle();
    form->Invalidate();
    Settle();
    EXPECT_EQ(jpeg->DecodeCount(), 1);
    std::vector<uint32_t> after;
    for (int y = 40; y < 77; ++y)
        for (int x = 30; x < 87; ++x)
            after.push_back(Pixel(x, y));
    EXPECT_EQ(before, after);
}

// A picture keeps only what its frame shows: each size it is drawn at is decoded from the
// stored stream once, to the pixels the full-size picture stretched to that size has, decoded
// at the first draw or from the load on, into a frame sized before or after the load.
TEST_F(PictureDrawTest, EachFrameSizeIsDecodedOnceToTheFullSizePicturesStretch) {
    struct Case {
        const char* Name;
        bool DecodeOnLoad;
        TRect AtLoad;      // the frame's bounds when the picture loads
        int FirstDecodes;  // decodings after the first draw at 57 x 37
    };
    const Case cases[] = {
        {"AtTheFirstDraw", false, Bounds(7, 9, 57, 37), 1},
        {"FromTheLoadOn", true, Bounds(7, 9, 57, 37), 1},
        // Decoded ahead at the frame's size then, which the first draw does not use.
        {"FromTheLoadOnResizedAfter", true, Bounds(7, 9, 1, 1), 2},
        // No size known at the load: decoded ahead at full size, stretched from there.
        {"FromTheLoadOnAtFullSize", true, Bounds(7, 9, 0, 0), 1},
    };
    const std::vector<uint8_t> stream = Detailed();
    TJPEGImage reference;
    Load(reference, stream);
    const TBgrImage full = reference.GetBitmap()->Pixels();
    struct Step {
        int Width, Height;
        int MoreDecodes;  // since the first draw
    };
    const Step steps[] = {{57, 37, 0}, {57, 37, 0}, {160, 120, 1}, {31, 200, 2}, {57, 37, 3}};
    TForm* form = ShowBlackForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGImage::DecodeOnLoad = c.DecodeOnLoad;
        TImage* image = AddImage(form, c.AtLoad);
        TJPEGImage* jpeg = LoadJpeg(image, stream);
        TJPEGImage::DecodeOnLoad = false;
        ASSERT_NE(jpeg, nullptr);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.Width << " x " << step.Height);
            image->SetBounds(7, 9, step.Width, step.Height);
            form->Invalidate();
            Settle();
            EXPECT_EQ(jpeg->DecodeCount(), c.FirstDecodes + step.MoreDecodes);
            int wrong = 0;
            for (int y = 0; y < std::min(step.Height, 240 - 9); ++y)
                for (int x = 0; x < std::min(step.Width, 320 - 7); ++x) {
                    const uint8_t* bgr =
                        full.Pixels +
                        StretchSourceIndex(y, step.Height, full.Height) * full.Stride +
                        3 * StretchSourceIndex(x, step.Width, full.Width);
                    wrong += Pixel(7 + x, 9 + y) !=
                             (uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0]);
                }
            EXPECT_EQ(wrong, 0);
        }
        image->Visible = false;
    }
}

TEST_F(PictureDrawTest, AStreamCutInItsDataDrawsWithTheTopIntact) {
    std::vector<uint8_t> full = Detailed();
    TJPEGImage whole, cut;
    Load(whole, full);
    Load(cut, CutInItsData(full));
    TBitmap* a = whole.GetBitmap();
    TBitmap* b = cut.GetBitmap();
    ASSERT_EQ(b->Width(), 160);
    ASSERT_EQ(b->Height(), 120);
    EXPECT_EQ(0, std::memcmp(a->ScanLine(0), b->ScanLine(0), 160 * 3)) << "first row";
    // The decoder fills in for the missing data, so the last row exists but differs from the whole
    // picture's.
    EXPECT_NE(0, std::memcmp(a->ScanLine(119), b->ScanLine(119), 160 * 3)) << "last row";
}

// Streams whose header loads but whose pixels cannot be had.
TEST_F(PictureDrawTest, AFailedFirstDecodeRaisesOnceAndIsNeverRetried) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Stream;
        int JpegCode;  // 0: out of memory
    };
    const std::vector<uint8_t> small = Flat(16, 16, 0x808080);
    // libjpeg takes sides of up to 65500, so that header loads, but its pixels at three bytes each
    // need about 12.9 billion bytes. The empty stream loads as well and fails when decoded.
    const Case cases[] = {
        {"Empty", {}, JERR_INPUT_EMPTY},
        {"TooBigToHold", WithClaimedSize(small, 65500, 65500), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGImage jpeg;
        Load(jpeg, c.Stream);
        try {
            jpeg.GetBitmap();
            ADD_FAILURE() << "no error";
        } catch (const EJPEG& error) {
            EXPECT_EQ(error.ErrorCode, c.JpegCode) << error.Message;
        } catch (const EOutOfMemory&) {
            EXPECT_EQ(c.JpegCode, 0);
        }
        // An exception from this second call would end the test, so getting past it shows that the
        // failure left an empty bitmap behind. The failed attempt counts as the one decode.
        TBitmap* kept = jpeg.GetBitmap();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Width(), 0);
        EXPECT_EQ(jpeg.DecodeCount(), 1);
    }
}

TEST_F(PictureDrawTest, AFailedFirstDecodeShowsOneErrorBoxAndLaterPaintsGoOn) {
    TForm* form = ShowBlackForm();
    TImage* image = AddImage(form, Bounds(10, 10, 50, 50));
    TJPEGImage* jpeg = LoadJpeg(image, {});
    ASSERT_NE(jpeg, nullptr);
    int boxes = 0, idles = 0;
    platform::HeadlessWindow* box = nullptr;
    // Drives the test from inside Run: an error box is answered with Enter, and once the form is
    // alone, three idles ask for a repaint and the fourth ends the loop.
    desktop.OnIdle = [&] {
        auto windows = desktop.Windows();
        // Two windows mean the form and an error box. The box is remembered so that an idle before
        // it closes does not count it again.
        if (windows.size() == 2 && windows[1] != box) {
            box = windows[1];
            ++boxes;
            desktop.PostKey(13);
        } else if (windows.size() == 1 && ++idles < 4) {
            form->Invalidate();  // more paints: none may decode or fail again
        } else if (windows.size() == 1) {
            Application->Terminate();
        }
    };
    Application->Run();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(jpeg->DecodeCount(), 1);
}

// A picture whose header claims more pixels than a bitmap may hold is refused before any of
// its rows is decoded, drawn into a frame of any size, decoded at the draw or from the load:
// one error box, and the frame stays black.
class PictureTooBigTest : public PictureDrawTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PictureTooBigTest, ItsFirstDrawFailsAtOnce) {
    TForm* form = ShowBlackForm();
    TImage* image = AddImage(form, Bounds(10, 10, 50, 50));
    TJPEGImage::DecodeOnLoad = GetParam();
    TJPEGImage* jpeg = LoadJpeg(image, WithClaimedSize(Flat(16, 16, 0x808080), 65500, 65500));
    TJPEGImage::DecodeOnLoad = false;
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(RunAnsweringErrorBoxes(form, 2), 1);
    EXPECT_EQ(jpeg->DecodeCount(), 1);
    EXPECT_EQ(CountOutside({0, 0, 0, 0}, Black), 320 * 240) << "drawn anyway";
}

INSTANTIATE_TEST_SUITE_P(AtTheDrawAndFromTheLoad, PictureTooBigTest, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "FromTheLoadOn" : "AtTheFirstDraw";
                         });

// ---------------------------------------------------------------------------------------
// Decoding from the load on, on a thread of its own

// A stream whose header loads but whose first component names a quantization table the
// stream never defines: decoding fails when it starts.
std::vector<uint8_t> WithUndefinedQuantTable(std::vector<uint8_t> stream) {
    for (size_t i = 0; i + 12 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            // Table numbers run from 0 to 3, so the header is still well formed and the missing
            // table comes to light at the decode.
            stream[i + 12] = 3;  // marker, length, precision, size, count, id, sampling: Tq
            return stream;
        }
    ADD_FAILURE() << "no baseline frame header";
    return stream;
}

struct DecodeOutcome {
    std::string Error;  // empty when the decode raised nothing
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    int Decodes = 0;
};

DecodeOutcome DecodeFirstUse(const std::vector<uint8_t>& stream, bool onLoad) {
    // The switch is static and is turned off again right after the load, so both kinds of run
    // reach their first use in the same state and differ just in where the decode began.
    TJPEGImage::DecodeOnLoad = onLoad;
    TJPEGImage jpeg;
    Load(jpeg, stream);
    TJPEGImage::DecodeOnLoad = false;
    DecodeOutcome outcome;
    try {
        jpeg.GetBitmap();
    } catch (const EJPEG& error) {
        outcome.Error = "EJPEG " + std::to_string(error.ErrorCode);
    } catch (const EOutOfMemory&) {
        outcome.Error = "EOutOfMemory";
    }
    TBitmap* bitmap = jpeg.GetBitmap();  // never raises twice
    outcome.Width = bitmap->Width();
    outcome.Height = bitmap->Height();
    for (int y = 0; y < bitmap->Height(); ++y)
        outcome.Pixels.insert(outcome.Pixels.end(), bitmap->ScanLine(y),
                              bitmap->ScanLine(y) + 3 * bitmap->Width());
    outcome.Decodes = jpeg.DecodeCount();
    return outcome;
}

class DecodeOnLoadTest : public ::testing::Test {
protected:
    // Pictures share this switch, so a test that left it on would change how later ones decode.
    void TearDown() override { TJPEGImage::DecodeOnLoad = false; }
};

TEST_F(DecodeOnLoadTest, TheFirstUseGetsWhatADecodeThereWouldHaveGiven) {
    const std::vector<uint8_t> detailed = Detailed();
    const struct {
        const char* Name;
        std::vector<uint8_t> Stream;
        std::string Error;
    } cases[] = {
        {"Whole", detailed, ""},
        {"CutInItsData", CutInItsData(detailed), ""},
        {"UndefinedTable", WithUndefinedQuantTable(Flat(16, 16, 0x808080)),
         "EJPEG " + std::to_string(JERR_NO_QUANT_TABLE)},
        {"TooBigToHold", WithClaimedSize(Flat(16, 16, 0x808080), 65500, 65500), "EOutOfMemory"},
        {"Empty", {}, "EJPEG " + std::to_string(JERR_INPUT_EMPTY)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DecodeOutcome atDraw = DecodeFirstUse(c.Stream, false);
        DecodeOutcome atLoad = DecodeFirstUse(c.Stream, true);
        EXPECT_EQ(atDraw.Error, c.Error);
        EXPECT_EQ(atLoad.Error, atDraw.Error);
        EXPECT_EQ(atLoad.Width, atDraw.Width);
        EXPECT_EQ(atLoad.Height, atDraw.Height);
        // Compared with == so that a mismatch does not print two lists of up to 57600 bytes.
        EXPECT_TRUE(atLoad.Pixels == atDraw.Pixels) << "the pixels differ";
        EXPECT_EQ(atLoad.Decodes, 1);
    }
}

// A picture freed or loaded again while its first stream is still decoding: the decoder
// must be done with the old stream and bitmap before either goes.
TEST_F(DecodeOnLoadTest, APictureFreedOrReloadedWhileDecodingKeepsItsMemoryWhole) {
    // Large, so that the decode is likely still running when the picture goes. Rows past 255 make
    // the colors repeat, which does no harm, as they are not checked.
    const std::vector<uint8_t> large =
        Encode(1200, 900, [](int x, int y) { return Unique(x, y) * 2654435761u >> 8; });
    const std::vector<uint8_t> small = Flat(24, 16, 0x3060C0);
    TJPEGImage::DecodeOnLoad = true;
    for (int round = 0; round < 3; ++round) {
        auto freed = std::make_unique<TJPEGImage>();
        Load(*freed, large);
        freed.reset();

        TJPEGImage reloaded;
        Load(reloaded, large);
        Load(reloaded, small);
        TBitmap* bitmap = reloaded.GetBitmap();
        ASSERT_EQ(bitmap->Width(), 24);
        ASSERT_EQ(bitmap->Height(), 16);
        // The last pixel of the last row, so the small picture must have been decoded to its end.
        // The margin of 2 allows for lossy compression.
        const uint8_t* bgr = bitmap->ScanLine(15) + 3 * 23;
        EXPECT_NEAR(bgr[0], 0xC0, 2);
        EXPECT_NEAR(bgr[1], 0x60, 2);
        EXPECT_NEAR(bgr[2], 0x30, 2);
    }
}

}  // namespace
