// The crosshair and the readout on the headless port. Each check compares the screen with
// what it showed before: a line inverts the pixels it crosses, NOT(pen XOR pixel), so the
// expected screen follows from the one before whatever lies beneath the lines.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "Unit1.h"
#include "program/ProgramHarness.h"

namespace {

using namespace program_harness;

constexpr uint32_t PenPixel = 0x50BB0F;  // the pen color 0x0FBB50 as red, green, blue

uint32_t Inverted(uint32_t pixel) {
    return ~(PenPixel ^ pixel) & 0xFFFFFF;
}

struct Point {
    int X, Y;
};

// How many lines of a crosshair at `c` cover (x, y): 0, 1 or 2 (the crossing).
int Hits(Point c, int x, int y) {
    return (y == c.Y && x >= 0 && x < 1500) + (x == c.X && y >= 0 && y < 1300);
}

std::string Readout(int x, int fromBottom) {
    return Cp950("座標：") + std::to_string(x) + "," + std::to_string(fromBottom) +
           Cp950("  ... 按下滑鼠左鍵即可結束...    powered by Tavro Message");
}

TRect PanelRect() {
    return Form1->Panel1->BoundsRect();
}

// Expects every pixel outside the status line to be `expected(x, y, pixel before)`.
void ExpectScreen(const platform::HeadlessWindow& window, const std::vector<uint32_t>& before,
                  const std::function<uint32_t(int, int, uint32_t)>& expected) {
    TRect panel = PanelRect();
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x) {
            if (panel.Contains(x, y))
                continue;
            uint32_t was = before[static_cast<size_t>(y) * window.Width() + x];
            uint32_t want = expected(x, y, was), is = window.ScreenPixel(x, y);
            if (is != want && wrong++ < 5)
                first << " (" << x << "," << y << ") is " << std::hex << is << " not " << want
                      << std::dec;
        }
    EXPECT_EQ(wrong, 0) << "pixels differ:" << first.str();
}

// A move from `from` to `to`: both crosshairs inverted, nothing else changed.
void ExpectMoved(const platform::HeadlessWindow& window, const std::vector<uint32_t>& before,
                 Point from, Point to) {
    ExpectScreen(window, before, [&](int x, int y, uint32_t was) {
        return (Hits(from, x, y) + Hits(to, x, y)) % 2 ? Inverted(was) : was;
    });
    // Only the lines and the status line are presented.
    TRect panel = PanelRect();
    int outside = 0;
    for (const std::vector<TRect>& present : window.Presents())
        for (const TRect& r : present)
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    outside += !Hits(from, x, y) && !Hits(to, x, y) && !panel.Contains(x, y);
    EXPECT_EQ(outside, 0) << "pixels presented off the lines and the status line";
    // The status line shows silver text on black, never a line.
    platform::HeadlessWindow& w = const_cast<platform::HeadlessWindow&>(window);
    EXPECT_EQ(CountColor(w, panel, Silver) + CountColor(w, panel, Black), panel.Area());
}

// What a check sees: the screen before the action and where the crosshair was.
struct Before {
    std::vector<uint32_t> Screen;
    Point Cross;
};

// One scripted action and the check of what it did. `Moves` is where a pointer move over
// PaintBox1 puts the crosshair.
struct Action {
    std::string Name;
    std::function<void(platform::HeadlessPlatform&)> Act;
    std::function<void(const platform::HeadlessWindow&, const Before&)> Check;
    std::optional<Point> Moves;
};

// Runs the program with the message held still and plays the actions one at a time, each
// checked against the screen as it was just before it.
void Play(platform::HeadlessPlatform& desktop, const std::vector<Action>& actions) {
    size_t next = 0;
    bool acted = false;
    Before before;
    Point cross = {0, 0};
    RunProgramWith(desktop, [&](int wait) {
        platform::HeadlessWindow& window = *desktop.MainWindow();
        if (wait == 1)
            Form1->Timer1->Enabled = false;
        if (acted) {
            acted = false;
            SCOPED_TRACE(actions[next].Name);
            actions[next].Check(window, before);
            ++next;
        }
        if (next == actions.size())
            return false;
        before = {ScreenShot(window), cross};
        window.ClearPresents();
        actions[next].Act(desktop);
        if (actions[next].Moves)
            cross = *actions[next].Moves;
        acted = true;
        return true;
    });
    EXPECT_EQ(next, actions.size());
}

// A pointer move over PaintBox1 to `to`.
Action Move(Point to, int screenHeight) {
    std::ostringstream name;
    name << "move to " << to.X << "," << to.Y;
    return {name.str(), [to](auto& d) { d.PostMouseMove(to.X, to.Y); },
            [=](const platform::HeadlessWindow& window, const Before& before) {
                ExpectMoved(window, before.Screen, before.Cross, to);
                EXPECT_EQ(Form1->Panel1->Caption(), Readout(to.X, screenHeight - to.Y));
                if (to.X < 1500 && to.Y < 1300) {
                    size_t at = static_cast<size_t>(to.Y) * window.Width() + to.X;
                    uint32_t was = before.Screen[at];
                    EXPECT_EQ(window.ScreenPixel(to.X, to.Y),
                              Hits(before.Cross, to.X, to.Y) % 2 ? Inverted(was) : was)
                        << "the crossing keeps its color";
                }
            },
            to};
}

// A repaint of `area` by the system: the lines vanish there and stay everywhere else.
Action Repaint(TRect area) {
    return {"repaint", [area](auto&) { Form1->InvalidateRect(area); },
            [=](const platform::HeadlessWindow& window, const Before& before) {
                ExpectScreen(
                    window, before.Screen,
                    [&](int x, int y, uint32_t was) {
                        return area.Contains(x, y) && Hits(before.Cross, x, y) % 2 ? Inverted(was)
                                                                                   : was;
                    });
            },
            std::nullopt};
}

// An action with a further check after its own.
Action Then(Action action,
            std::function<void(const platform::HeadlessWindow&, const Before&)> more) {
    auto check = action.Check;
    action.Check = [check, more](const platform::HeadlessWindow& w, const Before& b) {
        check(w, b);
        more(w, b);
    };
    return action;
}

TEST(CrosshairTest, TheFirstCrosshairLiesAlongTheTopRowAndTheLeftColumn) {
    platform::HeadlessPlatform desktop(1024, 768);
    Play(desktop, {{"the first paint", [](auto&) {},
                    [](const platform::HeadlessWindow& window, const Before&) {
                        EXPECT_EQ(window.ScreenPixel(0, 0), Black);
                        EXPECT_EQ(window.ScreenPixel(700, 0), CrossOnBlack);
                        EXPECT_EQ(window.ScreenPixel(0, 10), CrossOnBlack);
                        EXPECT_EQ(window.ScreenPixel(0, 700), CrossOnBlack);
                    },
                    std::nullopt},
                   // A repaint of the whole window takes exactly those lines away.
                   Repaint({0, 0, 1024, 768})});
}

TEST(CrosshairTest, AMoveErasesTheOldLinesAndDrawsTheNewOnes) {
    const int H = 768;
    platform::HeadlessPlatform desktop(1024, H);
    Play(desktop, {
                      Move({300, 400}, H),
                      Move({300, 400}, H),  // no movement: nothing changes
                      Move({301, 400}, H),
                      Move({301, 401}, H),
                      Move({1023, 742}, H),
                      Move({500, 700}, H),  // the column ends above the status line
                      Move({100, 760}, H),  // the row stops at the status line
                      Move({0, 767}, H),
                      Move({0, 0}, H),
                  });
}

TEST(CrosshairTest, APointerOverTheStatusLineChangesNothing) {
    platform::HeadlessPlatform desktop(1024, 768);
    Play(desktop, {Move({200, 300}, 768),
                   {"over the status line", [](auto& d) { d.PostMouseMove(400, 750); },
                    [](const platform::HeadlessWindow& window, const Before& before) {
                        EXPECT_EQ(ScreenShot(window), before.Screen);
                        EXPECT_TRUE(window.Presents().empty());
                        EXPECT_EQ(Form1->Panel1->Caption(), Readout(200, 468));
                    },
                    std::nullopt},
                   Move({201, 300}, 768)});
}

TEST(CrosshairTest, LinesEndAtX1499AndY1299OnALargerScreen) {
    const int H = 1440;
    platform::HeadlessPlatform desktop(1920, H);
    auto ends = [](const platform::HeadlessWindow& window, const Before& before) {
        auto flipped = [&](int x, int y) {
            size_t at = static_cast<size_t>(y) * 1920 + x;
            return window.ScreenPixel(x, y) == Inverted(before.Screen[at]);
        };
        EXPECT_TRUE(flipped(1499, 1350));
        EXPECT_FALSE(flipped(1500, 1350));
        EXPECT_TRUE(flipped(1700, 1299));
        EXPECT_FALSE(flipped(1700, 1300));
    };
    Play(desktop, {Then(Move({1700, 1350}, H), ends), Move({1499, 1299}, H), Move({1500, 1300}, H),
                   Move({10, 1400}, H), Move({10, 10}, H)});
}

// The lines vanish inside a repainted area; the next move inverts the old lines
// everywhere, which erases them outside that area and draws them inside it, where those
// segments stay until that area is repainted again.
TEST(CrosshairTest, AfterARepaintTheOldLinesComeBackAsSegmentsInsideIt) {
    const int H = 768;
    const TRect area = {550, 250, 700, 350};
    platform::HeadlessPlatform desktop(1024, H);
    std::vector<uint32_t> bare;  // the screen without any line, after a whole repaint
    auto keepBare = [&](const platform::HeadlessWindow& w, const Before&) { bare = ScreenShot(w); };
    auto at = [](Point p) { return static_cast<size_t>(p.Y) * 1024 + p.X; };
    auto segmentsShow = [&](const platform::HeadlessWindow& window, const Before&) {
        for (Point p : {Point{600, 320}, Point{560, 300}, Point{690, 300}, Point{600, 251}})
            EXPECT_EQ(window.ScreenPixel(p.X, p.Y), Inverted(bare[at(p)])) << p.X << "," << p.Y;
        for (Point p : {Point{600, 200}, Point{600, 400}, Point{500, 300}, Point{800, 300}})
            EXPECT_EQ(window.ScreenPixel(p.X, p.Y), bare[at(p)]) << p.X << "," << p.Y;
    };
    Action again = {"repaint again", [area](auto&) { Form1->InvalidateRect(area); },
                    [&](const platform::HeadlessWindow& window, const Before& before) {
                        ExpectScreen(window, before.Screen, [&](int x, int y, uint32_t was) {
                            return area.Contains(x, y) ? bare[at({x, y})] : was;
                        });
                    },
                    std::nullopt};
    Play(desktop,
         {Then(Repaint({0, 0, 1024, H}), keepBare), Move({600, 300}, H), Repaint(area),
          Then(Move({200, 100}, H), segmentsShow), Then(Move({250, 150}, H), segmentsShow), again});
}

// The screen grows after activation, so the pointer can reach rows at and below the height
// the readout counts from.
TEST(CrosshairTest, TheReadoutCountsColumnsFromZeroAndRowsUpFromOne) {
    platform::HeadlessPlatform desktop(1024, 768);
    struct Case {
        int X, Y;
        const char* Numbers;
    };
    const Case cases[] = {
        {0, 0, "0,768"},       {0, 767, "0,1"}, {1023, 0, "1023,768"}, {100, 700, "100,68"},
        {517, 384, "517,384"}, {5, 768, "5,0"}, {5, 899, "5,-131"},    {1023, 876, "1023,-108"},
    };
    std::vector<Action> actions = {{"grow", [](auto& d) { d.SetScreenSize(1024, 900); },
                                    [](const platform::HeadlessWindow&, const Before&) {
                                        EXPECT_EQ(Form1->PaintBox1->Height, 900);
                                        EXPECT_EQ(ScreenHeight, 768);
                                    },
                                    std::nullopt}};
    for (const Case& c : cases)
        actions.push_back({c.Numbers, [c](auto& d) { d.PostMouseMove(c.X, c.Y); },
                           [c](const platform::HeadlessWindow&, const Before&) {
                               std::string caption = Form1->Panel1->Caption();
                               EXPECT_EQ(caption, Cp950("座標：") + c.Numbers +
                                                      Cp950("  ... 按下滑鼠左鍵即可結束...    "
                                                            "powered by Tavro Message"));
                               EXPECT_EQ(caption.substr(0, 6), "\xAE\x79\xBC\xD0\xA1\x47");
                           },
                           Point{c.X, c.Y}});
    Play(desktop, actions);
}

}  // namespace
