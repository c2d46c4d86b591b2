// A window another program made for us to draw into (a desktop's screen blanker's full
// screen or preview), as it was when it was handed over: checked to be there and drawable,
// with its size and visual. Private to the X11 port.
#pragma once

#include <memory>

#include "X11Connection.h"

namespace platform::x11 {

struct HostWindow {
    ::Window Id = 0;
    int Width = 0;
    int Height = 0;
    VisualFormat Format;
};

// Throws platform::Error naming the window when there is none such on the display, or when
// its visual is not one we can draw on.
std::unique_ptr<HostWindow> ReadHostWindow(Connection& connection, ::Window id);

// Where the window of that size lies on the screen now (one round trip).
TRect ScreenPlace(Connection& connection, ::Window id, int width, int height);

// Where the program draws in a window of that size, in the window's coordinates: the part
// over the main monitor, as the window lies on the screen now (one round trip).
TRect DrawnArea(Connection& connection, ::Window id, int width, int height);

// Paints black what lies outside `area` (where the program draws) in `part` of the window,
// and sends it: nothing the program draws follows to send it, as the exposure of a part
// outside its surface may not even reach it.
void BlackenOutside(Connection& connection, ::Window id, GC gc, const TRect& area,
                    const TRect& part);

}  // namespace platform::x11
