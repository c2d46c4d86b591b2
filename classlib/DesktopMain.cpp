// The executable's main on real desktops. The command line is not read: on Windows the
// program runs full screen whatever it is started with (/s, /p HWND, /c or nothing).
//
// On Windows this main, not the program's WinMain, is where the .scr starts: the C runtime
// calls main when the executable has one, and Windows compilers give WinMain C linkage, so
// the program's WinMain would otherwise be called before Application exists.
#include "DesktopRun.h"

int main() {
    return RunOnDesktop();
}
