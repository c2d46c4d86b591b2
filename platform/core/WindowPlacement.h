// Where a new top-level window goes, the same on every desktop: the rectangle its client
// area covers on the screen, before the desktop adds any frame of its own.
#pragma once

#include "Platform.h"

namespace platform {

// A full-screen window covers `monitor`; a dialog's client area sits in the middle of it;
// any other window goes where it asked to be. A window is never smaller than one pixel a
// side, as no desktop makes an empty one.
TRect ClientPlacement(const WindowOptions& options, const TRect& monitor);

}  // namespace platform
