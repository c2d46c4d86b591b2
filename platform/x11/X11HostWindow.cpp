/*
 * Checks a window that another program made, works out which part of it lies where the program
 * draws, and blackens the rest. ReadHostWindow takes the size once; the placing functions ask the
 * server anew at each call, since the window may have moved.
 */
#include "X11HostWindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "MonitorLayout.h"
#include "Platform.h"
#include "SystemText.h"

namespace platform::x11 {

std::unique_ptr<HostWindow> ReadHostWindow(Connection& connection, ::Window id) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%lx", id);
    XWindowAttributes attributes{};
    {
        // Without the trap a bad id would reach Xlib's default error handler, which ends the
        // process before the message below could be thrown.
        Connection::ErrorTrap trap(connection);
        if (!XGetWindowAttributes(connection.Raw(), id, &attributes) || trap.Sync() != 0)
            throw Error(std::string("there is no window ") + name + " on the X display " +
                        QuotedText(connection.DisplayName()) + " to draw into");
    }
    auto host = std::make_unique<HostWindow>();
    if (!connection.FormatOf(attributes.visual, attributes.depth, host->Format))
        throw Error(std::string("the window ") + name + " shows " +
                    std::to_string(attributes.depth) +
                    "-bit color, which this program cannot draw on: it needs true color of 15 "
                    "bits or more");
    host->Id = id;
    host->Width = attributes.width;
    host->Height = attributes.height;
    return host;
}

TRect ScreenPlace(Connection& connection, ::Window id, int width, int height) {
    int left = 0, top = 0;
    ::Window child = 0;
    // A window that is gone meanwhile reads as lying at the root's corner: its destruction
    // is on its way and ends the program.
    if (!XTranslateCoordinates(connection.Raw(), id, connection.Root(), 0, 0, &left, &top, &child))
        left = top = 0;
    return Bounds(left, top, width, height);
}

TRect DrawnArea(Connection& connection, ::Window id, int width, int height) {
    return HostedArea(ScreenPlace(connection, id, width, height), connection.Monitor());
}

// Paints with the foreground of `gc`, which the caller has set to black.
void BlackenOutside(Connection& connection, ::Window id, GC gc, const TRect& area,
                    const TRect& part) {
    const TRect& a = area;
    // Bands above and below at full width, then left and right between them, so none overlap. With
    // part (0,0)-(100,80) and area (20,10)-(80,60) they are (0,0)-(100,10), (0,60)-(100,80),
    // (0,10)-(20,60) and (80,10)-(100,60).
    const TRect outside[] = {
        {part.Left, part.Top, part.Right, std::min(part.Bottom, a.Top)},
        {part.Left, std::max(part.Top, a.Bottom), part.Right, part.Bottom},
        {part.Left, std::max(part.Top, a.Top), std::min(part.Right, a.Left),
         std::min(part.Bottom, a.Bottom)},
        {std::max(part.Left, a.Right), std::max(part.Top, a.Top), part.Right,
         std::min(part.Bottom, a.Bottom)},
    };
    bool filled = false;
    for (const TRect& r : outside) {
        // Where the part does not reach past the area, a band's edges meet or cross; a negative
        // width cast to unsigned would become huge.
        if (r.IsEmpty())
            continue;
        XFillRectangle(connection.Raw(), id, gc, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                       static_cast<unsigned>(r.Height()));
        filled = true;
    }
    if (filled)
        XFlush(connection.Raw());
}

}  // namespace platform::x11
