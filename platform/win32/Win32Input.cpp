#include "Win32Input.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "ModifierFlags.h"

namespace platform::win32 {

namespace {

// Whether a virtual-key code is one the layer reports: the named keys, letters and digits.
bool IsReportedKey(int key) {
    static const int named[] = {
        Keys::Back,   Keys::Tab,      Keys::Return, Keys::Shift,    Keys::Control, Keys::Menu,
        Keys::Pause,  Keys::Escape,   Keys::Space,  Keys::Prior,    Keys::Next,    Keys::End,
        Keys::Home,   Keys::Left,     Keys::Up,     Keys::Right,    Keys::Down,    Keys::Insert,
        Keys::Delete, Keys::Multiply, Keys::Add,    Keys::Subtract, Keys::Decimal, Keys::Divide};
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return true;
    if ((key >= Keys::NumPad0 && key <= Keys::NumPad0 + 9) || (key >= Keys::F1 && key <= Keys::F24))
        return true;
    return std::find(std::begin(named), std::end(named), key) != std::end(named);
}

bool KeyHeld(unsigned long key) {
    return GetKeyState(static_cast<int>(key)) < 0;
}

constexpr FlagMapping KeyboardFlags[] = {
    {VK_SHIFT, ShiftKey},
    {VK_MENU, AltKey},
    {VK_CONTROL, CtrlKey},
};

// The MK_ flags of a mouse message describe the buttons after the event: a press includes
// its own button, a release no longer does. They have no bit for Alt.
constexpr FlagMapping MouseMessageFlags[] = {
    {MK_SHIFT, ShiftKey},      {MK_CONTROL, CtrlKey},      {MK_LBUTTON, LeftButton},
    {MK_RBUTTON, RightButton}, {MK_MBUTTON, MiddleButton},
};

constexpr WPARAM AnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;

// The keyboard's modifiers as they stand while the message is handled.
unsigned KeyFlags() {
    return FlagsWhere(KeyboardFlags, KeyHeld);
}

unsigned MouseFlags(WPARAM wParam) {
    const unsigned alt = KeyHeld(VK_MENU) ? unsigned{AltKey} : 0u;
    return FlagsOfBits(static_cast<unsigned long>(wParam), MouseMessageFlags) | alt;
}

Event MouseEvent(EventType type, WPARAM wParam, LPARAM lParam) {
    Event event;
    event.Type = type;
    event.X = GET_X_LPARAM(lParam);
    event.Y = GET_Y_LPARAM(lParam);
    event.Shift = MouseFlags(wParam);
    return event;
}

// The capture follows the buttons: taken on a press, let go when `held` has none left.
void FollowCapture(HWND window, bool down, WPARAM held) {
    if (down)
        SetCapture(window);
    else if (!(held & AnyButton))
        ReleaseCapture();
}

// The messages of the three main buttons. The window class asks for no double clicks; one
// that came all the same would read as a press.
struct ButtonMessages {
    UINT Down;
    UINT DoubleClick;
    UINT Up;
    Button Which;
};

constexpr ButtonMessages MainButtons[] = {
    {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, Button::Left},
    {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, Button::Right},
    {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, Button::Middle},
};

// One of the three main buttons' messages: which button, and whether it went down.
bool MainButton(UINT message, Button& button, bool& down) {
    for (const ButtonMessages& messages : MainButtons) {
        if (message == messages.Down || message == messages.DoubleClick || message == messages.Up) {
            button = messages.Which;
            down = message != messages.Up;
            return true;
        }
    }
    return false;
}

}  // namespace

InputTranslation TranslateInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    InputTranslation out;
    Button button = Button::Left;
    bool down = false;
    if (message == WM_MOUSEMOVE) {
        out.Input = out.Handled = true;
        out.Out = MouseEvent(EventType::MouseMove, wParam, lParam);
    } else if (MainButton(message, button, down)) {
        out.Input = out.Handled = true;
        out.Out = MouseEvent(down ? EventType::MouseDown : EventType::MouseUp, wParam, lParam);
        out.Out->MouseButton = button;
        FollowCapture(window, down, wParam);
    } else if (message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK ||
               message == WM_XBUTTONUP) {
        // A side button's press is a press all the same, which the control under the
        // pointer must see, as on every port.
        down = message != WM_XBUTTONUP;
        out.Input = out.Handled = true;
        out.Out = MouseEvent(down ? EventType::MouseDown : EventType::MouseUp, wParam, lParam);
        out.Out->MouseButton =
            GET_XBUTTON_WPARAM(wParam) == XBUTTON2 ? Button::Extra2 : Button::Extra1;
        FollowCapture(window, down, GET_KEYSTATE_WPARAM(wParam));
        // Windows asks for TRUE from a procedure that handled these.
        out.Result = TRUE;
    } else if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP ||
               message == WM_SYSKEYUP) {
        out.Input = true;
        const int key = static_cast<int>(wParam);
        if (!IsReportedKey(key))
            return out;
        Event event;
        event.Type = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? EventType::KeyDown
                                                                       : EventType::KeyUp;
        event.Key = key;
        event.Shift = KeyFlags();
        out.Out = event;
        // Windows' own meaning of system keys stays: Alt+F4 asks the window to close.
        out.Handled = message == WM_KEYDOWN || message == WM_KEYUP;
    }
    return out;
}

bool SwallowPreviewInput(UINT message, LRESULT& result) {
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
        (message >= WM_KEYFIRST && message <= WM_KEYLAST)) {
        result = 0;
        return true;
    }
    if (message == WM_MOUSEACTIVATE) {
        result = MA_NOACTIVATE;
        return true;
    }
    return false;
}

}  // namespace platform::win32
