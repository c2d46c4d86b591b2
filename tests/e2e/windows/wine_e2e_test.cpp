// The Windows saver (TavroSave01.scr) under Wine on a private Xvfb with a window manager,
// against the Linux saver on the same kind of screen. Both draw with the same FreeType strikes
// and libjpeg, so what the .scr shows is compared pixel for pixel with what the Linux build
// shows: the pictures, the status line and its readout as the pointer moves, the crosshair,
// the rising message with its Chinese text, and the error box of a picture that cannot be
// read. It is held to what the X11 tests hold the Linux saver to as well: the frames cycle in
// their order at about three seconds a step, the message rises 3 pixels every 200 ms and, on a
// low screen, comes back from the bottom edge once it has left the top, the readout is as
// designed, and the error box is laid out as designed with the program's name in its caption
// as the font file draws it. Started each way Windows starts a screen saver, it covers the
// screen, a press on the status line ends nothing, and a press elsewhere ends it with status
// 0. At a display scale of 150 % it shows the same pixels: the window covers the screen in its
// real pixels and the readout counts them. With a second monitor it draws the same on the primary
// one, the other is black from the saver's first pictures on, and a press there ends it with status
// 0. In a stand-in for the screen-saver settings (preview_host.exe) it draws the preview into the
// dialog's little screen as the Linux build draws a screen of that size in memory, with no
// window of its own, follows a resize, ignores presses and ends with the dialog; Settings gets
// the system's box saying there are none.
// scripts/windows_test.sh builds what it needs and sets:
//   SAVER_WINDOWS_SCR       the .scr      SAVER_WINDOWS_ERRORBOX   its broken-picture build
//   SAVER_LINUX_SAVER       the Linux executable, SAVER_LINUX_ERRORBOX its broken-picture build
//   SAVER_WINDOWS_SYSTEM_DPI  a Windows program that prints the system's DPI
//   SAVER_WINDOWS_PREVIEW_HOST  the screen-saver settings' stand-in (PreviewHost.cpp)
//   WINEPREFIX              a prefix made by scripts/wine_prefix.sh, whose fontconfig file
//                           every Wine run here is given, so Wine sees no font of this
//                           machine but DejaVu, as on a Windows without extra fonts
//   SAVER_WINE_LOGS         a folder for Wine's output and pictures of failures
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "ExpectedPixels.h"
#include "Heads.h"
#include "MessagePace.h"
#include "PictureCycle.h"
#include "ReferenceText.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Subprocess.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::ExitStatus;
using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;
using testsupport::XClient;
using windowstest::Head;
using Clock = std::chrono::steady_clock;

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
// The three picture frames of the form, and the status line at the bottom of the screen.
const Area Areas[] = {
    {"Image1", 0, 32, 257, 217},
    {"Image2", 256, 200, 257, 217},
    {"Image3", 0, 368, 257, 217},
    {"StatusLine", e2e::StatusLineOn(ScreenWidth, ScreenHeight).X,
     e2e::StatusLineOn(ScreenWidth, ScreenHeight).Y, e2e::StatusLineWidth, e2e::StatusLineHeight},
};
const Area& StatusLine = Areas[3];
// All three frames at once.
constexpr Area Frames = {"frames", 0, 32, 513, 553};
// The columns the message rises through, from its left edge to short of Rest's vertical
// line, and the rows above the status line.
constexpr Area MessageColumns = {"Message", 550, 0, 440, ScreenHeight - 25};
// How many rows of the message, from its topmost lime pixel, are compared: its first line.
constexpr int MessageBandRows = 13;
// Where the message's pace is read: from left of its column, where lime would be a message
// drawn out of place, to short of Rest's vertical line.
constexpr Area PaceColumns = {"pace", 520, 0, 470, ScreenHeight - 25};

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

// The screen every test but those of several monitors has: one monitor.
constexpr Head PrimaryHead = {0, 0, ScreenWidth, ScreenHeight};
// A second monitor, right of the primary one and of another size, so that the rows below
// the primary one lie on no monitor.
constexpr Head SecondHead = {ScreenWidth, 0, 1024, 768};

class Screen {
public:
    // The monitors are in place before the window manager starts, which reads them once.
    explicit Screen(const std::vector<Head>& heads = {PrimaryHead})
        : server_(ScreenAround(heads)), x_(server_.Display()) {
        if (heads.size() > 1)
            SetHeads(x_, heads);
        manager_ = std::make_unique<testsupport::WindowManager>(server_.Display());
        x_.MovePointer(ScreenWidth / 2, ScreenHeight / 2);
    }
    XClient& X() { return x_; }
    const std::string& Display() const { return server_.Display(); }

private:
    testsupport::Xvfb server_;
    XClient x_;
    std::unique_ptr<testsupport::WindowManager> manager_;
};

// Whether the three pictures are on the screen: a tenth of each frame's pixels at least are
// neither black nor the desktop's color, which shows where the window has drawn nothing yet.
bool PicturesShown(XClient& x, uint32_t desktop = 0) {
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint32_t> pixels = Grab(x, Areas[i]);
        const auto drawn = std::count_if(pixels.begin(), pixels.end(), [&](uint32_t pixel) {
            return (pixel & 0xFFFFFF) != 0 && pixel != desktop;
        });
        if (static_cast<size_t>(drawn) * 10 < pixels.size())
            return false;
    }
    return true;
}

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
    const bool lit = WaitUntil([&] { return PicturesShown(x); }, DrawDeadlineMs, 50);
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

// Lime left of the message's column, where the message never is.
size_t LimeBesideTheMessage(XClient& x) {
    const std::vector<uint32_t> left =
        x.GetImage(x.Root(), PaceColumns.X, 0, MessageColumns.X - PaceColumns.X, PaceColumns.Height)
            .Pixels;
    return static_cast<size_t>(std::count(left.begin(), left.end(), Lime));
}

// Which frames show their pictures: a tenth of each frame's own area at least is lit, from
// one look at all three. The pointer at Rest draws no line across them.
std::array<bool, 3> FramesShowing(XClient& x) {
    constexpr int Left = 10, Top = 40;
    const testsupport::XPixels pixels = x.GetImage(x.Root(), Left, Top, 490, 540);
    std::array<bool, 3> showing{};
    for (size_t i = 0; i < showing.size(); ++i) {
        const e2e::Area& own = e2e::FrameAreas[i];
        size_t lit = 0;
        for (int py = own.Y; py < own.Y + own.Height; ++py)
            for (int px = own.X; px < own.X + own.Width; ++px)
                lit += (pixels.At(px - Left, py - Top) & 0xFFFFFF) != 0;
        showing[i] = lit * 10 > static_cast<size_t>(own.Width) * own.Height;
    }
    return showing;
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

// The error box's caption bar inside its one-pixel frame, 19 rows of navy, with the program's
// name in white in the window font, its line's top left corner 6 pixels in from the box's edge
// and 4 down from its top (a line of 13 rows centred on the 20 of the bar, and one lower):
// drawn by FreeType from the font file, not by the class library's glyph table.
std::vector<uint32_t> DesignedCaptionBar(int boxWidth) {
    using namespace testsupport::error_box;
    static const testsupport::ReferenceFont font(SAVER_FONT_FILE, SAVER_FONT_FAMILY, -11);
    constexpr int BarHeight = 20, Frame = 1;
    constexpr int CaptionLeft = 6, CaptionTop = (BarHeight - LineHeight) / 2 + 1;
    testsupport::TextImage bar(boxWidth - 2 * Frame, BarHeight - Frame, Navy);
    font.Draw(bar, CaptionLeft - Frame, CaptionTop - Frame, U"TavroSaver01", White);
    return bar.Pixels;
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
        SaverProcess saver(SaverProcess::OnDisplay(Env("SAVER_LINUX_SAVER"), screen.Display()));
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
        SaverProcess::Options options =
            SaverProcess::OnDisplay(Env("SAVER_LINUX_ERRORBOX"), screen.Display());
        options.SetEnv["SAVER_TEST_PICTURE"] = "broken";
        SaverProcess saver(options);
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
    WineTest() = default;
    explicit WineTest(const std::vector<Head>& heads) : screen_(heads) {}

    void SetUp() override {
        ASSERT_TRUE(std::ifstream(PrefixFontConfig()).good())
            << "no " << PrefixFontConfig() << ": make the prefix with scripts/wine_prefix.sh";
        ASSERT_TRUE(Linux().Failure.empty())
            << "no look of the Linux saver to compare with: " << Linux().Failure;
    }

    static const LinuxLooks& Linux() { return LinuxLooks::Get(); }

    std::unique_ptr<Subprocess> Start(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::map<std::string, std::string>& environment = {},
                                      const std::string& outputPath = "") {
        Subprocess::Options options = WineOptions(program, arguments, environment, "");
        options.StdoutPath = outputPath;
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

    // Ends the prefix's Wine session, whichever of its programs still run.
    ::testing::AssertionResult EndWineSession() {
        Subprocess::Options options;
        options.Argv = {"wineserver", "-k"};
        Subprocess server(options);
        // It fails when the session has ended by itself meanwhile: either way it is over.
        if (!server.Wait(StartDeadlineMs))
            return ::testing::AssertionFailure() << server.Describe() << " did not end";
        return ::testing::AssertionSuccess();
    }

    // Sets a value in the prefix's registry for this test alone: TearDown takes it away.
    ::testing::AssertionResult SetRegistryValue(const std::string& key, const std::string& name,
                                                const std::string& type, const std::string& data) {
        ::testing::AssertionResult set =
            Run("reg", {"add", key, "/v", name, "/t", type, "/d", data, "/f"});
        if (set)
            registryValues_.emplace_back(key, name);
        return set;
    }

    void TearDown() override {
        if (registryValues_.empty())
            return;
        for (const auto& [key, name] : registryValues_) {
            EXPECT_TRUE(Run("reg", {"delete", key, "/v", name, "/f"}));
        }
        // The session reg ran in read the values when it started, and would outlive this
        // test's screen into the next test.
        EXPECT_TRUE(EndWineSession());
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
    // `shownAt`, if given, gets the moment the pictures were first seen.
    ::testing::AssertionResult AwaitReadySaver(Subprocess& saver,
                                               Clock::time_point* shownAt = nullptr) {
        ::testing::AssertionResult shown = AwaitSaver(X(), saver);
        if (!shown)
            return shown << "; see " << LogPath();
        if (shownAt)
            *shownAt = Clock::now();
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

    // Waits until what is shown of an area is `expected`, the Linux saver's pixels unless
    // `whose` names others; if it never is, says how much differs and keeps both pictures in
    // the log folder.
    void ExpectShown(const Area& area, const std::vector<uint32_t>& expected,
                     const std::string& what, const std::string& whose = "the Linux saver's") {
        if (WaitUntil([&] { return Grab(X(), area) == expected; }, DrawDeadlineMs, 20))
            return;
        const std::vector<uint32_t> shown = Grab(X(), area);
        ADD_FAILURE() << Differences(shown, expected) << " pixels of " << what << " differ from "
                      << whose;
        Keep(what, shown, expected, area.Width);
        KeepScreen(what);
    }

    // The whole screen as it is now, beside the pictures of a failure.
    void KeepScreen(const std::string& what) {
        if (Logs().empty())
            return;
        std::string name = TestName() + "-" + what + "-screen";
        std::replace(name.begin(), name.end(), ' ', '-');
        SavePicture(Logs() + "/" + name + ".ppm", X().GetScreen().Pixels, X().ScreenWidth());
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
    void PressToEnd(Subprocess& saver, Point at = Press) {
        X().MovePointer(at.X, at.Y);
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
    std::vector<std::pair<std::string, std::string>> registryValues_;  // key, name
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
    ::testing::Values(LaunchCase{"FullScreen", {"/s"}}, LaunchCase{"FullScreenUpperCase", {"/S"}},
                      LaunchCase{"UnknownSwitch", {"/x", "12"}}, LaunchCase{"NoArguments", {}}),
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

// The saver at a display scale: the prefix's LogPixels is set for the case.
class WineScaleTest : public WineTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SetRegistryValue(DesktopKey, "LogPixels", "REG_DWORD",
                                     std::to_string(GetParam().LogPixels)));
        // Wine has taken it: a Windows program started now sees it as the system's DPI.
        const std::string output = ::testing::TempDir() + "system_dpi.txt";
        ASSERT_TRUE(Run(Env("SAVER_WINDOWS_SYSTEM_DPI"), {}, output));
        int dpi = 0;
        std::ifstream(output) >> dpi;
        ASSERT_EQ(dpi, GetParam().LogPixels) << "the system's DPI after setting LogPixels";
    }

private:
    static constexpr const char* DesktopKey = "HKCU\\Control Panel\\Desktop";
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

// One run of the saver held to what the X11 tests hold the Linux one to, in turn: the frames
// cycle in their order at about three seconds a step, the message's first line is drawn as on
// Linux and rises at its pace, and a press on the status line, with the other button and a
// key, ends nothing.
TEST_F(WineTest, TheFramesCycleTheMessageKeepsItsPaceAndThePanelTakesNoPress) {
    auto saver = StartSaver();
    Clock::time_point shown;
    ASSERT_TRUE(AwaitReadySaver(*saver, &shown));

    const std::vector<testsupport::CycleChange> changes = testsupport::WatchTheCycle(
        [&] { return std::optional<std::array<bool, 3>>(FramesShowing(X())); }, shown);
    testsupport::ExpectTheCycleInOrderAndOnTime(changes);

    // The first line in the same pixels as on Linux: its characters drawn, not boxes.
    std::vector<uint32_t> band;
    if (!WaitUntil([&] { return (band = MessageBand(X())) == Linux().Message; }, DrawDeadlineMs,
                   20)) {
        ADD_FAILURE() << Differences(band, Linux().Message)
                      << " pixels of the message's first line differ from the Linux saver's";
        Keep("message", band, Linux().Message, MessageColumns.Width);
    }
    EXPECT_EQ(LimeBesideTheMessage(X()), 0u) << "lime left of the message's column";
    EXPECT_TRUE(testsupport::RisesThreePixelsEveryTwoHundredMs(
        X(), PaceColumns.X, PaceColumns.Width, PaceColumns.Height));
    EXPECT_EQ(LimeBesideTheMessage(X()), 0u) << "lime left of the message's column";

    X().MovePointer(OnStatusLine.X, OnStatusLine.Y);
    X().ClickButton(1);
    X().ClickButton(3);
    X().TapKey(0xff1b);  // Escape
    // The saver takes what comes after the press in turn: once the readout shows a move made
    // after it, the press has been handled, and the window is still there to show it.
    X().MovePointer(Moves[0].X, Moves[0].Y);
    ExpectShown(StatusLine, e2e::DesignedReadout({Moves[0].X, Moves[0].Y}, ScreenHeight),
                "readout after the press", "the designed readout");
    EXPECT_TRUE(saver->Running()) << "ended by a press on the status line or a key";
    EXPECT_TRUE(X().FindWindow(WindowName)) << "the window went";
    PressToEnd(*saver);
}

// A screen so low that the message's cycle is short, under half a minute, and so narrow that
// the status line lies left of the message's column: there the message shows down to the
// bottom edge.
constexpr Head LowHead = {0, 0, 640, 120};

// Wine keeps the screen's size it found as a session started for the whole session: a saver
// started into the session of a larger screen's test lays itself out for that screen. This
// test's saver starts a session of its own, and the next test's saver another.
class WineLowScreenTest : public WineTest {
protected:
    WineLowScreenTest() : WineTest({LowHead}) {}

    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(EndWineSession());
    }
    void TearDown() override {
        EXPECT_TRUE(EndWineSession());
        WineTest::TearDown();
    }
};

// Once the message has left the top it starts again from the bottom edge: the first rows seen
// of it again are its first line's top rows just above that edge, and it rises from there at
// its pace.
TEST_F(WineLowScreenTest, TheMessageLeavesTheTopAndComesBackFromTheBottomEdge) {
    constexpr Area Column = {"column", MessageColumns.X, 0, LowHead.Width - MessageColumns.X,
                             LowHead.Height};
    auto saver = StartSaver();
    std::optional<testsupport::XWindowInfo> window;
    ASSERT_TRUE(WaitUntil(
        [&] {
            window = X().FindWindow(WindowName);
            return (window && window->Width == LowHead.Width && window->Height == LowHead.Height) ||
                   !saver->Running();
        },
        StartDeadlineMs, 50))
        << "no window covering the screen; see " << LogPath();
    ASSERT_TRUE(saver->Running()) << "the saver ended before it was shown; see " << LogPath();
    // Focused before any press, as AwaitReadySaver says why.
    ASSERT_TRUE(WaitUntil([&] { return X().FocusedWindow() == window->Id; }, DrawDeadlineMs))
        << "the saver's window never got the focus";
    // The crosshair's lines clear of the column but for one row in its middle.
    constexpr Point Aside = {300, LowHead.Height / 2};
    X().MovePointer(Aside.X, Aside.Y);
    auto top = [&] { return testsupport::MessageTop(X(), Column.X, Column.Width, Column.Height); };
    ASSERT_TRUE(WaitUntil([&] { return top() >= 0; }, DrawDeadlineMs, 20))
        << "the message never came up";
    int back = -1;
    ASSERT_TRUE(testsupport::LeavesTheTopAndComesBack(top, back));
    RecordProperty("BackAtRow", back);
    // Its first move after the wrap puts its top 3 rows above the bottom edge; a look that
    // comes up to five ticks late sees it up to 15 rows higher.
    EXPECT_GE(back, LowHead.Height - 3 - 15) << "the message came back above the bottom edge";
    EXPECT_LT(back, LowHead.Height);
    EXPECT_TRUE(
        testsupport::RisesThreePixelsEveryTwoHundredMs(X(), Column.X, Column.Width, Column.Height));
    PressToEnd(*saver, Aside);
}

// Two monitors, the primary one as the other tests' screen. Wine is told to read them through
// Xinerama: through RandR it would see the screen's one output, a single monitor.
class WineTwoMonitorsTest : public WineTest {
protected:
    WineTwoMonitorsTest() : WineTest({PrimaryHead, SecondHead}) {}

    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            SetRegistryValue("HKCU\\Software\\Wine\\X11 Driver", "UseXRandR", "REG_SZ", "N"));
        // Wine reads it as a session starts: the saver starts the next one.
        ASSERT_TRUE(EndWineSession());
    }
};

bool AllOf(const std::vector<uint32_t>& pixels, uint32_t color) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(),
                                          [&](uint32_t pixel) { return pixel == color; });
}

TEST_F(WineTwoMonitorsTest, TheOtherMonitorIsBlackWhileTheSaverRunsAndAPressOnItEndsIt) {
    constexpr uint32_t Red = 0xFF0000;
    constexpr Area Other = {"other monitor", SecondHead.X, SecondHead.Y, SecondHead.Width,
                            SecondHead.Height};
    // Below the primary monitor: on no monitor, so nothing of the saver's.
    constexpr Area Beside = {"beside the monitors", 0, ScreenHeight, ScreenWidth,
                             SecondHead.Height - ScreenHeight};
    constexpr Point OnOther = {SecondHead.X + SecondHead.Width / 2,
                               SecondHead.Y + SecondHead.Height / 2};
    X().PaintDesktop(Red);
    auto saver = StartSaver();
    // The first look that finds the saver's pictures finds the other monitor dark already.
    ASSERT_TRUE(WaitUntil([&] { return PicturesShown(X(), Red) || !saver->Running(); },
                          StartDeadlineMs, 10))
        << "the saver's pictures did not appear; see " << LogPath();
    ASSERT_TRUE(saver->Running()) << "the saver ended before it was shown; see " << LogPath();
    std::vector<uint32_t> other = Grab(X(), Other);
    if (!AllOf(other, 0)) {
        ADD_FAILURE() << Lit(other) << " pixels of the other monitor are not black as the saver's "
                      << "pictures appear";
        KeepScreen("other monitor at the start");
    }
    // The primary monitor shows the saver as the Linux one shows it on a screen of its own.
    ASSERT_TRUE(AwaitReadySaver(*saver));
    ASSERT_TRUE(AwaitSecondHidden(X())) << "the second picture was never hidden";
    ExpectShown(Frames, Linux().SecondHidden, "frames");
    other = Grab(X(), Other);
    if (!AllOf(other, 0)) {
        ADD_FAILURE() << Lit(other) << " pixels of the other monitor are not black";
        KeepScreen("other monitor");
    }
    EXPECT_TRUE(AllOf(Grab(X(), Beside), Red)) << "the saver drew beside the monitors";
    // A move over the other monitor ends nothing: the readout of a later move shows it.
    X().MovePointer(OnOther.X, OnOther.Y);
    X().MovePointer(Moves[0].X, Moves[0].Y);
    ExpectShown(StatusLine, Linux().Readouts[0], "readout after a move over the other monitor");
    EXPECT_TRUE(saver->Running()) << "ended by a move over the other monitor";
    PressToEnd(*saver, OnOther);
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
    // Held, as on X11, to the box as designed, and its caption to the program's name as the
    // font file draws it.
    EXPECT_TRUE(testsupport::LooksLikeTheDesignedErrorBox(shown, box->Width));
    const std::vector<uint32_t> bar = DesignedCaptionBar(box->Width);
    const std::vector<uint32_t> caption =
        shown.size() == static_cast<size_t>(box->Width) * box->Height && box->Height >= 20
            ? e2e::Crop(shown, box->Width, {1, 1, box->Width - 2, 19})
            : std::vector<uint32_t>{};
    if (caption != bar) {
        ADD_FAILURE() << Differences(caption, bar) << " pixels of the caption bar differ from \""
                      << WindowName << "\" in white on navy";
        Keep("caption", caption, bar, box->Width - 2);
    }
    PressOk(X(), *box);
    const std::optional<ExitStatus> status = saver->Wait(ExitDeadlineMs);
    ASSERT_TRUE(status) << "OK did not end the program";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

// Every button's press on the window ends the saver with status 0, and the wheel's turns,
// either way and sideways, end nothing: X's buttons 4 to 7, which Wine gives as
// WM_MOUSEWHEEL and WM_MOUSEHWHEEL; 8 and 9 are the side buttons (WM_XBUTTONDOWN).
struct ButtonCase {
    const char* Name;
    unsigned Button;
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
    *out << c.Name;
}

class WineButtonTest : public WineTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(WineButtonTest, AWheelTurnEndsNothingAndThePressEndsTheSaverWithStatusZero) {
    auto saver = StartSaver();
    ASSERT_TRUE(AwaitReadySaver(*saver));
    X().MovePointer(Press.X, Press.Y);
    for (unsigned wheel : {4u, 5u, 6u, 7u})
        X().ClickButton(wheel);
    // Taken in turn: a readout of a move made after the turns shows they have been handled.
    X().MovePointer(Moves[0].X, Moves[0].Y);
    ExpectShown(StatusLine, Linux().Readouts[0], "readout after the wheel");
    ASSERT_TRUE(saver->Running()) << "ended by a turn of the wheel";
    X().MovePointer(Press.X, Press.Y);
    X().ClickButton(GetParam().Button);
    const std::optional<ExitStatus> status = saver->Wait(ExitDeadlineMs);
    ASSERT_TRUE(status) << "the saver did not end after a press of button " << GetParam().Button;
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(Buttons, WineButtonTest,
                         ::testing::Values(ButtonCase{"Right", 3}, ButtonCase{"Middle", 2},
                                           ButtonCase{"SideBack", 8}, ButtonCase{"SideForward", 9}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             return info.param.Name;
                         });

// The settings' stand-in, preview_host.exe, with the .scr started in it as the dialog starts a
// saver, read through what it prints and through the X server.
class PreviewHost {
public:
    // The host's own margin around its little screen (PreviewHost.cpp).
    static constexpr int Margin = 16;

    explicit PreviewHost(std::unique_ptr<Subprocess> process, std::string output)
        : process_(std::move(process)), output_(std::move(output)) {}

    Subprocess& Process() { return *process_; }

    std::vector<std::string> Lines() const {
        std::ifstream in(output_);
        std::vector<std::string> lines;
        // Lines of a Windows program's console end in CR LF.
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // The first line from the `from`-th on that starts with `start`, once it has come.
    std::optional<std::string> AwaitLine(const std::string& start, size_t from = 0,
                                         int deadlineMs = StartDeadlineMs) {
        std::optional<std::string> found;
        WaitUntil(
            [&] {
                const std::vector<std::string> lines = Lines();
                for (size_t i = from; i < lines.size() && !found; ++i)
                    if (lines[i].rfind(start, 0) == 0)
                        found = lines[i];
                return found.has_value() || !process_->Running();
            },
            deadlineMs, 20);
        return found;
    }

    // Where the little screen lies on the screen, as the host last said.
    Area Screen() const {
        Area area{"preview", 0, 0, 0, 0};
        for (const std::string& line : Lines()) {
            std::istringstream in(line);
            std::string word;
            if (in >> word && word == "screen")
                in >> area.X >> area.Y >> area.Width >> area.Height;
        }
        return area;
    }

    // What the program has made, as the host sees it: its "report" lines. The host is asked
    // by the window manager's close (the host's window goes then), or in "settings" mode by
    // a resize, which reaches a host whose window a box disables.
    std::vector<std::string> Report(XClient& x, bool byResize = false) {
        const size_t before = Lines().size();
        const std::optional<testsupport::XWindowInfo> window = x.FindWindow("Preview host");
        if (!window)
            return {};
        if (byResize)
            x.MoveResizeWindow(window->Id, window->X, window->Y, window->Width + 1 + resizes_++,
                               window->Height);
        else
            x.SendDeleteWindow(window->Id);
        if (!AwaitLine("report top-levels=", before))
            return {};
        std::vector<std::string> report;
        const std::vector<std::string> lines = Lines();
        for (size_t i = before; i < lines.size(); ++i)
            if (lines[i].rfind("report ", 0) == 0)
                report.push_back(lines[i]);
        return report;
    }

private:
    std::unique_ptr<Subprocess> process_;
    std::string output_;
    int resizes_ = 0;
};

// The value of `key=` in a report line: up to the next space, or the rest of the line for the
// last key, "text".
std::string ReportValue(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return "(none)";
    const size_t begin = at + key.size() + 2;
    const size_t end = key == "text" ? std::string::npos : line.find(' ', begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A path of this machine as Windows programs under Wine name it.
std::string WindowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// What the Linux build shows on a screen of that size, in memory, at its start: what a
// preview of that size must show.
const std::vector<uint32_t>& InMemory(int width, int height) {
    static std::map<std::pair<int, int>, std::vector<uint32_t>> screens;
    auto& screen = screens[{width, height}];
    if (screen.empty())
        screen = e2e::HeadlessScreens(width, height, {}).at(0);
    return screen;
}

class WineSettingsDialogTest : public WineTest {
protected:
    std::unique_ptr<PreviewHost> StartHost(const std::string& mode, int width, int height,
                                           const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {mode, std::to_string(width), std::to_string(height),
                                        WindowsPath(Env("SAVER_WINDOWS_SCR"))};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::string output = ::testing::TempDir() + "preview_host.txt";
        std::remove(output.c_str());
        auto process = Start(Env("SAVER_WINDOWS_PREVIEW_HOST"), all, {}, output);
        return std::make_unique<PreviewHost>(std::move(process), output);
    }

    // The host's exit code, which is the program's.
    std::optional<ExitStatus> HostEnd(PreviewHost& host) {
        return host.Process().Wait(ExitDeadlineMs + 20000);
    }

    // The host's report line of the box the saver puts up, once it has come: the saver's one
    // top-level window, the system's message box. Empty, with a failure, when it is not so.
    std::string SaversBox(PreviewHost& host) {
        if (!X().WaitForWindow(WindowName, StartDeadlineMs)) {
            ADD_FAILURE() << "no box; see " << LogPath();
            return "";
        }
        const std::vector<std::string> report = host.Report(X(), true);
        if (report.size() != 2 || ReportValue(report[0], "class") != "#32770") {
            ADD_FAILURE() << "not the system's box alone: " << ::testing::PrintToString(report);
            return "";
        }
        return report[0];
    }

    // Presses OK on that box; the host's line on the saver's end, or empty if none came.
    std::string OkOnTheBox(PreviewHost& host, const std::string& box) {
        int x = 0, y = 0;
        if (std::sscanf(ReportValue(box, "ok").c_str(), "%d,%d", &x, &y) != 2)
            return "no OK button";
        X().ClickAt(x, y);
        return host.AwaitLine("ended ", 0, ExitDeadlineMs).value_or("");
    }

    // Whether `area` of the screen shows `expected`, waiting for it; keeps both when not.
    ::testing::AssertionResult PreviewShows(const Area& area, const std::vector<uint32_t>& expected,
                                            const std::string& what) {
        const ::testing::AssertionResult shown =
            e2e::Shows(X(), {area.X, area.Y, area.Width, area.Height}, expected, DrawDeadlineMs);
        if (!shown) {
            Keep(what, Grab(X(), area), expected, area.Width);
            KeepScreen(what);
        }
        return shown;
    }
};

struct PreviewCase {
    const char* Name;
    int Width, Height;
    std::vector<std::string> Arguments;  // {child}: the little screen's window
};

void PrintTo(const PreviewCase& c, std::ostream* out) {
    *out << c.Name;
}

class WinePreviewTest : public WineSettingsDialogTest,
                        public ::testing::WithParamInterface<PreviewCase> {};

// The whole life of a preview in the dialog: drawn as in memory at the little screen's size,
// by a child window and no top-level one, without the foreground; a press there goes to the
// dialog; a resize of the dialog is followed; and when the dialog's window goes the saver
// ends with status 0.
TEST_P(WinePreviewTest, DrawsAsInMemoryFollowsTheDialogAndEndsWithIt) {
    const PreviewCase& c = GetParam();
    auto host = StartHost("preview", c.Width, c.Height, c.Arguments);
    ASSERT_TRUE(host->AwaitLine("screen")) << "the host did not come up; see " << LogPath();
    const Area screen = host->Screen();
    ASSERT_EQ(screen.Width, c.Width);
    ASSERT_EQ(screen.Height, c.Height);
    EXPECT_TRUE(PreviewShows(screen, InMemory(c.Width, c.Height), "preview"));
    EXPECT_FALSE(X().FindWindow(WindowName)) << "the saver showed a window of its own";

    // A press in the little screen is the dialog's.
    const size_t before = host->Lines().size();
    X().ClickAt(screen.X + screen.Width / 2, screen.Y + screen.Height / 2);
    EXPECT_TRUE(host->AwaitLine("pressed", before)) << "the press did not reach the dialog";

    // A larger dialog: the preview is laid out anew for its larger little screen. The
    // crosshair's lines at the corner are drawn afresh by inverting, and may stand either
    // way after a resize; the rest is as a saver started at that size shows it.
    const int width = c.Width + 48, height = c.Height + 36;
    const std::optional<testsupport::XWindowInfo> window = X().FindWindow("Preview host");
    ASSERT_TRUE(window) << "no window of the host's on the X server";
    X().MoveResizeWindow(window->Id, window->X, window->Y, width + 2 * PreviewHost::Margin,
                         height + 2 * PreviewHost::Margin);
    ASSERT_TRUE(
        WaitUntil([&] { return host->Screen().Width == width && host->Screen().Height == height; },
                  DrawDeadlineMs))
        << "the host's little screen did not grow";
    const Area grown = host->Screen();
    const Area inner = {"resized preview", grown.X + 1, grown.Y + 1, width - 1, height - 1};
    EXPECT_TRUE(PreviewShows(
        inner, e2e::Crop(InMemory(width, height), width, {1, 1, width - 1, height - 1}),
        "resized preview"));
    EXPECT_FALSE(host->AwaitLine("ended ", 0, 0)) << "the saver ended meanwhile";

    const std::vector<std::string> report = host->Report(X());
    ASSERT_FALSE(report.empty()) << "the host did not report; see " << LogPath();
    EXPECT_EQ(report.back(), "report top-levels=0 children=1 foreground=other")
        << "the saver should have one window, in the little screen, and not the foreground";
    const std::optional<std::string> ended = host->AwaitLine("ended ", 0, ExitDeadlineMs + 20000);
    ASSERT_TRUE(ended) << "no end of the saver after the dialog's window went";
    // How long after the window went the saver ended, for the record.
    std::istringstream in(*ended);
    std::string word, code, after;
    in >> word >> code >> after;
    RecordProperty("EndedAfterTheHostMs", after);
    EXPECT_EQ(code, "0") << *ended;
    const std::optional<ExitStatus> status = HostEnd(*host);
    ASSERT_TRUE(status) << "the host did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(
    InTheDialog, WinePreviewTest,
    ::testing::Values(PreviewCase{"LittleScreenApart", 152, 112, {"/p", "{child}"}},
                      PreviewCase{"LargerWithColon", 320, 240, {"/p:{child}"}}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return info.param.Name; });

// A dialog whose process ends without closing its window (it crashed, or was ended) leaves
// the saver nothing to draw into, and nothing tells it so but the window's absence: it ends
// with status 0 all the same.
TEST_F(WineSettingsDialogTest, APreviewEndsWithZeroWhenTheDialogVanishes) {
    auto host = StartHost("vanish", 152, 112, {"/p", "{child}"});
    ASSERT_TRUE(host->AwaitLine("screen")) << "the host did not come up; see " << LogPath();
    EXPECT_TRUE(PreviewShows(host->Screen(), InMemory(152, 112), "preview"));
    ASSERT_FALSE(host->Report(X()).empty()) << "the host did not report; see " << LogPath();
    const std::optional<std::string> ended = host->AwaitLine("ended ", 0, ExitDeadlineMs + 20000);
    ASSERT_TRUE(ended) << "no end of the saver after the dialog vanished";
    // "ended CODE MS": how long after the dialog vanished, for the record.
    RecordProperty("Ended", *ended);
    EXPECT_EQ(ended->rfind("ended 0 ", 0), 0u) << *ended;
}

// A window that is no more: the error box names it, alone, and OK ends the saver with
// status 1.
TEST_F(WineSettingsDialogTest, APreviewOfAWindowThatIsGoneShowsTheErrorBoxAndEndsWithOne) {
    auto host = StartHost("settings", 152, 112, {"/p", "{gone}"});
    const std::string box = SaversBox(*host);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(ReportValue(box, "caption"), WindowName);
    const std::string text = ReportValue(box, "text");
    EXPECT_EQ(text.rfind("there is no window ", 0), 0u) << text;
    EXPECT_NE(text.find(" to draw the preview into"), std::string::npos) << text;
    EXPECT_EQ(OkOnTheBox(*host, box), "ended 1 -1");
}

struct SettingsCase {
    const char* Name;
    std::vector<std::string> Arguments;  // {host}: the dialog's window
    const char* Owned;                   // whether the box belongs to the dialog
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.Name;
}

class WineSettingsTest : public WineSettingsDialogTest,
                         public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(WineSettingsTest, ShowsTheBoxWithTheDescriptionAndOkEndsWithZero) {
    auto host = StartHost("settings", 152, 112, GetParam().Arguments);
    const std::string box = SaversBox(*host);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(ReportValue(box, "owned"), GetParam().Owned);
    EXPECT_EQ(ReportValue(box, "caption"), WindowName);
    EXPECT_EQ(ReportValue(box, "text"),
              "~ It's Orbelle Saver By Tavro Message Co.,Ltd ~\\nThis screen saver has no "
              "settings.");
    EXPECT_EQ(OkOnTheBox(*host, box), "ended 0 -1");
}

INSTANTIATE_TEST_SUITE_P(SettingsButton, WineSettingsTest,
                         ::testing::Values(SettingsCase{"OwnedByTheDialog", {"/c:{host}"}, "yes"},
                                           SettingsCase{"WithoutWindow", {"/c"}, "no"}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             return info.param.Name;
                         });

}  // namespace
