// The pointer's look over the Wayland port's surfaces, drawn by the port itself into small
// shared buffers: no cursor theme is looked up or loaded.
#pragma once

#include <memory>

#include "CursorShapes.h"
#include "Platform.h"
#include "WaylandBuffers.h"

struct wl_compositor;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

namespace platform::wl {

class Cursors {
public:
    Cursors(wl_compositor* compositor, wl_shm* shm);
    ~Cursors();
    Cursors(const Cursors&) = delete;
    Cursors& operator=(const Cursors&) = delete;

    // Shows `cursor` for `pointer`, which entered a surface with `serial`.
    void Show(wl_pointer* pointer, uint32_t serial, Cursor cursor);

private:
    struct Look {
        wl_surface* Surface = nullptr;
        std::unique_ptr<ShmBuffer> Buffer;
        CursorDrawing Shape;
    };
    Look Make(const CursorDrawing& shape);

    wl_compositor* compositor_;
    wl_shm* shm_;
    Look arrow_;
    Look cross_;
};

}  // namespace platform::wl
