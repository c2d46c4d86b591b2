// The monitors as Windows lists them, read into the layer's terms: the primary one, where a
// full-screen window and its covers go (MonitorLayout), and where a preview lies in the
// settings dialog's window. Private to the Win32 port.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include "Geometry.h"
#include "MonitorLayout.h"

namespace platform::win32 {

// The primary monitor's rectangle in screen coordinates.
TRect PrimaryMonitor();
// Where a full-screen window and its covers go on the monitors as they are now.
MonitorLayout Monitors();
// Where a preview lies in `host`'s client area, as the window is now.
TRect PreviewArea(HWND host);

}  // namespace platform::win32
