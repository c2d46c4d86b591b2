// The executable's main on real desktops. The program reads no command line: on Windows the
// Win32 port reads what the screen-saver settings ask (/s, /p HWND, /c), as the X11 port
// reads XSCREENSAVER_WINDOW.
//
// On Windows this main, not the program's WinMain, is where the .scr starts: the C runtime
// calls main when the executable has one, and Windows compilers give WinMain C linkage, so
// the program's WinMain would otherwise be called before Application exists.
#include "DesktopRun.h"

int main() {
    return RunOnDesktop();
}
