// The keys every port reports, whatever its desktop's codes for them: the keys that do not
// depend on the keyboard's layout (Escape, Return, the arrows, ...), the digits, F1 to F24,
// and the keypad's as Num Lock says. Letters depend on the layout: a port reports them only
// where its desktop tells it the layout (X11's keymap). The rules a port needs beyond a table
// of its codes are here, so that every port reads them the same way.
#pragma once

#include "Platform.h"

namespace platform {

// F`n`, for n from 1 to 24; 0 for any other n.
constexpr int FunctionKey(int n) {
    return n >= 1 && n <= 24 ? Keys::F1 + n - 1 : 0;
}

// A keypad key by what is printed on it: its digit (0-9), or 10 for its decimal point. With
// Num Lock the digit or the decimal point; without, the key printed under it, as on the
// classic desktop (7 Home, 8 Up, 9 Page Up, 4 Left, 6 Right, 1 End, 2 Down, 3 Page Down,
// 0 Insert, . Delete; 5 nothing). 0 for any other position.
constexpr int KeypadKey(int position, bool numLock) {
    constexpr int Under[] = {Keys::Insert, Keys::End,  Keys::Down, Keys::Next,  Keys::Left,  0,
                             Keys::Right,  Keys::Home, Keys::Up,   Keys::Prior, Keys::Delete};
    if (position < 0 || position > 10)
        return 0;
    if (!numLock)
        return Under[position];
    return position == 10 ? Keys::Decimal : Keys::NumPad0 + position;
}

}  // namespace platform
