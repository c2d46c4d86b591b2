// The rising message: its text and layout, the ticks around the wrap, the cycle, a screen
// that changes height, its pixels and what covers them, what a tick repaints, and the stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "Unit1.h"
#include "program/ProgramHarness.h"

namespace {

using namespace program_harness;

constexpr int LineHeight = 13;

// The fourteen pieces of the message, in order, with their lengths in code page 950.
struct Piece {
    const char* Utf8;
    size_t Bytes;
};
const Piece Pieces[] = {
    {"曾經年輕 ~ 曾經夢想...\n", 23},
    {"總是以為 ... 愛是那麼的美麗~\n", 29},
    {"...\n", 4},
    {"...\n就這樣~ 來到了學子的殿堂~\n", 30},
    {"用盡一切的努力 ... 實現我的夢想\n\n", 33},
    {"勇敢去愛~勇敢去做~\n", 19},
    {"總有一天~\n\n", 11},
    {"我的夢想~~~終將實現!!\n\n\n\n\n", 26},
    {"或許~ 您今天帶著歡笑回家~\n", 26},
    {"此時~此刻~此景~\n", 16},
    {"願上帝敞開您的心扉\n\n", 20},
    {"就在這一刻!!\n", 13},
    {"我分享了您的一切!!\n\n", 20},
    {"就在這一刻!!\n", 13},
};

// Lines of the laid-out message that hold no text (1-based).
bool EmptyLine(int line) {
    const int empty[] = {7, 10, 12, 13, 14, 15, 19, 22};
    return std::find(std::begin(empty), std::end(empty), line) != std::end(empty);
}

// Runs the program; `onTick` is called once each tick of Timer1 has been handled, painted
// and presented, with the number of ticks so far, until it returns false. `atStart` runs
// at the first wait, before any tick.
int RunTicks(platform::HeadlessPlatform& desktop, const std::function<bool(int)>& onTick,
             const std::function<void()>& atStart = {}) {
    int ticks = 0, seen = 0;
    return RunProgramWith(desktop, [&](int wait) {
        if (wait == 1) {
            TNotifyEvent handler = Form1->Timer1->OnTimer;
            Form1->Timer1->OnTimer = [&ticks, handler](TObject* sender) {
                handler(sender);
                ++ticks;
            };
            if (atStart)
                atStart();
            return true;
        }
        if (ticks == seen)
            return true;  // woken by something else
        EXPECT_EQ(ticks, seen + 1) << "ticks piled up";
        seen = ticks;
        return onTick(ticks);
    });
}

// Moves the label as Timer1Timer does, so the next tick starts from `top`.
void PlaceLabel(int top) {
    LabelTop = top;
    Form1->Label1->Top = top;
}

TEST(MessageTest, TheMessageIsComposedFromItsPiecesAndLaidOutIn23Lines) {
    std::string expected;
    for (const Piece& piece : Pieces) {
        std::string bytes = Cp950(piece.Utf8);
        EXPECT_EQ(bytes.size(), piece.Bytes) << piece.Utf8;
        expected += bytes;
    }
    ASSERT_EQ(expected.size(), 283u);

    platform::HeadlessPlatform desktop(1024, 768);
    RunProgramWith(desktop, [&](int) {
        TLabel* label = Form1->Label1;
        const AnsiString& caption = label->Caption;
        EXPECT_EQ(caption, expected);
        EXPECT_EQ(std::count(caption.begin(), caption.end(), '\n'), 23);
        EXPECT_EQ(caption.back(), '\n');
        EXPECT_EQ(label->Height, 23 * LineHeight);  // 299: the last break adds no line
        EXPECT_EQ(label->Left, 550);
        EXPECT_EQ(label->Top, 768);
        EXPECT_EQ(LabelTop, 768);
        EXPECT_TRUE(Form1->Timer1->Enabled);
        EXPECT_EQ(Form1->Timer1->Interval, 200u);
        // Below the bottom edge: neither the designed caption nor the designed place shows
        // (right of the frames, whose pictures may hold any color).
        EXPECT_EQ(CountColor(*desktop.MainWindow(), {514, 0, 1024, 768}, Lime), 0);
        return false;
    });
}

TEST(MessageTest, TicksAroundTheWrap) {
    // h + LabelTop before the tick, and whether that tick wraps instead of moving.
    struct Case {
        int Sum;
        bool Wraps;
    };
    const Case cases[] = {{310, false}, {0, false}, {-4, false}, {-5, false},
                          {-6, true},   {-7, true}, {-300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sum);
        platform::HeadlessPlatform desktop(1024, 768);
        int h = 0, before = 0;
        RunTicks(desktop, [&](int tick) {
            if (tick == 1) {
                h = Form1->Label1->Height;
                before = c.Sum - h;
                PlaceLabel(before);
                return true;
            }
            if (tick == 2) {
                if (!c.Wraps) {
                    EXPECT_EQ(LabelTop, before - 3);
                    EXPECT_EQ(Form1->Label1->Top, before - 3);
                    return false;
                }
                EXPECT_EQ(LabelTop, 768);
                EXPECT_EQ(Form1->Label1->Top, before) << "the wrap tick does not move the label";
                return true;
            }
            EXPECT_EQ(Form1->Label1->Top, 765);  // the tick after the wrap
            EXPECT_EQ(LabelTop, 765);
            return false;
        });
        EXPECT_EQ(h, 299);
    }
}

TEST(MessageTest, OneCycleTakesTheTicksOfItsFormula) {
    for (int H : {768, 600, 1080}) {
        SCOPED_TRACE(H);
        platform::HeadlessPlatform desktop(1024, H);
        int h = 0, lowest = H, wraps = 0, previous = H;
        std::vector<int> atStart;  // ticks that put the top at H - 3
        RunTicks(desktop, [&](int tick) {
            int top = Form1->Label1->Top;
            h = Form1->Label1->Height;
            if (top == previous) {
                ++wraps;
                EXPECT_LT(top + h, -5) << "tick " << tick << " did not move the label";
            } else if (top == H - 3) {
                atStart.push_back(tick);
            } else {
                EXPECT_EQ(top, previous - 3) << "tick " << tick;
            }
            lowest = std::min(lowest, top);
            previous = top;
            return atStart.size() < 2;
        });
        ASSERT_EQ(atStart.size(), 2u);
        EXPECT_EQ(atStart[0], 1);
        EXPECT_EQ(atStart[1] - atStart[0], (H + h + 5) / 3 + 2);
        EXPECT_EQ(wraps, 1);
        EXPECT_GE(lowest, -(h + 8));
        EXPECT_LE(lowest, -(h + 6));
        if (H == 768) {
            EXPECT_EQ(atStart[1] - atStart[0], 359);
            EXPECT_EQ(lowest, -306);
        }
    }
}

TEST(MessageTest, ANewScreenHeightTakesEffectAtTheNextWrap) {
    for (int newHeight : {600, 900}) {
        SCOPED_TRACE(newHeight);
        platform::HeadlessPlatform desktop(1024, 768);
        bool wrapped = false;
        int previous = 0;
        RunTicks(desktop, [&](int tick) {
            int top = Form1->Label1->Top;
            bool still = top == previous;
            previous = top;
            if (tick == 5) {
                EXPECT_EQ(top, 753);
                desktop.SetScreenSize(1024, newHeight);
                return true;
            }
            if (tick == 6) {
                EXPECT_EQ(Form1->Height, newHeight);
                EXPECT_EQ(top, 750) << "the pass under way goes on";
                return true;
            }
            if (!wrapped) {
                wrapped = still;
                if (wrapped) {
                    EXPECT_EQ(LabelTop, newHeight);
                }
                return true;
            }
            EXPECT_EQ(top, newHeight - 3);
            EXPECT_EQ(ScreenHeight, 768) << "the readout's base is not the message's";
            return false;
        });
        EXPECT_TRUE(wrapped);
    }
}

TEST(MessageTest, LimeTextFrom550OnABlackCellWithOneRowOfTextPerLine) {
    platform::HeadlessPlatform desktop(1024, 768);
    RunTicks(desktop, [&](int tick) {
        if (tick < 110)
            return true;
        platform::HeadlessWindow& window = *desktop.MainWindow();
        TLabel* label = Form1->Label1;
        EXPECT_EQ(label->Top, 768 - 3 * 110);
        TRect cell = label->BoundsRect();
        EXPECT_LE(cell.Bottom, 743) << "the status line must not cover this check";
        // Nothing but lime and black inside the cell, and no lime elsewhere right of the
        // frames.
        EXPECT_EQ(CountColor(window, cell, Lime) + CountColor(window, cell, Black), cell.Area());
        EXPECT_EQ(CountColor(window, {514, 0, 1024, 768}, Lime), CountColor(window, cell, Lime));
        int leftmost = cell.Right, rightmost = cell.Left;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                if (window.ScreenPixel(x, y) == Lime) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
        EXPECT_EQ(leftmost, 550) << "left-aligned at x 550";
        EXPECT_GE(rightmost, cell.Right - 3) << "as wide as its widest line";
        for (int line = 1; line <= 23; ++line) {
            TRect row = {cell.Left, cell.Top + (line - 1) * LineHeight, cell.Right,
                         cell.Top + line * LineHeight};
            int lime = CountColor(window, row, Lime);
            if (EmptyLine(line))
                EXPECT_EQ(lime, 0) << "line " << line;
            else
                EXPECT_GT(lime, 0) << "line " << line;
        }
        return false;
    });
}

TEST(MessageTest, TheStatusLineCoversTheMessage) {
    platform::HeadlessPlatform desktop(1024, 768);
    const TRect panel = Bounds(287, 743, 449, 25);
    std::vector<uint32_t> panelBefore;
    auto panelPixels = [&] {
        std::vector<uint32_t> pixels;
        for (int y = panel.Top; y < panel.Bottom; ++y)
            for (int x = panel.Left; x < panel.Right; ++x)
                pixels.push_back(desktop.MainWindow()->ScreenPixel(x, y));
        return pixels;
    };
    RunTicks(
        desktop,
        [&](int tick) {
            EXPECT_EQ(panelPixels(), panelBefore) << "tick " << tick;
            if (tick == 12) {
                // Lines 1 and 2 lie across the status line's rows; the top of line 1 shows
                // above it.
                TRect cell = Form1->Label1->BoundsRect();
                EXPECT_EQ(cell.Top, 732);
                EXPECT_EQ(cell.Intersect(panel), (TRect{550, 743, cell.Right, 768}));
                EXPECT_GT(CountColor(*desktop.MainWindow(), {550, 732, cell.Right, 743}, Lime), 10);
            }
            return tick < 15;
        },
        [&] { panelBefore = panelPixels(); });
}

// Where a frame draws, it covers the message; where it draws nothing the message shows.
// The window's background is made red here so that what a frame draws can be told apart
// from the background, whatever its picture holds.
TEST(MessageTest, TheFramesCoverTheMessage) {
    platform::HeadlessPlatform desktop(1024, 768);
    RunTicks(desktop, [&](int) {
        platform::HeadlessWindow& window = *desktop.MainWindow();
        const uint32_t Red = 0xFF0000;
        Form1->Color = clRed;
        Form1->Label1->Color = clBlack;
        int checked = 0;
        for (TImage* frame : {Form1->Image1, Form1->Image2, Form1->Image3}) {
            // The label put across the middle of the frame, then moved away.
            TRect bounds = frame->BoundsRect();
            PlaceLabel(bounds.Top + bounds.Height() / 2 - 2 * LineHeight);
            Form1->Label1->Left = bounds.Left + 20;
            Form1->Update();
            TRect overlap = Form1->Label1->BoundsRect().Intersect(bounds);
            std::vector<uint32_t> withLabel;
            for (int y = overlap.Top; y < overlap.Bottom; ++y)
                for (int x = overlap.Left; x < overlap.Right; ++x)
                    withLabel.push_back(window.SurfacePixel(x, y));
            PlaceLabel(2000);
            Form1->Update();
            int covered = 0, showing = 0, lime = 0;
            size_t i = 0;
            for (int y = overlap.Top; y < overlap.Bottom; ++y)
                for (int x = overlap.Left; x < overlap.Right; ++x, ++i) {
                    uint32_t frameOnly = window.SurfacePixel(x, y);
                    if (frameOnly != Red) {
                        covered += withLabel[i] == frameOnly;
                    } else {
                        showing += withLabel[i] == Lime || withLabel[i] == Black;
                        lime += withLabel[i] == Lime;
                    }
                    ++checked;
                }
            int drawn = 0;
            for (int y = overlap.Top; y < overlap.Bottom; ++y)
                for (int x = overlap.Left; x < overlap.Right; ++x)
                    drawn += window.SurfacePixel(x, y) != Red;
            EXPECT_EQ(covered, drawn)
                << frame->GetName() << ": the message shows through the frame";
            EXPECT_EQ(showing, overlap.Area() - drawn) << frame->GetName();
            if (drawn == 0) {
                EXPECT_GT(lime, 100) << frame->GetName() << " draws nothing, so the text shows";
            }
        }
        EXPECT_GT(checked, 3 * 150 * 50);
        return false;
    });
}

// A tick repaints and presents the label's old and new rectangles and nothing else. The
// crosshair is put across the label's path first: a repaint anywhere else would wipe it.
TEST(MessageTest, ATickRepaintsAndPresentsOnlyTheLabelsOldAndNewPlace) {
    platform::HeadlessPlatform desktop(1024, 768);
    // The label's top before the tick under test; at -306 that tick wraps.
    const int starts[] = {468, 740, 20, -100, -306};
    size_t next = 0;
    int setUpAt = 0;
    TRect before;
    std::vector<uint32_t> shot;
    RunTicks(desktop, [&](int tick) {
        platform::HeadlessWindow& window = *desktop.MainWindow();
        if (setUpAt == 0) {
            PlaceLabel(starts[next] + 3);  // the next tick moves it to the start
            desktop.PostMouseMove(600, std::clamp(starts[next] + 100, 5, 700));
            setUpAt = tick;
            return true;
        }
        if (tick == setUpAt + 1) {
            before = Form1->Label1->BoundsRect();
            shot = ScreenShot(window);
            window.ClearPresents();
            return true;
        }
        setUpAt = 0;
        SCOPED_TRACE(starts[next]);
        TRect after = Form1->Label1->BoundsRect();
        auto inLabel = [&](int x, int y) { return before.Contains(x, y) || after.Contains(x, y); };
        int changedOutside = 0, crossInside = 0;
        std::vector<uint32_t> now = ScreenShot(window);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                uint32_t pixel = now[static_cast<size_t>(y) * 1024 + x];
                if (!inLabel(x, y))
                    changedOutside += pixel != shot[static_cast<size_t>(y) * 1024 + x];
                else if (!Bounds(287, 743, 449, 25).Contains(x, y))
                    crossInside += pixel != Lime && pixel != Black;
            }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_EQ(crossInside, 0) << "the repainted area shows no crosshair";
        long long presented = 0;
        for (const std::vector<TRect>& present : window.Presents())
            for (const TRect& r : present) {
                for (int y = r.Top; y < r.Bottom; ++y)
                    for (int x = r.Left; x < r.Right; ++x)
                        EXPECT_TRUE(inLabel(x, y)) << "presented " << x << "," << y;
                presented += r.Area();
            }
        if (starts[next] == -306) {
            EXPECT_EQ(after.Top, before.Top) << "the wrap tick";
            EXPECT_EQ(presented, 0);
        } else {
            EXPECT_EQ(after.Top, before.Top - 3);
            EXPECT_GT(presented, 0);
        }
        return ++next < std::size(starts);
    });
    EXPECT_EQ(next, std::size(starts));
}

TEST(MessageTest, FormCloseStopsTheTicks) {
    platform::HeadlessPlatform desktop(1024, 768);
    int ticks = 0, closedAt = 0, topAtClose = 0;
    bool keepOpen = true;
    std::vector<uint32_t> shot;
    RunProgramWith(desktop, [&](int wait) {
        if (wait == 1) {
            TNotifyEvent onTimer = Form1->Timer1->OnTimer;
            Form1->Timer1->OnTimer = [&ticks, onTimer](TObject* sender) {
                onTimer(sender);
                ++ticks;
            };
            // The first close runs FormClose but keeps the window, to watch what follows.
            TCloseEvent onClose = Form1->OnClose;
            Form1->OnClose = [&keepOpen, onClose](TObject* sender, TCloseAction& action) {
                onClose(sender, action);
                if (keepOpen)
                    action = caNone;
                keepOpen = false;
            };
            return true;
        }
        if (closedAt == 0) {
            if (ticks < 3)
                return true;
            topAtClose = Form1->Label1->Top;
            desktop.Advance(1000);  // a tick is overdue when the press arrives
            desktop.PostMouseDown(600, 300);
            closedAt = wait;
            return true;
        }
        // The message's side of the screen; a picture step may still change the frames.
        std::vector<uint32_t> now;
        for (int y = 0; y < 768; ++y)
            for (int x = 514; x < 1024; ++x)
                now.push_back(desktop.MainWindow()->ScreenPixel(x, y));
        if (wait == closedAt + 1)
            shot = now;
        EXPECT_FALSE(keepOpen) << "the press did not close the window";
        EXPECT_EQ(ticks, 3);
        EXPECT_EQ(Form1->Label1->Top, topAtClose);
        EXPECT_EQ(now, shot);
        desktop.Advance(1000);
        return wait < closedAt + 6;
    });
    EXPECT_EQ(ticks, 3);
}

}  // namespace
