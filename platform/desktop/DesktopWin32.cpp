#include "Desktop.h"

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include "Win32Platform.h"
#include "Win32Text.h"

namespace platform {

// The screen-saver settings say what they want on the command line: the Settings button's box
// for a saver without settings, or the program full screen or in their preview.
std::unique_ptr<Platform> OpenPlatform(const DesktopNames& names) {
    const SaverCommand command = Win32Platform::ThisCommand();
    if (command.Kind == SaverCommand::Mode::Settings) {
        Win32Platform::ShowNoSettings(command, names.ProgramName);
        return nullptr;
    }
    Win32Platform::Options options;
    options.WindowClass = names.WindowClass;
    options.Command = command;
    return std::make_unique<Win32Platform>(options);
}

// There is no console to write to.
void TellFailure(const DesktopNames& names, const std::string& text) {
    MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(names.ProgramName).c_str(),
                MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace platform
