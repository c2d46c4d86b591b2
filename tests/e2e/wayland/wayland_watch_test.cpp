// The real executable on one private headless sway, watched over time as the X11 tests watch
// it on X: the frames hide in their cycle at their steps, the message rises at its pace and,
// on a low output, leaves the top and comes back from the bottom edge; the readout and the
// error box's caption are held to text FreeType draws from the font file. One output is the
// size of the X11 tests' screen, the other low enough for a short message cycle; each case is
// one start of the saver on the compositor they share.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "ExpectedPixels.h"
#include "MessagePace.h"
#include "PictureCycle.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Sway.h"
#include "VirtualPointer.h"
#include "support/ReferenceDrawings.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;
using Clock = std::chrono::steady_clock;

constexpr int Width = 1024, Height = 768;
// The low output, right of the main one.
constexpr int LowLeft = Width, LowWidth = 640, LowHeight = 120;
constexpr const char* Main = "HEADLESS-1";
constexpr const char* Low = "HEADLESS-2";
constexpr uint32_t Lime = 0x00FF00;
constexpr e2e::Area StatusLine = e2e::StatusLineOn1024x768;
constexpr int ReadyDeadlineMs = 20000;
// Where the message's pace is read, as on X: from left of its column at 550, where lime
// would be a message drawn out of place, over its column, above the status line.
constexpr int PaceLeft = 520, PaceWidth = 470, PaceBottom = Height - StatusLine.Height;
constexpr int MessageLeft = 550;

// The pixels of an area of the layout now, or none while it cannot be read.
std::vector<uint32_t> Read(const testsupport::Sway& sway, int left, int top, int width,
                           int height) {
    try {
        const testsupport::Shot shot = sway.Screenshot(left, top, width, height);
        if (shot.Width == width && shot.Height == height)
            return shot.Pixels;
    } catch (const std::runtime_error&) {
    }
    return {};
}

// The layout's area `left` to the right of its origin, one grim look at it a read.
testsupport::BandReader Columns(const testsupport::Sway& sway, int left) {
    return [&sway, left](int x, int y, int width, int height) {
        return Read(sway, left + x, y, width, height);
    };
}

e2e::ScreenReader OnMain(const testsupport::Sway& sway) {
    return [&sway](const e2e::Area& area) {
        std::vector<uint32_t> pixels = Read(sway, area.X, area.Y, area.Width, area.Height);
        // None read is a color no screen shows, so it differs from every expected picture.
        if (pixels.empty())
            pixels.assign(static_cast<size_t>(area.Width) * area.Height, 0xFFFFFFFF);
        return pixels;
    };
}

// Which frames show their pictures: a tenth of each frame's own area at least is lit, from
// one look at all three; nothing while the output cannot be read.
std::optional<std::array<bool, 3>> FramesShowing(const testsupport::Sway& sway) {
    constexpr int Left = 10, Top = 40, ReadWidth = 490, ReadHeight = 540;
    const std::vector<uint32_t> pixels = Read(sway, Left, Top, ReadWidth, ReadHeight);
    if (pixels.empty())
        return std::nullopt;
    std::array<bool, 3> showing{};
    for (size_t i = 0; i < showing.size(); ++i) {
        const e2e::Area& own = e2e::FrameAreas[i];
        size_t lit = 0;
        for (int y = own.Y; y < own.Y + own.Height; ++y)
            for (int x = own.X; x < own.X + own.Width; ++x)
                lit += pixels[static_cast<size_t>(y - Top) * ReadWidth + (x - Left)] != 0;
        showing[i] = lit * 10 > static_cast<size_t>(own.Width) * own.Height;
    }
    return showing;
}

size_t LimeBesideTheMessage(const testsupport::Sway& sway) {
    const std::vector<uint32_t> left = Read(sway, PaceLeft, 0, MessageLeft - PaceLeft, PaceBottom);
    return static_cast<size_t>(std::count(left.begin(), left.end(), Lime));
}

class SwayWatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testsupport::Sway::Unavailable())
            return;
        sway = new testsupport::Sway(
            std::vector<std::pair<int, int>>{{Width, Height}, {LowWidth, LowHeight}});
        pointer = new testsupport::VirtualPointer(sway->Environment(), Width + LowWidth, Height);
    }
    static void TearDownTestSuite() {
        delete pointer;
        pointer = nullptr;
        delete sway;
        sway = nullptr;
    }

    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
    }

    // The saver, or with `fault` the saver with that fault (see tests/e2e/ErrorBoxSaver.cpp),
    // with `settings` besides the compositor's, and no way back to X11.
    std::unique_ptr<SaverProcess> Start(const std::map<std::string, std::string>& settings = {},
                                        bool fault = false) {
        SaverProcess::Options options = SaverProcess::OnCompositor(
            fault ? SAVER_ERRORBOX_EXECUTABLE : SAVER_EXECUTABLE, sway->Environment());
        options.SetEnv.insert(settings.begin(), settings.end());
        options.UnsetEnv.push_back("TAVROSAVER_OUTPUT");
        return std::make_unique<SaverProcess>(options);
    }

    // A press ends the saver with status 0; the pointer goes back to where it rests.
    void PressToEnd(SaverProcess& saver, int x, int y) {
        pointer->MoveTo(x, y);
        pointer->Click();
        EXPECT_EQ(testsupport::SaverExitCode(saver), 0) << saver.Errors();
    }

    static testsupport::Sway* sway;
    static testsupport::VirtualPointer* pointer;
};

testsupport::Sway* SwayWatchTest::sway = nullptr;
testsupport::VirtualPointer* SwayWatchTest::pointer = nullptr;

// One run held to what the X11 tests hold the saver to, in turn: the frames hide in their
// order at about three seconds a step, the message rises at its pace in its column, and the
// readout of a move is the text as the font file draws it.
TEST_F(SwayWatchTest, TheFramesCycleTheMessageKeepsItsPaceAndTheReadoutIsAsDrawnByTheFont) {
    // sway draws the pointer into its screenshots: it rests on the low output, which the saver
    // covers in black, so that no crosshair or pointer crosses what is read on the main one.
    pointer->MoveTo(LowLeft + LowWidth / 2, LowHeight / 2);
    auto saver = Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return e2e::SilverIn(OnMain(*sway), StatusLine) > 100 || !saver->Running(); },
        ReadyDeadlineMs, 20))
        << "no status line on " << Main << "\n"
        << saver->Errors();
    const Clock::time_point shown = Clock::now();
    ASSERT_TRUE(saver->Running()) << saver->Errors();

    const std::vector<testsupport::CycleChange> changes =
        testsupport::WatchTheCycle([&] { return FramesShowing(*sway); }, shown);
    testsupport::ExpectTheCycleInOrderAndOnTime(changes);

    const testsupport::BandReader main = Columns(*sway, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return testsupport::MessageTop(main, PaceLeft, PaceWidth, PaceBottom) >= 0; }, 10000,
        20))
        << "the message never came up from behind the status line";
    EXPECT_EQ(LimeBesideTheMessage(*sway), 0u) << "lime left of the message's column";
    EXPECT_TRUE(
        testsupport::RisesThreePixelsEveryTwoHundredMs(main, PaceLeft, PaceWidth, PaceBottom));
    EXPECT_EQ(LimeBesideTheMessage(*sway), 0u) << "lime left of the message's column";

    // Right of the frames and clear of the message's columns.
    pointer->MoveTo(900, 650);
    EXPECT_TRUE(
        e2e::Shows(OnMain(*sway), StatusLine, testsupport::ReferenceReadout(900, 650, Height)))
        << "the readout is not the text the font file draws";
    PressToEnd(*saver, 900, 650);
}

// The box of a start whose picture cannot be read: laid out as designed, and its caption bar
// is the program's name in white on navy as FreeType draws it from the font file.
TEST_F(SwayWatchTest, TheErrorBoxsCaptionIsTheProgramsNameAsTheFontDrawsIt) {
    using namespace testsupport::error_box;
    pointer->MoveTo(LowLeft + LowWidth / 2, LowHeight / 2);
    auto saver = Start({{"SAVER_TEST_PICTURE", "broken"}}, true);
    // Centred on the main output, to a pixel either way, as tall as a box of one line.
    std::vector<uint32_t> box, caption, bar;
    int width = 0;
    bool designed = false;
    // Until its caption is the one drawn from the font file: a box may show before its text.
    WaitUntil(
        [&] {
            for (int top :
                 {(Height - HeightOfShortText) / 2, (Height - HeightOfShortText + 1) / 2}) {
                const std::vector<uint32_t> row = Read(*sway, 0, top + 1, Width, 1);
                if (row.empty())
                    return false;
                int left = Width / 2;
                while (left > 0 && row[static_cast<size_t>(left)] == Navy)
                    --left;
                const int across = Width - 2 * left;
                if (across < MinWidth)
                    continue;
                const std::vector<uint32_t> shown =
                    Read(*sway, left, top, across, HeightOfShortText);
                if (shown.empty() || !testsupport::LooksLikeTheDesignedErrorBox(shown, across))
                    continue;
                designed = true;
                box = shown;
                width = across;
                caption = e2e::Crop(box, width, {1, 1, width - 2, 19});
                bar = testsupport::ReferenceCaptionBar(width);
                if (caption == bar)
                    return true;
            }
            return !saver->Running();
        },
        ReadyDeadlineMs, 20);
    ASSERT_TRUE(designed) << "no error box as designed in the middle of " << Main << "\n"
                          << saver->Errors();
    size_t differ = 0;
    for (size_t i = 0; i < caption.size(); ++i)
        differ += caption[i] != bar[i];
    EXPECT_EQ(differ, 0u) << " of " << bar.size()
                          << " pixels of the caption bar differ from \"TavroSaver01\" in white "
                          << "on navy as the font file draws it";
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0) << saver->Errors();
}

// On the low output, whose message cycle is short: once the message has left the top it starts
// again from the bottom edge, the first rows seen of it again its first line's top rows just
// above that edge, and it rises from there at its pace.
TEST_F(SwayWatchTest, TheMessageLeavesTheTopAndComesBackFromTheBottomEdge) {
    // The pointer on the main output, covered in black: nothing crosses the low one.
    pointer->MoveTo(Width / 2, Height / 2);
    auto saver = Start({{"TAVROSAVER_OUTPUT", Low}});
    const testsupport::BandReader low = Columns(*sway, LowLeft);
    constexpr int ColumnWidth = LowWidth - MessageLeft;
    auto top = [&] { return testsupport::MessageTop(low, MessageLeft, ColumnWidth, LowHeight); };
    ASSERT_TRUE(WaitUntil([&] { return top() >= 0 || !saver->Running(); }, ReadyDeadlineMs, 20))
        << "the message never came up on " << Low << "\n"
        << saver->Errors();
    ASSERT_TRUE(saver->Running()) << saver->Errors();
    int back = -1;
    ASSERT_TRUE(testsupport::LeavesTheTopAndComesBack(top, back));
    RecordProperty("BackAtRow", back);
    // Its first move after the wrap puts its top 3 rows above the bottom edge; a look that
    // comes up to five ticks late (a grim run each) sees it up to 15 rows higher.
    EXPECT_GE(back, LowHeight - 3 - 15) << "the message came back above the bottom edge";
    EXPECT_LT(back, LowHeight);
    EXPECT_TRUE(
        testsupport::RisesThreePixelsEveryTwoHundredMs(low, MessageLeft, ColumnWidth, LowHeight));
    PressToEnd(*saver, Width / 2, Height / 2);
}

}  // namespace
