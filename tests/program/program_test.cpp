// The whole program on the headless port: start-up, the first paint, layout, ending by
// each way the desktop offers, and failures while the window is created.
#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "HeadlessPlatform.h"
#include "Resources.h"
#include "StandardClasses.h"
#include "Startup.h"
#include "Unit1.h"
#include "program/CreationFailure.h"
#include "program/ProgramHarness.h"

namespace {

using namespace program_harness;

// The checks run inside the callback, while the program waits for input, because the window and
// Form1 belong to the running program. Returning false ends the run, and the exit code and the
// window count are checked after it.
TEST(ProgramTest, StartsFullScreenAndPaintsTheDesignedWindow) {
    platform::HeadlessPlatform desktop(1024, 768);
    int result = RunProgramWith(desktop, [&](int) -> bool {
        EXPECT_EQ(desktop.Windows().size(), 1u);
        platform::HeadlessWindow& window = *desktop.MainWindow();
        EXPECT_TRUE(window.Shown());
        EXPECT_TRUE(window.Options().FullScreen);
        EXPECT_TRUE(window.Options().Borderless);
        EXPECT_EQ(window.Title(), "TavroSaver01");
        EXPECT_EQ(window.Icon().size(), 32u * 32u);
        EXPECT_EQ(window.Width(), 1024);

        // Panel1 at the bottom center with its designed caption in silver.
        EXPECT_EQ(Form1->Panel1->Left, 287);
        // On a 1024 by 768 screen the 449 by 25 panel gets Left (1024 - 449) / 2 = 287, with the
        // half pixel dropped, and Top 768 - 25 = 743.
        EXPECT_EQ(Form1->Panel1->Top, 743);
        EXPECT_EQ(
            Form1->Panel1->Caption(),
            "...\xAB\xF6\xA4\x55\xB7\xC6\xB9\xAB\xA5\xAA\xC1\xE4\xA7\x59\xA5\x69\xB5\xB2\xA7\xF4.."
            ".");
        TRect panel = Bounds(287, 743, 449, 25);
        int silver = CountColor(window, panel, Silver);
        EXPECT_GT(silver, 100);
        // Silver and black together must fill all 449 * 25 = 11225 pixels. A blended text edge, or
        // a crosshair or picture showing through the panel, would leave the sum short.
        EXPECT_EQ(silver + CountColor(window, panel, Black), panel.Area());
        // The paint surface covers the screen; the label waits below the bottom edge.
        EXPECT_EQ(Form1->PaintBox1->Width, 1024);
        EXPECT_EQ(Form1->PaintBox1->Height, 768);
        EXPECT_EQ(Form1->Label1->Left, 550);
        EXPECT_EQ(Form1->Label1->Top, 768);
        // The first paint draws the crosshair along the top row and the left column; the
        // crossing pixel is inverted twice. Everything else outside the panel and the
        // picture frames is black.
        EXPECT_EQ(window.ScreenPixel(0, 0), Black);
        EXPECT_EQ(window.ScreenPixel(1, 0), CrossOnBlack);
        EXPECT_EQ(window.ScreenPixel(1023, 0), CrossOnBlack);
        EXPECT_EQ(window.ScreenPixel(0, 742), CrossOnBlack);
        // The rectangles are left, top, right, bottom with the last two exclusive. They start at
        // column 1 or row 1 at the earliest to miss the crosshair, and stop at row 743 where the
        // panel begins.
        for (TRect rest :
             {TRect{1, 1, 1024, 32}, TRect{257, 1, 1024, 200}, TRect{513, 1, 1024, 743},
              TRect{1, 249, 256, 368}, TRect{257, 417, 1024, 743}, TRect{1, 585, 1024, 743}})
            EXPECT_EQ(CountColor(window, rest, Black), rest.Area());
        // What was drawn has been presented.
        int unpresented = 0;
        // Differences are counted and checked once, so a missing present gives one failure with a
        // total instead of one for each of 786432 pixels.
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                unpresented += window.ScreenPixel(x, y) != window.SurfacePixel(x, y);
        EXPECT_EQ(unpresented, 0);
        return false;
    });
    EXPECT_EQ(result, 0);
    // The count covers the whole run, so an error box that opened while the program was closing
    // would show up here too.
    EXPECT_EQ(desktop.WindowsCreated(), 1);
}

// Left is (width - 449) / 2 in integer arithmetic, and the narrow screens pin down the rounding.
// Width 446 gives -3 / 2 = -1 and 448 gives -1 / 2 = 0, where rounding down would give -2 and -1.
// Top is 600 - 25 = 575 for every width.
TEST(ProgramTest, PanelIsCenterdWithTruncationTowardZero) {
    const std::pair<int, int> cases[] = {{1024, 287}, {446, -1}, {448, 0}, {449, 0}, {1920, 735}};
    for (auto [width, left] : cases) {
        platform::HeadlessPlatform desktop(width, 600);
        RunProgramWith(desktop, [&](int) {
            EXPECT_EQ(Form1->Panel1->Left, left) << "screen width " << width;
            EXPECT_EQ(Form1->Panel1->Top, 575);
            return false;
        });
    }
}

TEST(ProgramTest, ALaterResizeLaysOutAgain) {
    platform::HeadlessPlatform desktop(1024, 768);
    // The first wait changes the screen and returns true, so the loop can handle the resize; the
    // checks belong to the next wait. The panel then sits at (800 - 449) / 2 = 175 and 600 - 25 =
    // 575.
    RunProgramWith(desktop, [&](int wait) {
        if (wait == 1) {
            desktop.SetScreenSize(800, 600);
            return true;
        }
        EXPECT_EQ(Form1->Width, 800);
        EXPECT_EQ(Form1->Panel1->Left, 175);
        EXPECT_EQ(Form1->Panel1->Top, 575);
        EXPECT_EQ(Form1->PaintBox1->Width, 800);
        EXPECT_EQ(Form1->PaintBox1->Height, 600);
        // The positions alone would pass if the panel had moved without being painted, so the
        // silver text is looked for at the new place.
        EXPECT_GT(CountColor(*desktop.MainWindow(), Bounds(175, 575, 449, 25), Silver), 100);
        return false;
    });
}

// The screen grows past what the desktop can give the window memory for. The error box says
// so while the message goes on moving behind it, with nothing drawn where the window has no
// surface; once the screen shrinks again the window paints itself whole.
TEST(ProgramTest, AGrownWindowWithoutMemoryShowsTheFailureAndPaintsOnceItFitsAgain) {
    platform::HeadlessPlatform desktop(1024, 768);
    desktop.SurfaceLimit = 1024 * 768;
    const AnsiString message = "out of memory for a window image of 8000x8000";
    int boxWaits = 0, labelTopWithBox = 0;
    std::vector<uint32_t> box;
    int boxWidth = 0;
    const int result = RunProgramWith(desktop, [&](int wait) {
        const auto windows = desktop.Windows();
        if (wait == 1) {
            desktop.SetScreenSize(8000, 8000);
            return true;
        }
        if (windows.size() == 2) {
            platform::HeadlessWindow& shown = *windows[1];
            EXPECT_TRUE(shown.Options().Dialog);
            EXPECT_FALSE(desktop.MainWindow()->HasSurface());
            // A few ticks of Timer1 under the box, and the window uncovered: all of it to be
            // painted again, on no surface.
            if (++boxWaits == 1) {
                labelTopWithBox = Form1->Label1->Top;
                box = ScreenShot(shown);
                boxWidth = shown.Width();
                platform::Event exposed{platform::EventType::Exposed};
                exposed.Target = desktop.MainWindow();
                exposed.Width = exposed.Height = 8000;
                desktop.Post(exposed);
            }
            if (boxWaits == 5)
                desktop.PostKey(platform::Keys::Return);
            return true;
        }
        platform::HeadlessWindow& window = *desktop.MainWindow();
        if (window.Width() == 8000) {
            desktop.SetScreenSize(1024, 768);
            return true;
        }
        EXPECT_TRUE(window.HasSurface());
        EXPECT_EQ(Form1->Width, 1024);
        EXPECT_GT(CountColor(window, Bounds(287, 743, 449, 25), Silver), 100);
        // The frames are painted again: no black left in the middle of the first one.
        EXPECT_EQ(CountColor(window, Bounds(100, 100, 20, 20), Black), 0);
        EXPECT_LT(Form1->Label1->Top, labelTopWithBox) << "the message stopped moving";
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_GE(boxWaits, 5);
    EXPECT_TRUE(ShowsTheTextInItsGlyphs(box, boxWidth, message + "."));
}

// Ways of ending the program, each scripted once it runs.
struct Ending {
    const char* Name;
    // Runs from inside the idle callback and only posts events; the loop handles them after the
    // callback has returned.
    std::function<void(platform::HeadlessPlatform&)> Act;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Ending. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const Ending& ending, std::ostream* os) {
    *os << ending.Name;
}

class EndingTest : public ::testing::TestWithParam<Ending> {};

// The ending is posted at the first idle moment and must finish the program before it goes idle
// again; a second idle call fails the test. The window count of 1 shows that no error box appeared
// on the way out.
TEST_P(EndingTest, EndsWithExitCodeZeroAndNoErrorBox) {
    platform::HeadlessPlatform desktop(800, 600);
    ResetUnitState();
    bool acted = false;
    desktop.OnIdle = [&] {
        ASSERT_FALSE(acted) << "the program went on after " << GetParam().Name;
        acted = true;
        GetParam().Act(desktop);
    };
    EXPECT_EQ(RunProgram(desktop), 0);
    // Without this check a program that quit by itself, before it ever became idle, would pass
    // every case.
    EXPECT_TRUE(acted);
    EXPECT_EQ(desktop.WindowsCreated(), 1);
}

// On an 800 by 600 screen the panel covers columns 175 to 623, so the press at (174, 590) is one
// pixel to its left and must still close the window. The last argument turns each Name into part
// of the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, EndingTest,
    ::testing::Values(
        Ending{"LeftPress", [](auto& d) { d.PostMouseDown(400, 300, platform::Button::Left); }},
        Ending{"RightPress", [](auto& d) { d.PostMouseDown(0, 0, platform::Button::Right); }},
        Ending{"MiddlePress", [](auto& d) { d.PostMouseDown(799, 599, platform::Button::Middle); }},
        Ending{"PressBesideTheStatusLine", [](auto& d) { d.PostMouseDown(174, 590); }},
        Ending{"CloseRequest", [](auto& d) { d.PostCloseRequest(); }},
        Ending{"Quit", [](auto& d) { d.PostQuit(); }},
        Ending{"TwoPresses",
               [](auto& d) {
                   // Both presses are queued before the loop sees either, so the second must not
                   // disturb the ending that the first one began.
                   d.PostMouseDown(10, 10);
                   d.PostMouseDown(20, 20);
               }}),
    [](const auto& info) { return info.param.Name; });

// The two presses hit opposite corners of the panel: its last column is 175 + 449 - 1 = 623 and
// its last row 575 + 25 - 1 = 599. An enabled Timer1 is taken as the sign that the form is not
// closing. The input is posted at wait 1 and its effect is judged at wait 2.
TEST(ProgramTest, PressesOnTheStatusLineAndKeysDoNothing) {
    platform::HeadlessPlatform desktop(800, 600);
    RunProgramWith(desktop, [&](int wait) {
        EXPECT_TRUE(Form1->Timer1->Enabled) << "the program is closing at wait " << wait;
        if (wait == 1) {
            desktop.PostMouseDown(175, 575);  // the status line's corners
            desktop.PostMouseDown(623, 599, platform::Button::Right);
            desktop.PostKey(27);
            desktop.PostKey(13);
            desktop.PostKey('a');
        }
        return wait < 2;
    });
    EXPECT_EQ(desktop.WindowsCreated(), 1);
}

// The window's routing before FormResize has grown the paint surface.
TEST(ProgramTest, RoutingBeforeTheFirstResize) {
    struct Case {
        const char* Where;
        int X, Y;
        bool Closes;
    };
    const Case cases[] = {
        {"PaintBox1", 10, 10, true},
        {"bare window", 600, 100, true},
        {"Image1 only", 230, 200, false},
        {"Panel1", 10, 460, false},
    };
    // Each case creates its own program, because a press that closes the form would spoil the next
    // case.
    for (const Case& c : cases) {
        platform::HeadlessPlatform desktop(1024, 768);
        CreatedProgram program(desktop);
        // The event goes straight to the form instead of through the desktop's queue, since
        // running the loop could bring on the resize that this test must stay ahead of.
        Form1->HandleEvent(platform::MouseEvent(platform::EventType::MouseDown, c.X, c.Y));
        EXPECT_EQ(!Form1->Timer1->Enabled, c.Closes) << c.Where;
    }
}

// Cutting the real stream in half makes the reader run out of data partway through building the
// form. Form1 must still be null afterwards, so nothing can reach a half-built form through it.
TEST(CreationFailureTest, ABrokenFormStreamShowsOneErrorBoxAndNoWindow) {
    std::vector<uint8_t> stream = RealFormStream();
    stream.resize(stream.size() / 2);
    FormStreamOverride broken(stream);
    platform::HeadlessPlatform desktop(800, 600);
    std::vector<uint32_t> box;
    int width = 0;
    EXPECT_GT(RunExpectingOneErrorBox(desktop, &box, &width), 20);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(testsupport::LooksLikeTheDesignedErrorBox(box, width));
    // The reader's text, which the box ends with a full stop.
    EXPECT_TRUE(ShowsTheTextInItsGlyphs(box, width, "Stream read error."));
}

// A desktop that refuses to make the saver's window, the way an X server out of resources does.
class RefusingDesktop : public platform::HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    std::unique_ptr<platform::Window> CreateWindow(
        const platform::WindowOptions& options) override {
        // Only windows that are not dialogs are refused. The error box is a dialog and still gets
        // its window from the base class; otherwise the failure could not be displayed.
        if (!options.Dialog)
            throw platform::Error(
                "cannot create a window on the X display: BadAlloc (insufficient resources for "
                "operation)");
        return HeadlessPlatform::CreateWindow(options);
    }
};

TEST(CreationFailureTest, ADesktopFailureShowsTheDesktopsOwnText) {
    RefusingDesktop desktop(800, 600);
    std::vector<uint32_t> box;
    int width = 0;
    RunExpectingOneErrorBox(desktop, &box, &width);
    const AnsiString message =
        "cannot create a window on the X display: BadAlloc (insufficient resources for "
        "operation)";
    // The expected box is drawn for the same 800 by 600 desktop, so the two pixel buffers can be
    // compared whole.
    EXPECT_TRUE(box == ErrorBoxFor(message, 800, 600))
        << "the box must carry the desktop's message, not an empty text";
    EXPECT_TRUE(testsupport::LooksLikeTheDesignedErrorBox(box, width));
    EXPECT_TRUE(ShowsTheTextInItsGlyphs(box, width, message));
}

class TFailingComponent : public TComponent {
public:
    explicit TFailingComponent(TComponent* owner) : TComponent(owner) {
        throw std::runtime_error("not a class-library exception");
    }
};

TEST(CreationFailureTest, AFailureOfAnotherKindShowsAnEmptyBox) {
    RegisterComponentClass<TFailingComponent>("TFailingComponent");
    // After the signature, each name has its length in front: 6 for TForm1, 5 for Form1 and 17 for
    // TFailingComponent, whose letters follow below. The 0 after Form1 ends the form's empty
    // property list, so the next entry is a child component.
    std::vector<uint8_t> stream = {'T', 'P', 'F', '0', 6,   'T', 'F', 'o', 'r', 'm',
                                   '1', 5,   'F', 'o', 'r', 'm', '1', 0,   17};
    for (char c : std::string("TFailingComponent"))
        stream.push_back(static_cast<uint8_t>(c));
    // The child is named X, with length 1. The three zeros end its properties, its own children
    // and then the form's children.
    stream.insert(stream.end(), {1, 'X', 0, 0, 0});
    FormStreamOverride failing(stream);
    platform::HeadlessPlatform desktop(800, 600);
    // A result of 0 means the box carries no text, whereas the broken stream above must give more
    // than 20.
    EXPECT_EQ(RunExpectingOneErrorBox(desktop), 0);
}

}  // namespace
