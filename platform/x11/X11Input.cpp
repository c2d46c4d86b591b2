/*
 * Turns what an X event carries into the windowing layer's flags and key codes, keeping no state
 * and asking the server nothing. State bits go through one table; keysyms are first tried against
 * ranges, where the code follows from the offset, then against a switch for the keys that stand
 * alone.
 */
#include "X11Input.h"

#include <X11/keysym.h>

#include "KeySet.h"
#include "ModifierFlags.h"
#include "Platform.h"

namespace platform::x11 {

namespace {

constexpr FlagMapping StateFlags[] = {
    {ShiftMask, ShiftKey},     {Mod1Mask, AltKey},          {ControlMask, CtrlKey},
    {Button1Mask, LeftButton}, {Button2Mask, MiddleButton}, {Button3Mask, RightButton},
};

}  // namespace

// X reports the state as it was just before the event, so a press of button 1 does not carry
// Button1Mask yet, while its release still does.
unsigned ModifierFlags(unsigned state) {
    return FlagsOfBits(state, StateFlags);
}

int KeyCodeOf(KeySym sym) {
    // Both cases give the capital, so Shift and Caps Lock do not change a letter's code: XK_q is
    // 'A' + 16, 'Q'.
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return Keys::NumPad0 + static_cast<int>(sym - XK_KP_0);
    // FunctionKey counts from 1: XK_F5 lies 4 above XK_F1 and passes 5.
    if (sym >= XK_F1 && sym <= XK_F24)
        return FunctionKey(static_cast<int>(sym - XK_F1) + 1);
    switch (sym) {
        case XK_BackSpace:
            return Keys::Back;
        case XK_Tab:
            return Keys::Tab;
        case XK_Return:
        case XK_KP_Enter:
            return Keys::Return;
        case XK_Shift_L:
        case XK_Shift_R:
            return Keys::Shift;
        case XK_Control_L:
        case XK_Control_R:
            return Keys::Control;
        case XK_Alt_L:
        case XK_Alt_R:
            return Keys::Menu;
        case XK_Pause:
            return Keys::Pause;
        case XK_Escape:
            return Keys::Escape;
        case XK_space:
            return Keys::Space;
        // The keypad's keys without Num Lock: the keys printed under their digits.
        case XK_Prior:
        case XK_KP_Prior:
            return Keys::Prior;
        case XK_Next:
        case XK_KP_Next:
            return Keys::Next;
        case XK_End:
        case XK_KP_End:
            return Keys::End;
        case XK_Home:
        case XK_KP_Home:
            return Keys::Home;
        case XK_Left:
        case XK_KP_Left:
            return Keys::Left;
        case XK_Up:
        case XK_KP_Up:
            return Keys::Up;
        case XK_Right:
        case XK_KP_Right:
            return Keys::Right;
        case XK_Down:
        case XK_KP_Down:
            return Keys::Down;
        case XK_Insert:
        case XK_KP_Insert:
            return Keys::Insert;
        case XK_Delete:
        case XK_KP_Delete:
            return Keys::Delete;
        case XK_KP_Multiply:
            return Keys::Multiply;
        case XK_KP_Add:
            return Keys::Add;
        case XK_KP_Subtract:
            return Keys::Subtract;
        // With Num Lock off the same key sends XK_KP_Delete and reads as Delete.
        case XK_KP_Decimal:
            return Keys::Decimal;
        case XK_KP_Divide:
            return Keys::Divide;
        default:
            return 0;
    }
}

}  // namespace platform::x11
