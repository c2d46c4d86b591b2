// RunOnDesktop for Windows: the program in a full-screen window of the Win32 port, or in the
// preview of the screen-saver settings when they start it so; their Settings button gets the
// port's box for a saver without settings. There is no console to write to, so problems of
// the installation are told in a message box.
#include "DesktopRun.h"

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <exception>
#include <optional>
#include <string>

#include "DesktopStart.h"
#include "Win32Platform.h"
#include "Win32Text.h"

int RunOnDesktop() {
    try {
        const platform::SaverCommand command = platform::Win32Platform::ThisCommand();
        if (command.Kind == platform::SaverCommand::Mode::Settings) {
            platform::Win32Platform::ShowNoSettings(command, DesktopProgram.Name);
            return 0;
        }
        return RunProgramOnNewDesktop<platform::Win32Platform>(
            [&command](std::optional<platform::Win32Platform>& desktop) {
                platform::Win32Platform::Options options;
                options.WindowClass = DesktopProgram.WindowClass;
                options.Command = command;
                desktop.emplace(options);
            });
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, platform::Utf8ToWide(error.what()).c_str(),
                    platform::Utf8ToWide(DesktopProgram.Name).c_str(),
                    MB_OK | MB_ICONERROR | MB_TOPMOST);
        return 1;
    }
}
