// What the X11 port's top-level windows tell the window manager, as properties and as the
// messages a running manager takes for a window it already manages: the protocols, class,
// hints, title and icon, full screen and above the others, and the activation. Private to
// the X11 port.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"

namespace platform::x11 {

class Connection;

// Everything a new window of `width` x `height` made with `options` says of itself before it
// is first mapped; a dialog is transient for `owner` (0: none).
void SetProperties(Connection& connection, ::Window window, const WindowOptions& options,
                   ::Window owner, int width, int height);
void SetTitle(Connection& connection, ::Window window, const std::string& utf8);
// ARGB pixels, 0xAARRGGBB, row after row.
void SetIcon(Connection& connection, ::Window window, const std::vector<uint32_t>& argb, int width,
             int height);
// The server's time now, as the user's last: what a manager that prevents focus stealing
// weighs a new full-screen window's map by.
void SetUserTimeNow(Connection& connection, ::Window window);
// Asks a running manager for full screen and above the others (`add`), or to take full
// screen away.
void AskForFullScreen(Connection& connection, ::Window window, bool add = true);
// Asks the manager to give the window the focus, with the server's time now as the user's.
void Activate(Connection& connection, ::Window window);

}  // namespace platform::x11
