// The compositor's objects the Wayland port binds, and what it knows of each output. Shared
// by the port's platform and its windows only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform {
class WaylandPlatform;
}  // namespace platform

namespace platform::wl {

struct Output {
    wl_output* Proxy = nullptr;
    // Where the compositor tells outputs' names this way only (wl_output before version 4).
    zxdg_output_v1* Xdg = nullptr;
    uint32_t Global = 0;  // the registry's name for it
    // The connector's name ("HEADLESS-1", "DP-2"), where the compositor tells it.
    std::string Name;
    // The current mode, in real pixels, and the scale the compositor draws it at.
    int Width = 0;
    int Height = 0;
    int Scale = 1;
    // Its top left corner in the compositor's layout of all outputs, in logical units.
    int X = 0;
    int Y = 0;
    // Told by xdg-output, which wins over wl_output's geometry.
    bool XdgPlaced = false;
    // Its size in the layout, in logical units, where xdg-output tells it; else 0.
    int LogicalWidth = 0;
    int LogicalHeight = 0;
    // Told to the windows once its first description is complete.
    bool Announced = false;
    // The compositor closed a surface of ours there: it no longer shows the output, so none
    // goes there again.
    bool Closed = false;
    WaylandPlatform* Platform = nullptr;
};

// A seat: a pointer and a keyboard that go together, each there while the seat says it has
// one. A mouse unplugged and plugged in again is a pointer that goes and a new one that comes.
struct Seat {
    wl_seat* Proxy = nullptr;
    uint32_t Global = 0;
    uint32_t Version = 0;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    WaylandPlatform* Platform = nullptr;
};

struct Globals {
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    // Where dialogs go over a full-screen surface, as part of it.
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    // Every seat the compositor has; a press or key on any of them counts.
    std::vector<std::unique_ptr<Seat>> Seats;
    zwlr_layer_shell_v1* LayerShell = nullptr;
    xdg_wm_base* WmBase = nullptr;
    // Where offered, surfaces are sized in logical units through a viewport, and dialogs
    // learn the scale, whole or not, of the output they are on.
    wp_viewporter* Viewporter = nullptr;
    wp_fractional_scale_manager_v1* FractionalScale = nullptr;
    // Names the outputs where wl_output is older than version 4 (mutter 43).
    zxdg_output_manager_v1* XdgOutputs = nullptr;
    // In the order the compositor listed them.
    std::vector<std::unique_ptr<Output>> Outputs;
};

}  // namespace platform::wl
