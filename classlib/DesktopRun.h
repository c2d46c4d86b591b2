// Running the program on a real desktop, through the X11 port: in a full-screen window of
// its own, or in the window a screen-saver host names in XSCREENSAVER_WINDOW. Problems of
// the installation (no display, no such window) are told on standard error before any
// window exists.
#pragma once

// Opens the desktop and runs the program on it; the exit status.
int RunOnDesktop();
