// The two pointer shapes the program asks for, drawn as text: 'X' is black, '.' white, a
// space clear. Ports that draw their cursors themselves (rather than take a themed one the
// desktop would load on the fly) make them from these.
#pragma once

#include <cstddef>

namespace platform {

// (Not "CursorShape": X11's headers take that name for a macro.)
struct CursorDrawing {
    const char* const* Rows;
    int Width;
    int Height;
    int HotX;
    int HotY;
};

namespace cursorshapes {
inline constexpr const char* Arrow[] = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ",
    "X.....X     ", "X......X    ", "X.......X   ", "X........X  ", "X.....XXXXX ", "X..X..X     ",
    "X.X X..X    ", "XX  X..X    ", "X    X..X   ", "     X..X   ", "      XX    ",
};
inline constexpr const char* Cross[] = {
    "      .X.      ", "      .X.      ", "      .X.      ", "      .X.      ", "      .X.      ",
    "      .X.      ", "........X......", "XXXXXXX XXXXXXX", "........X......", "      .X.      ",
    "      .X.      ", "      .X.      ", "      .X.      ", "      .X.      ", "      .X.      ",
};
}  // namespace cursorshapes

inline constexpr CursorDrawing ArrowCursorShape{cursorshapes::Arrow, 12, 17, 0, 0};
inline constexpr CursorDrawing CrossCursorShape{cursorshapes::Cross, 15, 15, 7, 7};

}  // namespace platform
