// What both desktops' RunOnDesktop share: the program runs on a newly opened desktop with its
// pictures decoding as they load.
#pragma once

#include <optional>

#include "JPEGImage.h"
#include "Platform.h"

// As Startup.h declares it; that header's stand-ins for WinMain's types cannot meet
// windows.h in one file.
int RunProgram(platform::Platform& desktop);

// `open(desktop)` emplaces the desktop into the std::optional<TDesktop> it is given; its
// failure propagates. Returns the program's exit status.
template <class TDesktop, class TOpen>
int RunProgramOnNewDesktop(TOpen open) {
    std::optional<TDesktop> desktop;
    open(desktop);
    TJPEGImage::DecodeOnLoad = true;
    return RunProgram(*desktop);
}
