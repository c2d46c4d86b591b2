/*
 * Brackets WinMain with setup and teardown: class names are registered first, and Application is
 * deleted before Screen, the reverse of their creation.
 */
#include "Startup.h"

#include "Application.h"
#include "Screen.h"
#include "StandardClasses.h"

int RunProgram(platform::Platform& desktop) {
    RegisterStandardClasses();
    Screen = new TScreen(desktop);
    Application = new TApplication(desktop);
    static char emptyCommandLine[] = "";
    int result = WinMain(nullptr, nullptr, emptyCommandLine, 1);
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    return result;
}
