// Pointer, buttons and keys faked through XTest, as the X11 port reports them.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/keysym.h>

#include <ostream>
#include <string>
#include <vector>

#include "X11Session.h"

namespace platformtest {
namespace {

// Positions go in as screen coordinates and must come out relative to the window under the
// pointer: with the box at box.X, box.Y, a move to box.X + 3, box.Y + 4 is reported to the dialog
// as 3, 4.
TEST(X11PlatformInput, PointerMotionArrivesWindowRelative) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *saver, "saver");
    auto dialog = s.Platform().CreateWindow(PlainOptions("box", Bounds(0, 0, 200, 100), true));
    // The cases add their offsets to the position returned here, not to the 0, 0 asked for above.
    XWindowInfo box = ShowAndWait(s, *dialog, "box");

    struct Case {
        int ScreenX, ScreenY;
        platform::Window* Target;
        int X, Y;
    };
    // The saver points must lie outside the box. 199, 99 is the last pixel inside a box of 200 by
    // 100, and the final case goes back to the saver, so the target has to change in both
    // directions.
    const Case cases[] = {
        {5, 7, saver.get(), 5, 7},
        {600, 400, saver.get(), 600, 400},
        {box.X + 3, box.Y + 4, dialog.get(), 3, 4},
        {box.X + 199, box.Y + 99, dialog.get(), 199, 99},
        {1, 2, saver.get(), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ScreenX) + "," + std::to_string(c.ScreenY));
        s.x.MovePointer(c.ScreenX, c.ScreenY);
        // Events that do not match are skipped, so motion sent to the wrong window or with wrong
        // coordinates shows up as a missing event at the assertion, not as a differing value.
        auto move = NextEvent(s.Platform(), [&](const Event& e) {
            return e.Type == EventType::MouseMove && e.Target == c.Target && e.X == c.X &&
                   e.Y == c.Y;
        });
        ASSERT_TRUE(move);
        // No button or modifier is held, so no flag may be set.
        EXPECT_EQ(move->Shift, 0u);
    }
}

struct ButtonCase {
    unsigned XButton;
    Button Expected;
    // The bit expected in Shift while the button is held; 0 where X has no state bit to take it
    // from.
    unsigned Flag;
};

// Names both the test instances and the printed parameter. GoogleTest requires instance names to
// be unique and made of letters, digits or underscores, so two buttons in the list must not share
// a name, "Unknown" included.
std::string ButtonName(Button button) {
    switch (button) {
        case Button::Left:
            return "Left";
        case Button::Middle:
            return "Middle";
        case Button::Right:
            return "Right";
        case Button::Extra1:
            return "Back";
        case Button::Extra2:
            return "Forward";
    }
    return "Unknown";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ButtonCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << ButtonName(c.Expected) << " (X button " << c.XButton << ")";
}

class MouseButtons : public ::testing::TestWithParam<ButtonCase> {};

// Shift must describe the buttons as they are after the event: set on the press and during the
// drag, clear on the release. X's own state field holds what was down just before an event, so
// passing it on unchanged would fail at both the press and the release.
TEST_P(MouseButtons, PressMoveAndReleaseArriveWithButtonAndFlags) {
    const ButtonCase c = GetParam();
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");

    // Taking this motion first fixes the place of the press at 120, 80 and keeps the motion from
    // being mistaken for the later drag.
    s.x.MovePointer(120, 80);
    ASSERT_TRUE(NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseMove && e.X == 120 && e.Y == 80;
    }));

    // Accepts either kind, so a release reported before the press, or a second press in place of
    // the release, is caught by the type checks below.
    auto isButton = [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    };
    s.x.PressButton(c.XButton);
    auto down = NextEvent(s.Platform(), isButton);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->Type, EventType::MouseDown);
    EXPECT_EQ(down->Target, window.get());
    EXPECT_EQ(down->MouseButton, c.Expected);
    EXPECT_EQ(down->X, 120);
    EXPECT_EQ(down->Y, 80);
    EXPECT_EQ(down->Shift, c.Flag);

    s.x.MovePointer(130, 90);
    auto drag = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseMove && e.X == 130 && e.Y == 90;
    });
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->Shift, c.Flag);

    s.x.ReleaseButton(c.XButton);
    auto up = NextEvent(s.Platform(), isButton);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->Type, EventType::MouseUp);
    EXPECT_EQ(up->MouseButton, c.Expected);
    EXPECT_EQ(up->X, 130);
    EXPECT_EQ(up->Y, 90);
    EXPECT_EQ(up->Shift, 0u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseButtons,
                         ::testing::Values(ButtonCase{1, Button::Left, platform::LeftButton},
                                           ButtonCase{2, Button::Middle, platform::MiddleButton},
                                           ButtonCase{3, Button::Right, platform::RightButton},
                                           // The side buttons come after the wheel's four
                                           // directions; X keeps no state bit for them.
                                           ButtonCase{8, Button::Extra1, 0},
                                           ButtonCase{9, Button::Extra2, 0}),
                         [](const auto& info) { return ButtonName(info.param.Expected); });

TEST(X11PlatformInput, TheWheelIsNotReported) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(50, 50);
    ASSERT_TRUE(NextEvent(
        s.Platform(), [](const Event& e) { return e.Type == EventType::MouseMove && e.X == 50; }));
    // X reports the wheel as presses of buttons 4 to 7.
    for (unsigned button : {4u, 5u, 6u, 7u})
        s.x.ClickButton(button);
    // A left click afterwards proves the others were taken (and dropped) first.
    s.x.ClickButton(1);
    // Takes the first button event of either kind: a wheel click let through would arrive ahead of
    // the left one and fail the button check.
    auto first = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type, EventType::MouseDown);
    EXPECT_EQ(first->MouseButton, Button::Left);
}

struct KeyCase {
    unsigned long Keysym;
    int Key;
    const char* Name;
};

// A code names the key, not the character typed: XK_a gives 'A' although Shift is up. Both Enter
// keys share one code, and F12 is F1 + 11 because the function keys' codes are consecutive.
TEST(X11PlatformInput, KeysArriveAsPlatformKeyCodes) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
    const KeyCase cases[] = {
        {XK_a, 'A', "a"},
        {XK_z, 'Z', "z"},
        {XK_7, '7', "7"},
        {XK_Return, platform::Keys::Return, "Return"},
        {XK_KP_Enter, platform::Keys::Return, "KP_Enter"},
        {XK_Escape, platform::Keys::Escape, "Escape"},
        {XK_space, platform::Keys::Space, "space"},
        {XK_BackSpace, platform::Keys::Back, "BackSpace"},
        {XK_F1, platform::Keys::F1, "F1"},
        {XK_F12, platform::Keys::F1 + 11, "F12"},
        {XK_Left, platform::Keys::Left, "Left"},
        {XK_Down, platform::Keys::Down, "Down"},
        {XK_Delete, platform::Keys::Delete, "Delete"},
        {XK_Shift_L, platform::Keys::Shift, "Shift_L"},
    };
    // Matches presses and releases alike, so each tap must give exactly one of each, in that
    // order; an extra key event would be taken for the next case's press.
    auto isKey = [](const Event& e) {
        return e.Type == EventType::KeyDown || e.Type == EventType::KeyUp;
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        s.x.TapKey(c.Keysym);
        auto down = NextEvent(s.Platform(), isKey);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->Type, EventType::KeyDown);
        EXPECT_EQ(down->Target, window.get());
        EXPECT_EQ(down->Key, c.Key);
        // Holds for the Shift_L row too: a modifier's own press does not yet carry its flag,
        // unlike a mouse button's.
        EXPECT_EQ(down->Shift, 0u);
        auto up = NextEvent(s.Platform(), isKey);
        ASSERT_TRUE(up);
        EXPECT_EQ(up->Type, EventType::KeyUp);
        EXPECT_EQ(up->Key, c.Key);
    }
}

// The keypad's keys are digits while Num Lock is on, and what their other level says (End,
// Down, ...) while it is off, as on the classic desktop.
TEST(X11PlatformInput, KeypadKeysFollowNumLock) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
    // Presses only: the release of each tap stays queued and is skipped while looking for the next
    // press.
    auto keyDown = [](const Event& e) { return e.Type == EventType::KeyDown; };
    struct Case {
        bool NumLock;
        unsigned long Keysym;  // the key, found by the keysym of its Num Lock level
        int Key;
    };
    // Each key appears once per lock state: the key of XK_KP_1 is NumPad0 + 1 with the lock on and
    // End with it off.
    const Case cases[] = {
        {true, XK_KP_1, platform::Keys::NumPad0 + 1},
        {true, XK_KP_8, platform::Keys::NumPad0 + 8},
        {false, XK_KP_1, platform::Keys::End},
        {false, XK_KP_8, platform::Keys::Up},
    };
    // Num Lock is a toggle, so the test keeps track of its state, taking it to be off on the
    // session's new server. With the cases as listed it is tapped before the first and before the
    // third.
    bool numLock = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.NumLock ? "Num Lock on, " : "Num Lock off, ") +
                     std::to_string(c.Keysym));
        if (numLock != c.NumLock) {
            s.x.TapKey(XK_Num_Lock);
            numLock = c.NumLock;
            // Num Lock has no code of its own: its press is not reported, so the keys that
            // follow are the next ones.
        }
        s.x.TapKey(c.Keysym);
        auto down = NextEvent(s.Platform(), keyDown);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->Key, c.Key);
    }
    if (numLock)
        s.x.TapKey(XK_Num_Lock);
}

TEST(X11PlatformInput, KeysReachTheLastShownWindowWhenFocusFollowsThePointer) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *saver, "saver");
    auto box = s.Platform().CreateWindow(PlainOptions("box", Bounds(0, 0, 200, 100), true));
    ShowAndWait(s, *box, "box");
    // The X focus is "whatever is under the pointer": the keys are the saver window's in X,
    // yet they belong to the box the program showed last.
    s.x.SetFocusToPointerRoot();
    // The pointer has to be over the saver and off the box; otherwise X's choice of window and the
    // expected one would agree and the test would prove nothing.
    s.x.MovePointer(10, 10);
    s.x.TapKey(XK_Escape);
    auto key = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::KeyDown; });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, platform::Keys::Escape);
    EXPECT_EQ(key->Target, box.get());

    // With the box hidden but not destroyed, keys must fall back to the saver, the window still
    // shown.
    box->Hide();
    s.x.TapKey(XK_Return);
    // The release of Escape may still be queued; asking for a press skips it.
    key = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::KeyDown; });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, platform::Keys::Return);
    EXPECT_EQ(key->Target, saver.get());
}

TEST(X11PlatformInput, ModifierKeysShowInShiftFlags) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
    struct Case {
        unsigned long Modifier;
        unsigned Flag;
    };
    for (Case c : {Case{XK_Shift_L, platform::ShiftKey}, Case{XK_Control_L, platform::CtrlKey},
                   Case{XK_Alt_L, platform::AltKey}}) {
        SCOPED_TRACE(c.Flag);
        // All of this is sent before the test reads any of it, so the flag must come from the
        // state at B's press: by the time the event is read, the modifier is up again.
        s.x.PressKey(c.Modifier);
        s.x.TapKey(XK_b);
        s.x.ReleaseKey(c.Modifier);
        // Skips the modifier's own press, which is a KeyDown as well.
        auto b = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::KeyDown && e.Key == 'B';
        });
        ASSERT_TRUE(b);
        // Compares the whole value, so a flag left over from the previous case fails too.
        EXPECT_EQ(b->Shift, c.Flag);
    }
}

// A press that closes a window, with more input for it queued behind: what was queued must
// not come out with a pointer to the destroyed window. A later click on a second window
// marks the end of what the first one had queued.
TEST(X11PlatformInput, EventsOfADestroyedWindowAreDropped) {
    Session s(640, 480);
    auto doomed = s.Platform().CreateWindow(FullScreenOptions("short-lived"));
    ShowAndWait(s, *doomed, "short-lived");
    auto other = s.Platform().CreateWindow(PlainOptions("other", Bounds(400, 300, 100, 100)));
    ShowAndWait(s, *other, "other");
    // Clears what showing the windows caused, so that the events read below stem from the input
    // that follows.
    Drain(s.Platform(), 50);

    // The server has queued all of these for the platform (each XTest call waits for it).
    s.x.MovePointer(10, 10);
    s.x.PressButton(1);
    s.x.MovePointer(20, 20);
    s.x.ReleaseButton(1);
    s.x.TapKey(XK_a);
    s.x.MovePointer(30, 30);
    // Reads no further than the press: the move to 20, 20, the release, the key and the move to
    // 30, 30 are still to come when the window is destroyed.
    auto press =
        NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::MouseDown; });
    ASSERT_TRUE(press);
    ASSERT_EQ(press->Target, doomed.get());
    // Kept only to compare addresses; it must not be dereferenced once the window is reset.
    const auto* gone = doomed.get();
    doomed.reset();
    // Button 3, because the first window's queued input uses only button 1, so the marker cannot
    // be confused with it. The point lies in the second window's bounds, 400 to 499 across and 300
    // to 399 down.
    s.x.ClickAt(450, 350, 3);

    std::vector<Event> before;
    // Returning false keeps the search going, so the predicate also records each event that comes
    // before the marker.
    auto marker = NextEvent(s.Platform(), [&](const Event& e) {
        if (e.Type == EventType::MouseDown && e.MouseButton == Button::Right)
            return true;
        before.push_back(e);
        return false;
    });
    ASSERT_TRUE(marker) << "the click on the other window never arrived";
    EXPECT_EQ(marker->Target, other.get());
    for (const Event& e : before) {
        EXPECT_NE(e.Target, gone) << "event of type " << static_cast<int>(e.Type);
        // Wake and Quit belong to no window. Anything else, such as the pointer's motion on its
        // way to the click, must name the surviving window; a null target fails as well.
        if (e.Type != EventType::Wake && e.Type != EventType::Quit) {
            EXPECT_EQ(e.Target, other.get()) << "event of type " << static_cast<int>(e.Type);
        }
    }
}

}  // namespace
}  // namespace platformtest
