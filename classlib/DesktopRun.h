// Running the program on a real desktop, through the X11 port. Problems of the installation
// (no display, no font) are told on standard error before any window exists.
#pragma once

// Checks the font, opens the desktop and runs the program on it; the exit status.
int RunOnDesktop();
