// How X's input reads in the windowing layer's terms: modifier and button state as
// ShiftFlags, keysyms as the platform-neutral key codes. Private to the X11 port.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// The ShiftFlags of an event's state: Shift, Alt (Mod1), Ctrl and buttons 1-3.
unsigned ModifierFlags(unsigned state);
// The key code (platform::Keys, 'A'-'Z', '0'-'9') of a keysym; 0 for keys that have none.
int KeyCodeOf(KeySym sym);

}  // namespace platform::x11
