#include "WaylandCursors.h"

#include <wayland-client.h>

namespace platform::wl {

Cursors::Cursors(wl_compositor* compositor, wl_shm* shm)
    : compositor_(compositor),
      shm_(shm),
      arrow_(Make(ArrowCursorShape)),
      cross_(Make(CrossCursorShape)) {}

Cursors::~Cursors() {
    for (Look* look : {&arrow_, &cross_})
        if (look->Surface)
            wl_surface_destroy(look->Surface);
}

Cursors::Look Cursors::Make(const CursorDrawing& shape) {
    Look look;
    look.Shape = shape;
    look.Buffer =
        std::make_unique<ShmBuffer>(shm_, shape.Width, shape.Height, WL_SHM_FORMAT_ARGB8888);
    for (int y = 0; y < shape.Height; ++y)
        for (int x = 0; x < shape.Width; ++x) {
            const char c = shape.Rows[y][x];
            look.Buffer->Pixels()[y * shape.Width + x] = c == 'X'   ? 0xFF000000u
                                                         : c == '.' ? 0xFFFFFFFFu
                                                                    : 0u;
        }
    look.Surface = wl_compositor_create_surface(compositor_);
    wl_surface_attach(look.Surface, look.Buffer->Raw(), 0, 0);
    wl_surface_damage_buffer(look.Surface, 0, 0, shape.Width, shape.Height);
    wl_surface_commit(look.Surface);
    return look;
}

void Cursors::Show(wl_pointer* pointer, uint32_t serial, Cursor cursor) {
    const Look& look = cursor == Cursor::Cross ? cross_ : arrow_;
    wl_pointer_set_cursor(pointer, serial, look.Surface, look.Shape.HotX, look.Shape.HotY);
}

}  // namespace platform::wl
