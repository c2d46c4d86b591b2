// Lengths between a Wayland surface's real pixels and the compositor's logical units, where
// an output is drawn at a scale that need not be whole (1.5, given in 120ths). The port keeps
// its pictures in real pixels and tells the compositor their logical size (the viewport's
// destination), so the compositor scales them back to exactly the pixels they came from.
#pragma once

namespace platform::wl {

// The logical length of `real` pixels at a scale of `scale120` / 120, to the nearest unit.
constexpr int LogicalLength(int real, int scale120) {
    return scale120 > 0 ? (real * 120 + scale120 / 2) / scale120 : real;
}

// The real pixel under logical coordinate `at` of a surface `logical` units long shown from
// `real` pixels: the pointer's place in the program's pixels.
constexpr int RealCoordinate(double at, int real, int logical) {
    return static_cast<int>(logical > 0 ? at * real / logical : at);
}

}  // namespace platform::wl
