// The real executable on a private Xvfb, driven through the X server.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "Deadline.h"
#include "Subprocess.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr uint32_t Silver = 0xC0C0C0, CrossOnBlack = 0xAF44F0, Lime = 0x00FF00;

class SaverE2ETest : public ::testing::Test {
protected:
    SaverE2ETest() : xvfb(Width, Height), x(xvfb.Display()) {}

    std::unique_ptr<Subprocess> Start(std::vector<std::string> arguments = {}) {
        Subprocess::Options options;
        options.Argv = {SAVER_EXECUTABLE};
        options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
        options.SetEnv["DISPLAY"] = xvfb.Display();
        return std::make_unique<Subprocess>(options);
    }

    // Waits until a saver window is up and its status line has been painted.
    bool WaitForSaver(size_t windows = 1) {
        return WaitUntil(
            [&] {
                size_t found = 0;
                for (const auto& w : x.TopLevelWindows())
                    found += w.Viewable && w.Name == "TavroSaver01";
                if (found < windows)
                    return false;
                testsupport::XPixels panel = x.GetImage(x.Root(), 287, 743, 449, 25);
                int silver = 0;
                for (int py = 0; py < panel.Height; ++py)
                    for (int px = 0; px < panel.Width; ++px)
                        silver += panel.At(px, py) == Silver;
                return silver > 100;
            },
            15000);
    }

    int WaitForExit(Subprocess& saver) {
        auto status = saver.Wait(10000);
        if (!status) {
            ADD_FAILURE() << "the saver did not end";
            return -1;
        }
        EXPECT_TRUE(status->Exited) << status->ToString();
        return status->Code;
    }

    testsupport::Xvfb xvfb;
    testsupport::XClient x;
};

struct CommandLine {
    const char* Name;
    std::vector<std::string> Arguments;
};

void PrintTo(const CommandLine& line, std::ostream* os) {
    *os << line.Name << " " << ::testing::PrintToString(line.Arguments);
}

class CommandLineTest : public SaverE2ETest, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLineTest, CoversTheScreenWhateverTheCommandLineAndEndsOnAPress) {
    auto saver = Start(GetParam().Arguments);
    ASSERT_TRUE(WaitForSaver());
    auto window = x.FindTopLevel("TavroSaver01");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->X, 0);
    EXPECT_EQ(window->Y, 0);
    EXPECT_EQ(window->Width, Width);
    EXPECT_EQ(window->Height, Height);
    EXPECT_EQ(x.GetPixel(x.Root(), 900, 300), 0u);  // black
    x.MovePointer(500, 300);
    x.ClickButton(1);
    EXPECT_EQ(WaitForExit(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest,
                         ::testing::Values(CommandLine{"None", {}}, CommandLine{"Saver", {"/s"}},
                                           CommandLine{"Preview", {"/p", "1234"}},
                                           CommandLine{"Configure", {"/c"}},
                                           CommandLine{"Root", {"-root"}},
                                           CommandLine{"Junk", {"junk", "--x=\xE2\x9C\x93"}}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(SaverE2ETest, APressOnTheStatusLineDoesNothingAndOtherButtonsEndIt) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    x.MovePointer(500, 755);
    x.ClickButton(1);
    x.TapKey(0xff1b);  // Escape
    x.Sync();
    EXPECT_FALSE(saver->Wait(700)) << "ended by a press on the status line or a key";
    x.MovePointer(20, 20);
    x.ClickButton(3);
    EXPECT_EQ(WaitForExit(*saver), 0);
}

// The points checked lie right of the picture frames and clear of the message's column.
TEST_F(SaverE2ETest, APointerMoveDrawsTheCrosshairAndTheReadout) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    auto statusLine = [&] { return x.GetImage(x.Root(), 287, 743, 449, 25).Pixels; };
    std::vector<uint32_t> designed = statusLine();
    auto crossAt = [&](int px, int py) {
        return x.GetPixel(x.Root(), px, 100) == CrossOnBlack &&
               x.GetPixel(x.Root(), px, 700) == CrossOnBlack &&
               x.GetPixel(x.Root(), 960, py) == CrossOnBlack &&
               x.GetPixel(x.Root(), 20, py) == CrossOnBlack &&
               x.GetPixel(x.Root(), px, py) == 0;  // the crossing keeps its colour
    };
    x.MovePointer(900, 650);
    EXPECT_TRUE(WaitUntil([&] { return crossAt(900, 650); }, 5000));
    std::vector<uint32_t> first;
    EXPECT_TRUE(WaitUntil(
        [&] {
            first = statusLine();
            return first != designed;
        },
        5000))
        << "the status line still shows its designed caption";
    EXPECT_GT(std::count(first.begin(), first.end(), Silver), 100);

    // A second move erases the first lines and writes other numbers.
    x.MovePointer(850, 600);
    EXPECT_TRUE(WaitUntil([&] { return crossAt(850, 600); }, 5000));
    EXPECT_EQ(x.GetPixel(x.Root(), 900, 100), 0u);
    EXPECT_EQ(x.GetPixel(x.Root(), 960, 650), 0u);
    EXPECT_TRUE(WaitUntil([&] { return statusLine() != first; }, 5000));
    x.ClickButton(2);
    EXPECT_EQ(WaitForExit(*saver), 0);
}

TEST_F(SaverE2ETest, ACloseRequestAndSigtermEndItLikeAPress) {
    auto first = Start();
    ASSERT_TRUE(WaitForSaver());
    auto window = x.FindTopLevel("TavroSaver01");
    ASSERT_TRUE(window);
    x.SendDeleteWindow(window->Id);
    EXPECT_EQ(WaitForExit(*first), 0);

    auto second = Start();
    ASSERT_TRUE(WaitForSaver());
    second->Signal(SIGTERM);
    EXPECT_EQ(WaitForExit(*second), 0);
}

TEST_F(SaverE2ETest, ASecondCopyOpensItsOwnWindow) {
    auto first = Start();
    ASSERT_TRUE(WaitForSaver(1));
    auto second = Start();
    ASSERT_TRUE(WaitForSaver(2));
    x.MovePointer(600, 200);
    x.ClickButton(1);  // the top window, the second copy, ends
    x.Sync();
    ASSERT_TRUE(WaitUntil([&] { return !first->Running() || !second->Running(); }, 10000));
    // Whichever ended, the other still runs and ends on the next press.
    x.ClickButton(1);
    EXPECT_EQ(WaitForExit(*first), 0);
    EXPECT_EQ(WaitForExit(*second), 0);
}

// The picture frames' own areas (no other frame covers them) on the 1024 x 768 screen.
struct FrameArea {
    int X, Y, Width, Height;
};
constexpr FrameArea OwnArea[3] = {{10, 40, 240, 150}, {262, 254, 238, 106}, {10, 420, 240, 160}};

// Which frames show something other than black, from one image of all three.
std::array<bool, 3> FramesShowing(testsupport::XClient& x) {
    constexpr int Left = 10, Top = 40;
    testsupport::XPixels pixels = x.GetImage(x.Root(), Left, Top, 490, 540);
    std::array<bool, 3> showing{};
    for (int i = 0; i < 3; ++i) {
        const FrameArea& a = OwnArea[i];
        int lit = 0;
        for (int py = a.Y; py < a.Y + a.Height; ++py)
            for (int px = a.X; px < a.X + a.Width; ++px)
                lit += pixels.At(px - Left, py - Top) != 0;
        showing[i] = lit > a.Width * a.Height / 10;
    }
    return showing;
}

TEST_F(SaverE2ETest, APressDuringTheWorkersPauseEndsTheProgramAtOnce) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    // The first picture step comes at once; the worker then pauses for three seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.MovePointer(700, 650);
    x.ClickButton(1);
    x.Sync();
    // Waiting for the pause would take well over two seconds more.
    auto status = saver->Wait(2000);
    ASSERT_TRUE(status) << "the program waited for the worker's pause";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 0);
}

TEST_F(SaverE2ETest, TheHiddenFrameFollowsTheCycleAtAboutThreeSecondSteps) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    auto start = std::chrono::steady_clock::now();
    x.MovePointer(900, 700);  // the crosshair clear of the frames
    ASSERT_EQ(FramesShowing(x), (std::array<bool, 3>{true, true, true}))
        << "the frames do not show their pictures";
    // Record which frame is hidden each time that changes, for about one cycle and a step.
    struct Change {
        int Hidden;  // 0: none; else the frame's number
        double At;   // seconds since the window came up
    };
    std::vector<Change> changes;
    int hidden = -1, seen = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(17500)) {
        std::array<bool, 3> showing = FramesShowing(x);
        int now = 0, count = 0;
        for (int i = 0; i < 3; ++i)
            if (!showing[i]) {
                now = i + 1;
                ++count;
            }
        if (count > 1)
            now = -2;  // more than one hidden: wrong, unless a sample straddles a step
        // A state counts once two samples in a row agree: a sample may straddle a step.
        bool settled = now == seen;
        seen = now;
        ASSERT_FALSE(settled && now == -2) << "more than one frame hidden";
        if (settled && now != hidden) {
            double at =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            changes.push_back({now, at});
            hidden = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    x.ClickButton(1);
    EXPECT_EQ(WaitForExit(*saver), 0);

    // From the start: all shown for two steps, then Image2, Image3, Image1 hidden in turn,
    // then all shown again.
    std::vector<int> order;
    for (const Change& c : changes)
        order.push_back(c.Hidden);
    ASSERT_EQ(order, (std::vector<int>{0, 2, 3, 1, 0}));
    // About three seconds apart (the margins cover the sampling): the first hidden frame
    // two steps after the first one, which came when the window did.
    EXPECT_GT(changes[1].At, 4.5);
    EXPECT_LT(changes[1].At, 8.0);
    for (size_t i = 2; i < changes.size(); ++i) {
        double gap = changes[i].At - changes[i - 1].At;
        EXPECT_GT(gap, 2.5) << "step " << i;
        EXPECT_LT(gap, 4.5) << "step " << i;
    }
}

// The message rises from below the status line, 3 pixels every 200 ms, in lime from x 550.
TEST_F(SaverE2ETest, TheMessageRisesThreePixelsEveryTwoHundredMilliseconds) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    x.MovePointer(1000, 100);  // the crosshair clear of the message's columns
    // The topmost row with lime in the message's columns above the status line, or -1;
    // also whether any lime lies left of x 550, where the message never is.
    auto topOfMessage = [&](bool& limeBeside) {
        testsupport::XPixels shot = x.GetImage(x.Root(), 520, 0, 480, 743);
        limeBeside = false;
        int top = -1;
        for (int py = 0; py < shot.Height; ++py)
            for (int px = 0; px < shot.Width; ++px)
                if (shot.At(px, py) == Lime) {
                    limeBeside = limeBeside || px < 30;
                    if (top < 0)
                        top = py;
                }
        return top;
    };
    bool beside = false;
    int first = -1;
    ASSERT_TRUE(WaitUntil([&] { return (first = topOfMessage(beside)) >= 0; }, 10000))
        << "the message never came up from behind the status line";
    auto firstAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(beside);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    int second = topOfMessage(beside);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstAt).count();
    EXPECT_FALSE(beside);
    // 3 pixels a tick, 5 ticks a second; the margin covers the moments of sampling.
    double expected = 15 * seconds;
    EXPECT_GT(first - second, expected - 9) << first << " -> " << second << " in " << seconds;
    EXPECT_LT(first - second, expected + 9) << first << " -> " << second << " in " << seconds;
    EXPECT_EQ((first - second) % 3, 0);
    x.ClickButton(1);
    EXPECT_EQ(WaitForExit(*saver), 0);
}

}  // namespace
