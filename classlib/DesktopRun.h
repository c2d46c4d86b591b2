// Running the program on a real desktop: in a Wayland session on the compositor's outputs; on
// X11 in a full-screen window of its own, or in the window a screen-saver host names in
// XSCREENSAVER_WINDOW; on Windows in a full-screen window of the Win32 port, or in the preview
// of the screen-saver settings. Problems of the installation (no display, no such window) are
// told before any window exists: on standard error on X11, in a message box on Windows.
#pragma once

// What the program tells the desktop about itself before its application exists. The
// program defines DesktopProgram, as it defines WinMain.
struct TDesktopProgram {
    // Starts the messages told before the application is up (the caption of the box on
    // Windows) and the one printed when the X display is lost.
    const char* Name;
    // The name its windows are registered under on Windows.
    const char* WindowClass;
    // The environment variable in which a user names the output the program shows on in a
    // Wayland session ("DP-2"); the others are covered in black.
    const char* OutputVariable;
};
extern const TDesktopProgram DesktopProgram;

// Opens the desktop and runs the program on it; the exit status.
int RunOnDesktop();
