// How a desktop's own modifier and button state reads as our ShiftFlags, written once as a
// table per desktop: each entry pairs one of the desktop's bits (or keys) with our flag.
#pragma once

#include <cstddef>

#include "Platform.h"

namespace platform {

struct FlagMapping {
    unsigned long Desktop;  // the desktop's bit or key code
    unsigned Flag;          // the ShiftFlags it stands for
};

// The flags of every entry for which held(entry.Desktop) is true.
template <size_t N, class Held>
unsigned FlagsWhere(const FlagMapping (&table)[N], Held held) {
    unsigned flags = 0;
    for (const FlagMapping& entry : table)
        if (held(entry.Desktop))
            flags |= entry.Flag;
    return flags;
}

// The flags of every entry whose bit is set in `state`.
template <size_t N>
unsigned FlagsOfBits(unsigned long state, const FlagMapping (&table)[N]) {
    return FlagsWhere(table, [state](unsigned long bit) { return (state & bit) != 0; });
}

}  // namespace platform
