// The Windows saver (TavroSave01.scr) under Wine on a private Xvfb with a window manager,
// against the Linux saver on the same screen: started each way Windows starts a screen saver,
// it covers the screen, shows the three pictures and the status line with the same pixels as
// the Linux build (the same FreeType strikes and libjpeg), and a mouse press ends it with
// status 0. scripts/windows_test.sh builds what it needs and sets:
//   SAVER_WINDOWS_SCR  the .scr     SAVER_LINUX_SAVER  the Linux executable
//   WINEPREFIX         a prefix made by scripts/wine_prefix.sh
//   SAVER_WINE_LOGS    a folder for Wine's output and screenshots of failures
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "Subprocess.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::ExitStatus;
using testsupport::Subprocess;

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
// Wine starts its own services on the first launch in a prefix: generous, but finite.
constexpr int StartDeadlineMs = 60000;
constexpr int DrawDeadlineMs = 20000;
constexpr int ExitDeadlineMs = 20000;
constexpr const char* WindowName = "TavroSaver01";

// Where the pointer goes before the pixels are compared: its crosshair lines cross neither
// the pictures nor the status line there.
constexpr int PointerX = 1000;
constexpr int PointerY = 16;
// Where the press that ends the saver goes: outside the status line.
constexpr int PressX = 900;
constexpr int PressY = 600;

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

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<uint32_t> Grab(testsupport::XClient& x, const Area& area) {
    return x.GetImage(x.Root(), area.X, area.Y, area.Width, area.Height).Pixels;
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

// Writes pixels (0xRRGGBB) as a binary PPM, for a person to look at after a failure.
void SavePicture(const std::string& path, const std::vector<uint32_t>& pixels, const Area& area) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << area.Width << " " << area.Height << "\n255\n";
    for (uint32_t pixel : pixels) {
        const char rgb[] = {static_cast<char>(pixel >> 16 & 0xFF),
                            static_cast<char>(pixel >> 8 & 0xFF), static_cast<char>(pixel & 0xFF)};
        out.write(rgb, sizeof rgb);
    }
}

class Screen {
public:
    Screen()
        : server_(ScreenWidth, ScreenHeight), manager_(server_.Display()), x_(server_.Display()) {}
    testsupport::XClient& X() { return x_; }
    const std::string& Display() const { return server_.Display(); }

private:
    testsupport::Xvfb server_;
    testsupport::WindowManager manager_;
    testsupport::XClient x_;
};

// Waits for the saver's full-screen window and its pictures.
::testing::AssertionResult AwaitSaver(testsupport::XClient& x, Subprocess& saver) {
    std::optional<testsupport::XWindowInfo> window;
    const bool shown = testsupport::WaitUntil(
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
    const bool lit = testsupport::WaitUntil(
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

// The Linux saver's pixels of each area with the pointer at (PointerX, PointerY).
class Reference {
public:
    // Why there is no reference, when there is none.
    static std::string& Failure() {
        static std::string failure;
        return failure;
    }
    static const std::vector<std::vector<uint32_t>>& Pixels() {
        static const std::vector<std::vector<uint32_t>> pixels = Take();
        return pixels;
    }

private:
    static std::vector<std::vector<uint32_t>> Take() {
        Screen screen;
        testsupport::XClient& x = screen.X();
        x.MovePointer(ScreenWidth / 2, ScreenHeight / 2);
        Subprocess::Options options;
        options.Argv = {Env("SAVER_LINUX_SAVER")};
        options.SetEnv["DISPLAY"] = screen.Display();
        Subprocess saver(options);
        std::vector<std::vector<uint32_t>> pixels;
        const ::testing::AssertionResult shown = AwaitSaver(x, saver);
        if (!shown) {
            Failure() = shown.message();
            return pixels;
        }
        const Area& status = Areas[3];
        const std::vector<uint32_t> before = Grab(x, status);
        x.MovePointer(PointerX, PointerY);
        // One move, one new status line: the coordinates change once.
        testsupport::WaitUntil([&] { return Grab(x, status) != before; }, DrawDeadlineMs, 20);
        for (const Area& area : Areas)
            pixels.push_back(Grab(x, area));
        x.MovePointer(PressX, PressY);
        x.ClickButton(1);
        saver.Wait(ExitDeadlineMs);
        return pixels;
    }
};

struct LaunchCase {
    const char* Name;
    std::vector<std::string> Arguments;  // as Windows passes them to a screen saver
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.Name;
}

class WineSaverTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(WineSaverTest, CoversTheScreenDrawsAsOnLinuxAndEndsOnAPressWithStatusZero) {
    const std::vector<std::vector<uint32_t>>& reference = Reference::Pixels();
    ASSERT_EQ(reference.size(), std::size(Areas))
        << "the Linux saver gave no reference: " << Reference::Failure();
    // The reference status line has text in it: two colors at least, ink of some size.
    const std::vector<uint32_t>& status = reference[3];
    size_t ink = 0;
    for (uint32_t pixel : status)
        ink += pixel != status[0];
    ASSERT_GT(ink, 200u) << "the Linux status line is blank";

    Screen screen;
    testsupport::XClient& x = screen.X();
    x.MovePointer(ScreenWidth / 2, ScreenHeight / 2);
    const std::string logs = Env("SAVER_WINE_LOGS");
    Subprocess::Options options;
    options.Argv = {"wine", Env("SAVER_WINDOWS_SCR")};
    for (const std::string& argument : GetParam().Arguments)
        options.Argv.push_back(argument);
    options.SetEnv["DISPLAY"] = screen.Display();
    options.SetEnv["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    // Wine's errors only: what explains a window Windows refused to make.
    options.SetEnv["WINEDEBUG"] = "-all,err+all";
    if (!logs.empty())
        options.StderrPath = logs + "/" + GetParam().Name + ".log";
    Subprocess saver(options);

    ASSERT_TRUE(AwaitSaver(x, saver)) << "see " << options.StderrPath;
    x.MovePointer(PointerX, PointerY);
    // The pictures change as the saver runs; the status line, above everything else, shows
    // only the pointer's place, in the Chinese font: the same pixels as on Linux, not boxes.
    const Area& statusLine = Areas[3];
    const bool same =
        testsupport::WaitUntil([&] { return Grab(x, statusLine) == status; }, DrawDeadlineMs, 20);
    if (!same) {
        const std::vector<uint32_t> shown = Grab(x, statusLine);
        ADD_FAILURE() << Differences(shown, status)
                      << " pixels of the status line differ from the Linux saver's";
        if (!logs.empty()) {
            SavePicture(logs + "/" + GetParam().Name + "-status.ppm", shown, statusLine);
            SavePicture(logs + "/linux-status.ppm", status, statusLine);
        }
    }

    x.MovePointer(PressX, PressY);
    x.ClickButton(1);
    const std::optional<ExitStatus> status0 = saver.Wait(ExitDeadlineMs);
    ASSERT_TRUE(status0) << "the saver did not end after the press";
    EXPECT_TRUE(status0->Exited && status0->Code == 0) << status0->ToString();
}

INSTANTIATE_TEST_SUITE_P(
    LaunchedAsWindowsDoes, WineSaverTest,
    ::testing::Values(LaunchCase{"FullScreen", {"/s"}}, LaunchCase{"Preview", {"/p", "1234"}},
                      LaunchCase{"Settings", {"/c"}}, LaunchCase{"NoArguments", {}}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.Name; });

}  // namespace
