// The one entry point of the Wayland port's module, the shared object the desktop's opener
// loads only when a Wayland session asks for it, so a run on an X display never maps
// libwayland-client and libffi. Plain C, so nothing but this one symbol has to match between
// the program and the module; the platform it makes is then used through Platform.h's
// virtual calls, which is why the module is refused unless it was built from the same seam.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name the module exports its SaverWaylandOpen under.
#define SAVER_WAYLAND_MODULE_ENTRY "SaverWaylandOpen"

enum SaverWaylandOutcome {
    // Platform holds the port.
    SaverWaylandOpened = 0,
    // The compositor cannot be reached or lacks what the port needs, or the module was built
    // for another program (its Build differs): Reason says why, and the X display may be
    // tried instead.
    SaverWaylandUnavailable = 1,
    // The port failed in a way no other desktop mends (a second platform in the process, no
    // memory): Reason says why.
    SaverWaylandFailed = 2,
};

struct SaverWaylandRequest {
    // What the program was built from: its version and a digest of the platform seam. The
    // module compares it with its own before it makes anything.
    const char* Build;
    const char* ProgramName;
    // The output the user named, or null for the first the compositor lists.
    const char* MainOutput;
    // Out: a platform::Platform* made with new, which the caller owns, when opened.
    void* Platform;
    // Out: why not, ended by a NUL, when not opened.
    char Reason[512];
};

typedef int (*SaverWaylandOpenFunction)(struct SaverWaylandRequest* request);

#ifdef __cplusplus
}
#endif
