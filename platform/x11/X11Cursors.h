// The X11 port's two cursors, drawn by the port itself: the arrow and the cross that the
// program shows over a control that asks for it. Private to the X11 port.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// The arrow (hot spot at its tip) and the cross (hot spot at its centre), as cursors of
// `display`. The caller frees them with XFreeCursor.
::Cursor MakeArrowCursor(Display* display, ::Window root);
::Cursor MakeCrossCursor(Display* display, ::Window root);

}  // namespace platform::x11
