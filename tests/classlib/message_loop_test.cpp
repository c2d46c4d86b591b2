// The message loop: timers, priorities, the end of the application and the error box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ExtCtrls.h"
#include "support/AppFixture.h"

namespace {

class MessageLoopTest : public AppFixture {
protected:
    // The timer starts enabled, so it runs without a further call. The interval is in milliseconds
    // of the desktop's clock, the one NowMs reads.
    TTimer* AddTimer(TForm* form, unsigned interval, TNotifyEvent onTimer) {
        auto* timer = new TTimer(form);
        timer->Interval = interval;
        timer->OnTimer = std::move(onTimer);
        return timer;
    }
};

TEST_F(MessageLoopTest, TimerTicksEveryIntervalAndStopsWhenDisabled) {
    TForm* form = ShowBlackForm();
    std::vector<uint64_t> ticks;
    // Declared before the handler, which captures the variable by reference and reads it only when
    // a tick comes, after AddTimer has returned.
    TTimer* timer = nullptr;
    timer = AddTimer(form, 200, [&](TObject*) {
        ticks.push_back(desktop.NowMs());
        if (ticks.size() == 5)
            timer->Enabled = false;
    });
    uint64_t start = desktop.NowMs();
    int idles = 0;
    // The loop ends by a count of idles and not at the fifth tick, so that a tick after the timer
    // was disabled would still be seen.
    desktop.OnIdle = [&] {
        if (++idles == 20)
            Application->Terminate();
    };
    Application->Run();
    ASSERT_EQ(ticks.size(), 5u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], start + 200 * (i + 1));
}

TEST_F(MessageLoopTest, ALateLoopGetsOneTickNotABacklog) {
    TForm* form = ShowBlackForm();
    std::vector<uint64_t> ticks;
    AddTimer(form, 200, [&](TObject*) {
        ticks.push_back(desktop.NowMs());
        // The clock jumps five intervals inside the first tick. A backlog would give several ticks
        // at the same time; the second and third checks below rule that out.
        if (ticks.size() == 1)
            desktop.Advance(1000);  // a handler that keeps the loop busy
        if (ticks.size() == 3)
            Application->Terminate();
    });
    Application->Run();
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[1], ticks[0] + 1000);  // one tick for the missed time, at once
    // The next interval is counted from the late tick.
    EXPECT_EQ(ticks[2], ticks[1] + 200);
}

TEST_F(MessageLoopTest, InputIsHandledBeforePaintsAndTimers) {
    TForm* form = ShowBlackForm();
    std::vector<std::string> order;
    TTimer* timer = nullptr;
    timer = AddTimer(form, 1, [&](TObject*) {
        order.push_back("tick");
        timer->Enabled = false;
    });
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 640, 480);
    // The new box still has its first paint waiting when the events below are handled.
    box->OnPaint = [&](TObject*) { order.push_back("paint"); };
    box->OnMouseMove = [&](TObject*, TShiftState, int, int) { order.push_back("move"); };
    // Makes the 1 ms timer due before the move is even posted. The move is the last to arrive and
    // must still come first.
    desktop.Advance(5);
    desktop.PostMouseMove(1, 1);
    Settle();
    EXPECT_EQ(order, (std::vector<std::string>{"move", "paint", "tick"}));
}

TEST_F(MessageLoopTest, TerminateEndsTheLoopAfterTheInputAlreadyWaiting) {
    TForm* form = ShowBlackForm();
    int presses = 0;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        ++presses;
        Application->Terminate();
    };
    desktop.PostMouseDown(5, 5);
    // Both presses are waiting before Run starts. The first one's handler asks for the end, yet
    // the second is still delivered, so the count is 2.
    desktop.PostMouseDown(6, 6);
    Application->Run();
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(MessageLoopTest, ExceptionTextGetsAFullStopAfterCharactersSortingAfterTheDot) {
    // The cases stand on both sides of the dot, 0x2E: '-' is 0x2D and gets nothing, '/' is 0x2F
    // and gets a full stop. The dot does not sort after itself and is not doubled. The trail byte
    // 0x79 is compared like any other character.
    const std::pair<const char*, const char*> cases[] = {
        {"Stream read error", "Stream read error."},
        {"ends with a dot.", "ends with a dot."},
        {"ends with !", "ends with !"},  // '!' sorts before '.'
        {"ends with -", "ends with -"},
        {"ends with /", "ends with /."},  // '/' sorts after '.'
        {"\xAE\x79", "\xAE\x79."},        // a trail byte sorts after '.'
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        Exception error(message);
        EXPECT_EQ(ExceptionBoxText(&error), shown);
    }
    // Without an exception there is no text, and no full stop either.
    EXPECT_EQ(ExceptionBoxText(nullptr), "");
}

// Each way of dismissing the error box, scripted once the box is up.
struct Dismissal {
    const char* Name;
    // Gets the desktop, to post input to, and the box, for its size or as the target of an event.
    std::function<void(platform::HeadlessPlatform&, platform::HeadlessWindow&)> Act;
    // When true, the window's OnClose has to run and the loop must not come back to the window.
    bool EndsTheProgram;
};

// googletest finds this overload by the argument's type and prints the name in messages instead of
// the object's raw bytes.
void PrintTo(const Dismissal& dismissal, std::ostream* os) {
    *os << dismissal.Name;
}

class ErrorBoxTest : public AppFixture, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ErrorBoxTest, DismissesAndTheWindowRunsOn) {
    TForm* form = ShowBlackForm();
    bool closed = false;
    form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    form->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
        throw Exception("A handler failed");
    };
    // Remembers the box already handled, so that further idles while it is still up do not dismiss
    // it twice.
    platform::HeadlessWindow* box = nullptr;
    int boxesSeen = 0;
    bool ranOn = false;  // the loop came back to the window alone after the box
    desktop.OnIdle = [&] {
        auto windows = desktop.Windows();
        // The main window was created first, so the box is the second in the list.
        if (windows.size() == 2 && windows[1] != box) {
            box = windows[1];
            ++boxesSeen;
            EXPECT_TRUE(box->Options().Dialog);
            EXPECT_EQ(box->Title(), "Test title");
            EXPECT_TRUE(box->Shown());
            // A press on the main window while the box is up goes nowhere.
            desktop.PostMouseDown(3, 3);
            GetParam().Act(desktop, *box);
        } else if (windows.size() == 1) {
            ranOn = true;
            Application->Terminate();
        }
    };
    Application->Title = "Test title";
    // Posted before Run, and input is handled before the loop goes idle, so the box is already up
    // at the first idle. An idle with the window alone therefore means that the box has gone.
    desktop.PostMouseDown(5, 5);
    Application->Run();
    // The window's handler throws at every press, so a second box would show that the press at (3,
    // 3) had reached it.
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_EQ(closed, GetParam().EndsTheProgram);
    EXPECT_EQ(ranOn, !GetParam().EndsTheProgram);
}

// The last argument names each test after its case. googletest does not allow spaces there, which
// is why the names are written as one word.
INSTANTIATE_TEST_SUITE_P(
    Ways, ErrorBoxTest,
    ::testing::Values(Dismissal{"Enter", [](auto& d, auto&) { d.PostKey(13); }, false},
                      Dismissal{"Escape", [](auto& d, auto&) { d.PostKey(27); }, false},
                      Dismissal{"Space", [](auto& d, auto&) { d.PostKey(32); }, false},
                      Dismissal{"OkButton",
                                [](auto& d, auto& box) {
                                    // The middle of a button 23 high whose lower edge is 12 above
                                    // the bottom: 23 / 2 is 11 in whole numbers, so y is the
                                    // height less 23.
                                    int x = box.Width() / 2, y = box.Height() - 12 - 23 / 2;
                                    d.PostMouseDown(x, y);
                                    d.PostMouseUp(x, y);
                                },
                                false},
                      Dismissal{"CloseRequest",
                                [](auto& d, auto& box) { d.PostCloseRequest(&box); }, false},
                      Dismissal{"Quit", [](auto& d, auto&) { d.PostQuit(); }, true}),
    [](const auto& info) { return info.param.Name; });

TEST_F(MessageLoopTest, InputWaitingBehindTheBoxsDismissalGoesToTheWindow) {
    TForm* form = ShowBlackForm();
    int presses = 0;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        // The first press brings up the box; only the second ends the loop, so it has to get
        // through.
        if (++presses == 1)
            throw Exception("A handler failed");
        Application->Terminate();
    };
    desktop.OnIdle = [&] {
        if (desktop.Windows().size() != 2)
            return;
        // Enter and a press on the window, both waiting when the loop next looks.
        desktop.PostKey(13);
        // Aimed at the main window by name and queued after Enter: by the time it is looked at,
        // the box has been dismissed and the window takes input again.
        desktop.Post(platform::MouseEvent(platform::EventType::MouseDown, 5, 5,
                                          platform::Button::Left, 0, &Window()));
    };
    desktop.PostMouseDown(5, 5);
    Application->Run();
    EXPECT_EQ(presses, 2) << "the press after the box's dismissal was dropped";
    EXPECT_EQ(desktop.Windows().size(), 1u);
}

TEST_F(MessageLoopTest, AFailureThatLeavesTheErrorBoxGivesTheWindowItsInputBack) {
    TForm* form = ShowBlackForm();
    // Turns the form white, so that a press that reaches it can be read from the screen at the
    // end.
    form->OnMouseDown = [form](TObject*, TMouseButton, TShiftState, int, int) {
        form->Color = clWhite;
    };
    // The desktop fails while the box waits to be dismissed: the failure leaves the box's
    // loop, and the box with it.
    desktop.OnIdle = [&] {
        if (desktop.Windows().size() == 2)
            throw std::runtime_error("The desktop went away");
    };
    Exception error("Something went wrong");
    // Called directly, without Run: the box runs its own loop inside ShowException, and the error
    // thrown at idle has to come out of it unchanged.
    EXPECT_THROW(Application->ShowException(&error), std::runtime_error);
    // Only the main window is left, so the box was removed on the way out of the failed call.
    ASSERT_EQ(desktop.Windows().size(), 1u);
    // A later box comes up and is dismissed as usual.
    int boxes = 0;
    // Replaces the failing handler. It counts the idles with a box up, so a count of 1 also says
    // that a single Enter was enough.
    desktop.OnIdle = [&] {
        if (desktop.Windows().size() == 2) {
            ++boxes;
            desktop.PostKey(13);
        }
    };
    Application->ShowException(&error);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(desktop.Windows().size(), 1u);
    // And a press reaches the window again.
    desktop.OnIdle = nullptr;
    desktop.PostMouseDown(5, 5);
    Settle();
    EXPECT_EQ(Window().ScreenPixel(5, 5), 0xFFFFFFu) << "the press went to a box that is gone";
}

TEST_F(MessageLoopTest, TheErrorBoxShowsTheStopIconAndText) {
    Application->Title = "T";
    platform::HeadlessWindow* box = nullptr;
    int red = 0, black = 0;
    desktop.OnIdle = [&] {
        // No form is shown in this test, so the box is the only window and the list is empty once
        // it is dismissed.
        box = desktop.Windows().back();
        for (int y = 0; y < box->Height(); ++y)
            for (int x = 0; x < box->Width(); ++x) {
                // Read from the screen and not from the surface, so the box must have been
                // presented before its first idle.
                uint32_t pixel = box->ScreenPixel(x, y);
                red += pixel == 0xFF0000;
                black += pixel == 0x000000;
            }
        desktop.PostKey(13);
    };
    Exception error("Something went wrong");
    Application->ShowException(&error);
    // The pointer is only compared with null here: the window it referred to is gone once
    // ShowException returns.
    ASSERT_NE(box, nullptr);
    EXPECT_GT(red, 300);    // the stop icon
    EXPECT_GT(black, 500);  // the frame and the text
    EXPECT_TRUE(desktop.Windows().empty());
}

}  // namespace
