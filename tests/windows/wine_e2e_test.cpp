// The Windows saver (TavroSave01.scr) under Wine on a private Xvfb with a window manager,
// against the Linux saver on the same kind of screen. Both draw with the same FreeType strikes
// and libjpeg, so what the .scr shows is compared pixel for pixel with what the Linux build
// shows: the pictures, the status line and its readout as the pointer moves, the crosshair,
// the rising message with its Chinese text, and the error box of a picture that cannot be
// read. Started each way Windows starts a screen saver, it covers the screen, a press on the
// status line ends nothing, and a press elsewhere ends it with status 0. At a display scale of
// 150 % it shows the same pixels: the window covers the screen in its real pixels and the
// readout counts them.
// scripts/windows_test.sh builds what it needs and sets:
//   SAVER_WINDOWS_SCR       the .scr      SAVER_WINDOWS_ERRORBOX   its broken-picture build
//   SAVER_LINUX_SAVER       the Linux executable, SAVER_LINUX_ERRORBOX its broken-picture build
//   SAVER_WINDOWS_SYSTEM_DPI  a Windows program that prints the system's DPI
//   WINEPREFIX              a prefix made by scripts/wine_prefix.sh, whose fontconfig file
//                           every Wine run here is given, so Wine sees no font of this
//                           machine but DejaVu, as on a Windows without extra fonts
//   SAVER_WINE_LOGS         a folder for Wine's output and pictures of failures
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "ExpectedPixels.h"
#include "MessagePace.h"
#include "Subprocess.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::ExitStatus;
using testsupport::Subprocess;
using testsupport::WaitUntil;
using testsupport::XClient;

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
// Wine starts its own services on the first launch in a prefix: generous, but finite.
constexpr int StartDeadlineMs = 60000;
constexpr int DrawDeadlineMs = 20000;
constexpr int ExitDeadlineMs = 20000;
constexpr const char* WindowName = "TavroSaver01";
// Both crosshair lines on black: the pen's color under the not-xor mode.
constexpr uint32_t CrossOnBlack = 0xAF44F0;
constexpr uint32_t Lime = 0x00FF00;

struct Point {
    int X, Y;
};
// Where the pointer rests while pictures and the message are compared: its crosshair lines
// cross neither the pictures, the status line nor the message's columns there.
constexpr Point Rest = {1000, 16};
// Two places the crosshair is followed to, right of the pictures and the message.
constexpr Point Moves[] = {{1100, 650}, {1150, 600}};
// In the middle of the status line.
constexpr Point OnStatusLine = {ScreenWidth / 2, ScreenHeight - 12};
// Where the press that ends the saver goes: outside the status line.
constexpr Point Press = {900, 600};

struct Area {
    const char* Name;
    int X, Y, Width, Height;
};
// The three picture frames of the form, and the status line: a 449 x 25 panel centred at
// the bottom of the screen.
const Area Areas[] = {
    {"Image1", 0, 32, 257, 217},
    {"Image2", 256, 200, 257, 217},
    {"Image3", 0, 368, 257, 217},
    {"StatusLine", (ScreenWidth - 449) / 2, ScreenHeight - 25, 449, 25},
};
const Area& StatusLine = Areas[3];
// All three frames at once.
constexpr Area Frames = {"frames", 0, 32, 513, 553};
// The columns the message rises through, from its left edge to short of Rest's vertical
// line, and the rows above the status line.
constexpr Area MessageColumns = {"Message", 550, 0, 440, ScreenHeight - 25};
// How many rows of the message, from its topmost lime pixel, are compared: its first line.
constexpr int MessageBandRows = 13;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The fontconfig file scripts/wine_prefix.sh writes into the prefix.
std::string PrefixFontConfig() {
    return Env("WINEPREFIX") + "/fontconfig/fonts.conf";
}

std::vector<uint32_t> Grab(XClient& x, const Area& area) {
    return x.GetImage(x.Root(), area.X, area.Y, area.Width, area.Height).Pixels;
}

// A look at an area that two looks in a row agree on, so it never falls between two puts of
// one present; empty if the area kept changing until the deadline.
std::vector<uint32_t> SteadyGrab(XClient& x, const Area& area) {
    std::vector<uint32_t> previous, current;
    WaitUntil(
        [&] {
            previous = std::move(current);
            current = Grab(x, area);
            return current == previous;
        },
        DrawDeadlineMs, 20);
    return current == previous ? current : std::vector<uint32_t>{};
}

size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

size_t Lit(const std::vector<uint32_t>& pixels) {
    size_t count = 0;
    for (uint32_t pixel : pixels)
        count += (pixel & 0xFFFFFF) != 0;
    return count;
}

// The rising message's first line: MessageBandRows rows of its columns from its topmost lime
// row down, once they have all come up from behind the status line; empty before. `top` gets
// that row (-1 when no lime is there yet).
std::vector<uint32_t> MessageBand(XClient& x, int* top = nullptr) {
    const testsupport::XPixels shot = x.GetImage(x.Root(), MessageColumns.X, MessageColumns.Y,
                                                 MessageColumns.Width, MessageColumns.Height);
    int first = -1;
    for (size_t i = 0; i < shot.Pixels.size() && first < 0; ++i)
        if (shot.Pixels[i] == Lime)
            first = static_cast<int>(i / shot.Width);
    if (top)
        *top = first;
    if (first < 0 || first + MessageBandRows > shot.Height)
        return {};
    const auto begin = shot.Pixels.begin() + static_cast<ptrdiff_t>(first) * shot.Width;
    return {begin, begin + MessageBandRows * shot.Width};
}

// Writes pixels (0xRRGGBB) as a binary PPM, for a person to look at after a failure.
void SavePicture(const std::string& path, const std::vector<uint32_t>& pixels, int width) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << pixels.size() / std::max(width, 1) << "\n255\n";
    for (uint32_t pixel : pixels) {
        const char rgb[] = {static_cast<char>(pixel >> 16 & 0xFF),
                            static_cast<char>(pixel >> 8 & 0xFF), static_cast<char>(pixel & 0xFF)};
        out.write(rgb, sizeof rgb);
    }
}

class Screen {
public:
    Screen()
        : server_(ScreenWidth, ScreenHeight), manager_(server_.Display()), x_(server_.Display()) {
        x_.MovePointer(ScreenWidth / 2, ScreenHeight / 2);
    }
    XClient& X() { return x_; }
    const std::string& Display() const { return server_.Display(); }

private:
    testsupport::Xvfb server_;
    testsupport::WindowManager manager_;
    XClient x_;
};

// Waits for the saver's full-screen window and its pictures.
::testing::AssertionResult AwaitSaver(XClient& x, Subprocess& saver) {
    std::optional<testsupport::XWindowInfo> window;
    const bool shown = WaitUntil(
        [&] {
            window = x.FindWindow(WindowName);
            return (window && window->Width == ScreenWidth && window->Height == ScreenHeight) ||
                   !saver.Running();
        },
        StartDeadlineMs, 50);
    if (!shown || !window)
        return ::testing::AssertionFailure() << "no window named " << WindowName << " appeared";
    if (!saver.Running())
        return ::testing::AssertionFailure() << "the saver ended before it was shown";
    if (window->X != 0 || window->Y != 0 || window->Width != ScreenWidth ||
        window->Height != ScreenHeight)
        return ::testing::AssertionFailure()
               << "the window is " << window->Width << "x" << window->Height << " at " << window->X
               << "," << window->Y << ", not the whole screen";
    const bool lit = WaitUntil(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (Lit(Grab(x, Areas[i])) * 10 <
                    static_cast<size_t>(Areas[i].Width) * Areas[i].Height)
                    return false;
            return true;
        },
        DrawDeadlineMs, 50);
    if (!lit)
        return ::testing::AssertionFailure() << "the three pictures did not appear";
    return ::testing::AssertionSuccess();
}

// Waits for the worker's third step, the first to hide a frame: the second. That step
// repainted the whole window, so what the frames show then no longer depends on how the
// pointer's first moves met the first paints.
bool AwaitSecondHidden(XClient& x) {
    const Area& second = Areas[1];
    return WaitUntil(
        [&] {
            return Lit(Grab(x, second)) * 10 < static_cast<size_t>(second.Width) * second.Height;
        },
        DrawDeadlineMs, 20);
}

// The error box of a program whose window could not be made: a viewable window of the
// program's name smaller than the screen.
std::optional<testsupport::XWindowInfo> AwaitBox(XClient& x) {
    std::optional<testsupport::XWindowInfo> box;
    WaitUntil(
        [&] {
            box = x.FindWindow(WindowName);
            return box && box->Width < ScreenWidth;
        },
        StartDeadlineMs, 50);
    return box && box->Width < ScreenWidth ? box : std::nullopt;
}

// The box's own pixels, once two looks agree; empty if they never did.
std::vector<uint32_t> BoxPixels(XClient& x, const testsupport::XWindowInfo& box) {
    std::vector<uint32_t> previous, current;
    WaitUntil(
        [&] {
            previous = std::move(current);
            current = x.GetImage(box.Id, 0, 0, box.Width, box.Height).Pixels;
            return current == previous && Lit(current) > 0;
        },
        DrawDeadlineMs, 20);
    return current == previous ? current : std::vector<uint32_t>{};
}

// Presses and releases the left button on the box's OK button, centred 12 pixels above its
// bottom edge.
void PressOk(XClient& x, const testsupport::XWindowInfo& box) {
    x.MovePointer(box.X + box.Width / 2, box.Y + box.Height - 12 - 23 / 2);
    x.ClickButton(1);
}

// Whether the crosshair crosses at p: both lines on black at points clear of the pictures,
// the message and the status line, and the crossing pixel keeps its color.
bool CrossAt(XClient& x, Point p) {
    return x.GetPixel(x.Root(), p.X, 100) == CrossOnBlack &&
           x.GetPixel(x.Root(), p.X, ScreenHeight - 20) == CrossOnBlack &&
           x.GetPixel(x.Root(), ScreenWidth - 40, p.Y) == CrossOnBlack &&
           x.GetPixel(x.Root(), 530, p.Y) == CrossOnBlack && x.GetPixel(x.Root(), p.X, p.Y) == 0;
}

// What the Linux saver shows, taken once for all the tests.
struct LinuxLooks {
    std::string Failure;  // why something is missing, when it is
    // The pictures and the status line with the pointer at Rest.
    std::vector<std::vector<uint32_t>> AtRest;
    // The frames once the second is hidden, the pointer at Rest.
    std::vector<uint32_t> SecondHidden;
    // The status line with the pointer at each of Moves.
    std::vector<std::vector<uint32_t>> Readouts;
    std::vector<uint32_t> Message;
    std::vector<uint32_t> Box;
    int BoxWidth = 0, BoxHeight = 0;

    static const LinuxLooks& Get() {
        static const LinuxLooks looks = Take();
        return looks;
    }

private:
    static LinuxLooks Take() {
        LinuxLooks looks;
        looks.Failure = TakeSaver(looks);
        if (looks.Failure.empty())
            looks.Failure = TakeBox(looks);
        return looks;
    }

    // Empty if the program ended with status 0 within the deadline, else what went wrong: a
    // Linux saver that fails is no reference for the Windows one.
    static std::string EndedWell(Subprocess& program, const std::string& what) {
        const std::optional<ExitStatus> status = program.Wait(ExitDeadlineMs);
        if (!status)
            return what + " did not end";
        if (!status->Exited || status->Code != 0)
            return what + " ended with " + status->ToString();
        return "";
    }

    static std::string TakeSaver(LinuxLooks& looks) {
        Screen screen;
        XClient& x = screen.X();
        Subprocess::Options options;
        options.Argv = {Env("SAVER_LINUX_SAVER")};
        options.SetEnv["DISPLAY"] = screen.Display();
        Subprocess saver(options);
        const ::testing::AssertionResult shown = AwaitSaver(x, saver);
        if (!shown)
            return shown.message();
        const std::vector<uint32_t> designed = SteadyGrab(x, StatusLine);
        x.MovePointer(Rest.X, Rest.Y);
        // One move, one new status line: the coordinates change once.
        if (!WaitUntil([&] { return Grab(x, StatusLine) != designed; }, DrawDeadlineMs, 20))
            return "the Linux saver's status line never showed the pointer at Rest";
        for (const Area& area : Areas)
            looks.AtRest.push_back(SteadyGrab(x, area));
        if (!WaitUntil([&] { return !MessageBand(x).empty() && MessageBand(x) == MessageBand(x); },
                       DrawDeadlineMs, 20))
            return "the message did not rise into sight";
        looks.Message = MessageBand(x);
        if (!AwaitSecondHidden(x))
            return "the Linux saver never hid its second picture";
        looks.SecondHidden = SteadyGrab(x, Frames);
        for (Point move : Moves) {
            const std::vector<uint32_t> before = SteadyGrab(x, StatusLine);
            x.MovePointer(move.X, move.Y);
            if (!WaitUntil([&] { return Grab(x, StatusLine) != before; }, DrawDeadlineMs, 20))
                return "the Linux saver's readout did not follow the pointer to " +
                       std::to_string(move.X) + "," + std::to_string(move.Y);
            looks.Readouts.push_back(SteadyGrab(x, StatusLine));
        }
        x.MovePointer(Press.X, Press.Y);
        x.ClickButton(1);
        const std::string ended = EndedWell(saver, "the Linux saver after a press");
        if (!ended.empty())
            return ended;
        for (const auto& look : looks.AtRest)
            if (look.empty())
                return "the Linux saver's pictures or status line kept changing";
        if (looks.SecondHidden.empty())
            return "the Linux saver's pictures kept changing";
        for (const auto& look : looks.Readouts)
            if (look.empty())
                return "the Linux saver's readout kept changing";
        // The readouts the Windows saver is held to are those the status line was designed
        // to show, in its place.
        if (looks.AtRest[3] != e2e::DesignedReadout({Rest.X, Rest.Y}, ScreenHeight))
            return "the Linux saver's status line at rest is not as designed";
        for (size_t i = 0; i < std::size(Moves); ++i)
            if (looks.Readouts[i] != e2e::DesignedReadout({Moves[i].X, Moves[i].Y}, ScreenHeight))
                return "the Linux saver's readout " + std::to_string(i + 1) + " is not as designed";
        return "";
    }

    static std::string TakeBox(LinuxLooks& looks) {
        Screen screen;
        XClient& x = screen.X();
        Subprocess::Options options;
        options.Argv = {Env("SAVER_LINUX_ERRORBOX")};
        options.SetEnv["DISPLAY"] = screen.Display();
        options.SetEnv["SAVER_TEST_PICTURE"] = "broken";
        Subprocess saver(options);
        const std::optional<testsupport::XWindowInfo> box = AwaitBox(x);
        if (!box)
            return "the Linux build with a broken picture showed no error box";
        looks.Box = BoxPixels(x, *box);
        looks.BoxWidth = box->Width;
        looks.BoxHeight = box->Height;
        if (looks.Box.empty())
            return "the Linux build's error box kept changing";
        const ::testing::AssertionResult designed =
            testsupport::LooksLikeTheDesignedErrorBox(looks.Box, looks.BoxWidth);
        if (!designed)
            return std::string("the Linux build's error box is not as designed: ") +
                   designed.message();
        PressOk(x, *box);
        return EndedWell(saver, "the Linux build after OK on its error box");
    }
};

// A Windows program under Wine on a screen of its own.
class WineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::ifstream(PrefixFontConfig()).good())
            << "no " << PrefixFontConfig() << ": make the prefix with scripts/wine_prefix.sh";
        ASSERT_TRUE(Linux().Failure.empty())
            << "no look of the Linux saver to compare with: " << Linux().Failure;
    }

    static const LinuxLooks& Linux() { return LinuxLooks::Get(); }

    std::unique_ptr<Subprocess> Start(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::map<std::string, std::string>& environment = {}) {
        const Subprocess::Options options = WineOptions(program, arguments, environment, "");
        log_ = options.StderrPath;
        return std::make_unique<Subprocess>(options);
    }

    // Runs a Windows program (or one of Wine's, such as reg) to its end; true if it ended
    // with status 0 within the deadline. Its output goes to outputPath, if one is given, and
    // Wine's to a log of its own beside the saver's.
    ::testing::AssertionResult Run(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& outputPath = "") {
        Subprocess::Options options =
            WineOptions(program, arguments, {}, "-" + program.substr(program.rfind('/') + 1));
        options.StdoutPath = outputPath.empty() ? "/dev/null" : outputPath;
        Subprocess process(options);
        const std::optional<ExitStatus> status = process.Wait(StartDeadlineMs);
        if (!status)
            return ::testing::AssertionFailure() << process.Describe() << " did not end";
        if (!status->Exited || status->Code != 0)
            return ::testing::AssertionFailure() << process.Describe() << ": " << status->ToString()
                                                 << "; see " << options.StderrPath;
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<Subprocess> StartSaver(const std::vector<std::string>& arguments = {"/s"}) {
        return Start(Env("SAVER_WINDOWS_SCR"), arguments);
    }

    // Waits for the saver's window, its pictures, the keyboard focus the window manager gives
    // a new full-screen window, and then a readout of a pointer move to Rest.
    //
    // Why the focus: on a full-screen window that becomes the active one, Wine 8 confines the
    // pointer to the screen with a grab through a full-screen input-only window of its own.
    // When the window becomes active because of a press (the window manager's click-to-focus,
    // which holds the pointer while it handles the press), that grab fails, Wine leaves its
    // input-only window mapped above the saver's, and every later press goes through it to
    // the desktop: openbox opens its root menu, and the saver never sees a press again. A
    // user meets the saver already focused; the test waits for the same. The readout then
    // shows that Wine has taken the focus change, which comes before the move in its events.
    ::testing::AssertionResult AwaitReadySaver(Subprocess& saver) {
        ::testing::AssertionResult shown = AwaitSaver(X(), saver);
        if (!shown)
            return shown << "; see " << LogPath();
        std::optional<testsupport::XWindowInfo> window = X().FindWindow(WindowName);
        if (!window ||
            !WaitUntil([&] { return X().FocusedWindow() == window->Id; }, DrawDeadlineMs))
            return ::testing::AssertionFailure() << "the saver's window never got the focus";
        X().MovePointer(Rest.X, Rest.Y);
        if (!WaitUntil([&] { return Grab(X(), StatusLine) == Linux().AtRest[3]; }, DrawDeadlineMs,
                       20)) {
            Keep("status line", Grab(X(), StatusLine), Linux().AtRest[3], StatusLine.Width);
            KeepScreen("status line");
            return ::testing::AssertionFailure()
                   << "the status line never showed the pointer at " << Rest.X << "," << Rest.Y
                   << " as the Linux saver does";
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until what is shown of an area is `expected`; if it never is, says how much
    // differs and keeps both pictures in the log folder.
    void ExpectShown(const Area& area, const std::vector<uint32_t>& expected,
                     const std::string& what) {
        if (WaitUntil([&] { return Grab(X(), area) == expected; }, DrawDeadlineMs, 20))
            return;
        const std::vector<uint32_t> shown = Grab(X(), area);
        ADD_FAILURE() << Differences(shown, expected) << " pixels of " << what
                      << " differ from the Linux saver's";
        Keep(what, shown, expected, area.Width);
        KeepScreen(what);
    }

    // The whole screen as it is now, beside the pictures of a failure.
    void KeepScreen(const std::string& what) {
        if (Logs().empty())
            return;
        std::string name = TestName() + "-" + what + "-screen";
        std::replace(name.begin(), name.end(), ' ', '-');
        SavePicture(Logs() + "/" + name + ".ppm", X().GetScreen().Pixels, ScreenWidth);
    }

    void Keep(const std::string& what, const std::vector<uint32_t>& shown,
              const std::vector<uint32_t>& expected, int width) {
        if (Logs().empty())
            return;
        std::string name = TestName() + "-" + what;
        std::replace(name.begin(), name.end(), ' ', '-');
        SavePicture(Logs() + "/" + name + ".ppm", shown, width);
        SavePicture(Logs() + "/" + name + "-linux.ppm", expected, width);
    }

    // Ends the saver with a press outside the status line: status 0.
    void PressToEnd(Subprocess& saver) {
        X().MovePointer(Press.X, Press.Y);
        X().ClickButton(1);
        const std::optional<ExitStatus> status = saver.Wait(ExitDeadlineMs);
        ASSERT_TRUE(status) << "the saver did not end after the press";
        EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
    }

    XClient& X() { return screen_.X(); }
    const std::string& LogPath() const { return log_; }

private:
    // Wine's output goes to the test's log, its name followed by logSuffix.
    Subprocess::Options WineOptions(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment,
                                    const std::string& logSuffix) {
        Subprocess::Options options;
        options.Argv = {"wine", program};
        options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
        options.SetEnv = environment;
        options.SetEnv["DISPLAY"] = screen_.Display();
        options.SetEnv["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
        options.SetEnv["FONTCONFIG_FILE"] = PrefixFontConfig();
        // Wine's errors only: what explains a window Windows refused to make.
        options.SetEnv["WINEDEBUG"] = "-all,err+all";
        if (!Logs().empty())
            options.StderrPath = Logs() + "/" + TestName() + logSuffix + ".log";
        return options;
    }

    static const std::string& Logs() {
        static const std::string logs = Env("SAVER_WINE_LOGS");
        return logs;
    }
    static std::string TestName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }

    Screen screen_;
    std::string log_;
};

struct LaunchCase {
    const char* Name;
    std::vector<std::string> Arguments;  // as Windows passes them to a screen saver
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.Name;
}

class WineLaunchTest : public WineTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(WineLaunchTest, CoversTheScreenDrawsAsOnLinuxAndEndsOnAPressWithStatusZero) {
    auto saver = StartSaver(GetParam().Arguments);
    // That waits for the status line to show the pointer's place in the Chinese font: the
    // same pixels as on Linux, not boxes.
    ASSERT_TRUE(AwaitReadySaver(*saver));
    PressToEnd(*saver);
}

INSTANTIATE_TEST_SUITE_P(
    LaunchedAsWindowsDoes, WineLaunchTest,
    ::testing::Values(LaunchCase{"FullScreen", {"/s"}}, LaunchCase{"Preview", {"/p", "1234"}},
                      LaunchCase{"Settings", {"/c"}}, LaunchCase{"NoArguments", {}}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.Name; });

// A display scale a user may pick: Windows' LogPixels, which Wine, like Windows, reads from the
// user's desktop settings.
struct ScaleCase {
    const char* Name;
    int LogPixels;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.Name;
}

// The saver at a display scale: the prefix's LogPixels is set for the case and taken away
// after it.
class WineScaleTest : public WineTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Run("reg", {"add", DesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                                std::to_string(GetParam().LogPixels), "/f"}));
        set_ = true;
        // Wine has taken it: a Windows program started now sees it as the system's DPI.
        const std::string output = ::testing::TempDir() + "system_dpi.txt";
        ASSERT_TRUE(Run(Env("SAVER_WINDOWS_SYSTEM_DPI"), {}, output));
        int dpi = 0;
        std::ifstream(output) >> dpi;
        ASSERT_EQ(dpi, GetParam().LogPixels) << "the system's DPI after setting LogPixels";
    }

    void TearDown() override {
        if (set_) {
            EXPECT_TRUE(Run("reg", {"delete", DesktopKey, "/v", "LogPixels", "/f"}));
        }
    }

private:
    static constexpr const char* DesktopKey = "HKCU\\Control Panel\\Desktop";
    bool set_ = false;
};

TEST_P(WineScaleTest, TheFramesCycleWithTheLinuxSaversPictures) {
    auto saver = StartSaver();
    ASSERT_TRUE(AwaitReadySaver(*saver));
    ASSERT_TRUE(AwaitSecondHidden(X())) << "the second picture was never hidden";
    ExpectShown(Frames, Linux().SecondHidden, "frames");
    PressToEnd(*saver);
}

TEST_P(WineScaleTest, TheCrosshairAndTheReadoutFollowThePointer) {
    auto saver = StartSaver();
    ASSERT_TRUE(AwaitReadySaver(*saver));
    for (size_t i = 0; i < std::size(Moves); ++i) {
        const Point move = Moves[i];
        X().MovePointer(move.X, move.Y);
        EXPECT_TRUE(WaitUntil([&] { return CrossAt(X(), move); }, DrawDeadlineMs))
            << "no crosshair at " << move.X << "," << move.Y;
        ExpectShown(StatusLine, Linux().Readouts[i], "readout " + std::to_string(i + 1));
    }
    // The second move took the first lines away.
    EXPECT_EQ(X().GetPixel(X().Root(), Moves[0].X, 100), 0u);
    EXPECT_EQ(X().GetPixel(X().Root(), ScreenWidth - 40, Moves[0].Y), 0u);
    PressToEnd(*saver);
}

// At 150 % nothing changes and nothing is cut: the saver declares itself per-monitor DPI aware
// in its manifest, so Windows neither stretches its window nor scales the pointer's place. Wine
// 8 treats every program so; a Windows, or a later Wine, that stretches the programs that do
// not say so fails the 150 % cases when the manifest loses that setting.
INSTANTIATE_TEST_SUITE_P(DisplayScales, WineScaleTest,
                         ::testing::Values(ScaleCase{"At100Percent", 96},
                                           ScaleCase{"At150Percent", 144}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             return info.param.Name;
                         });

TEST_F(WineTest, APressOnTheStatusLineEndsNothing) {
    auto saver = StartSaver();
    ASSERT_TRUE(AwaitReadySaver(*saver));
    X().MovePointer(OnStatusLine.X, OnStatusLine.Y);
    X().ClickButton(1);
    X().ClickButton(3);
    X().TapKey(0xff1b);  // Escape
    // The saver takes what comes after the press in turn: once the readout shows a move made
    // after it, the press has been handled, and the window is still there to show it.
    X().MovePointer(Moves[0].X, Moves[0].Y);
    ExpectShown(StatusLine, Linux().Readouts[0], "readout after the press");
    EXPECT_TRUE(saver->Running()) << "ended by a press on the status line or a key";
    EXPECT_TRUE(X().FindWindow(WindowName)) << "the window went";
    PressToEnd(*saver);
}

TEST_F(WineTest, TheMessageRisesWithItsChineseTextAsOnLinux) {
    auto saver = StartSaver();
    ASSERT_TRUE(AwaitReadySaver(*saver));
    // The first line in the same pixels as on Linux: its characters drawn, not boxes.
    std::vector<uint32_t> band;
    if (!WaitUntil([&] { return (band = MessageBand(X())) == Linux().Message; }, DrawDeadlineMs,
                   20)) {
        ADD_FAILURE() << Differences(band, Linux().Message)
                      << " pixels of the message's first line differ from the Linux saver's";
        Keep("message", band, Linux().Message, MessageColumns.Width);
    }
    EXPECT_TRUE(testsupport::RisesThreePixelsEveryTwoHundredMs(
        X(), MessageColumns.X, MessageColumns.Width, MessageColumns.Height));
    PressToEnd(*saver);
}

// A picture record that cannot be read leaves no window to make: one error box comes up
// alone, drawn as on Linux, and OK on it ends the program with status 0.
TEST_F(WineTest, ABrokenPictureShowsOneErrorBoxAndOkEndsIt) {
    auto saver = Start(Env("SAVER_WINDOWS_ERRORBOX"), {"/s"}, {{"SAVER_TEST_PICTURE", "broken"}});
    const std::optional<testsupport::XWindowInfo> box = AwaitBox(X());
    ASSERT_TRUE(box) << "no error box; see " << LogPath();
    EXPECT_EQ(X().FindWindows(WindowName).size(), 1u) << "a window besides the box";
    EXPECT_EQ(box->Width, Linux().BoxWidth);
    EXPECT_EQ(box->Height, Linux().BoxHeight);
    const std::vector<uint32_t> shown = BoxPixels(X(), *box);
    if (shown != Linux().Box) {
        ADD_FAILURE() << Differences(shown, Linux().Box) << " pixels of the box differ";
        Keep("box", shown, Linux().Box, box->Width);
    }
    PressOk(X(), *box);
    const std::optional<ExitStatus> status = saver->Wait(ExitDeadlineMs);
    ASSERT_TRUE(status) << "OK did not end the program";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

}  // namespace
