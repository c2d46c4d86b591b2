#include "DesktopRun.h"

#include <exception>
#include <memory>
#include <string>

#include "Desktop.h"
#include "JPEGImage.h"

// As Startup.h declares it; that header's stand-ins for WinMain's types cannot meet
// windows.h in one file.
int RunProgram(platform::Platform& desktop);

// The desktop opens as it asks (a Wayland session, an X display or a host's window, the
// Windows settings' preview); the program runs on it with its pictures decoding as they load.
int RunOnDesktop() {
    const platform::DesktopNames names{DesktopProgram.Name, DesktopProgram.WindowClass,
                                       DesktopProgram.OutputVariable};
    try {
        std::unique_ptr<platform::Platform> desktop = platform::OpenPlatform(names);
        if (!desktop)
            return 0;
        TJPEGImage::DecodeOnLoad = true;
        return RunProgram(*desktop);
    } catch (const platform::DesktopUnavailable& error) {
        for (const std::string& reason : error.Reasons())
            platform::TellFailure(names, reason);
        return 1;
    } catch (const std::exception& error) {
        platform::TellFailure(names, error.what());
        return 1;
    }
}
