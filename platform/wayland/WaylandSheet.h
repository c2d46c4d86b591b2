// One surface of a Wayland window on one output, with the role that places it: an overlay
// layer surface where the compositor has the layer shell, else an xdg toplevel (full screen
// on its output when the window is); or, for a dialog over a full-screen window, a
// subsurface of that window's surface, which no other surface can come between. It shows
// the pixels it is given through a pair of shared buffers, committing at once while one is
// free: presents that come while the compositor holds both are merged into the commit its
// next release allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "WaylandBuffers.h"

struct wl_array;
struct wl_callback;
struct wl_subsurface;
struct wl_surface;
struct xdg_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

namespace platform {
class WaylandWindow;
}  // namespace platform

namespace platform::wl {

struct Globals;
struct Output;

class Sheet {
public:
    enum class Kind { FullScreen, Cover, Dialog };

    // `width` x `height` real pixels on `output`. The surface's user data is `owner`.
    Sheet(Globals& globals, WaylandWindow* owner, Kind kind, Output* output, int width, int height,
          const std::string& title);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    wl_surface* Surface() const { return surface_; }
    // The output's whole scale, as wl_output tells it.
    int Scale() const;
    // A place in the surface's coordinates, in its real pixels.
    TPoint RealPoint(double x, double y) const;
    Kind Role() const { return kind_; }
    Output* On() const { return output_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Where the pixels presented go in it: all of it, unless the compositor gave a
    // full-screen surface more than its output (see SpanLayout).
    const TRect& Picture() const { return picture_; }
    // The compositor sized the full-screen surface to more than its output (cage gives
    // each one the whole layout of all outputs): its logical size then, else 0 x 0.
    bool Spans() const { return spanWidth_ > 0; }
    int SpanWidth() const { return spanWidth_; }
    int SpanHeight() const { return spanHeight_; }
    // The real length of `logical` units at its scale.
    int RealLength(int logical) const;
    // Makes it `width` x `height` real pixels, the pixels presented at `picture` in it and
    // black around them.
    void SpanLayout(int width, int height, const TRect& picture);
    // Shown as part of another sheet's surface.
    bool OverParent() const { return subsurface_ != nullptr; }
    // The sheet it was last shown over (compared only: it may be gone).
    const Sheet* Parent() const { return parent_; }
    // Whether the parent's size has changed since it was shown over it.
    bool ParentResized(const Sheet& parent) const {
        return parent.width_ != parentWidth_ || parent.height_ != parentHeight_;
    }

    // Gives the surface its role and asks the compositor to place it; the first picture
    // goes up once the compositor has answered.
    void Map();
    // Shows it as a subsurface of `parent`, above it, its corner at `x`, `y` of the parent's
    // real pixels.
    void MapAbove(Sheet& parent, int x, int y);
    void Unmap();
    // Unmapped, then on `output` at `width` x `height` real pixels once mapped again; false
    // when the memory for that size cannot be had (see Starved).
    bool MoveTo(Output* output, int width, int height);
    // No memory for its size: it shows black over all of it, presents are dropped, and
    // StarvedMessage says why.
    bool Starved() const { return starved_; }
    const std::string& StarvedMessage() const { return starvedMessage_; }
    // The parts of `source` (null: black) that changed; they go up at once, or when the
    // compositor gives back a buffer.
    void Present(const uint32_t* source, int pitch, const std::vector<TRect>& rects);
    void SetTitle(const std::string& title);
    // The outputs changed: a full-screen toplevel the compositor configures without full
    // screen asks for it again, a few times at most until the next change.
    void AllowFullScreenAsks();

    // The compositor's events, as C callbacks with the sheet as their data.
    static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                          uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);
    static void XdgConfigure(void* data, xdg_surface* xdg, uint32_t serial);
    static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  wl_array* states);
    static void ToplevelClose(void* data, xdg_toplevel* toplevel);
    static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, uint32_t scale120);

private:
    // A pair of buffers of that size, or, when the memory cannot be had and a viewport can
    // stretch them, small black ones (Starved). Throws platform::Error otherwise.
    std::unique_ptr<BufferPair> MakeBuffers(int width, int height);
    // Commits what is pending if the compositor is ready for it and a buffer is free.
    void Commit();
    // One changed part of the buffer, told to the compositor in units it need not round.
    void Damage(const TRect& part);
    static int OuterUnit(int real, int realSize, int logicalSize, bool after);
    // The next commit sends all of it.
    void DamageAll();
    // Asks for full screen on its output again, if it is a full-screen toplevel and has asks
    // left.
    void AskFullScreenAgain();
    // The compositor gave the surface a size in its own units.
    void NoteSize(int width, int height);
    // The scale in 120ths: the one the compositor prefers for the surface, else the output's.
    int Scale120() const;
    // Real lengths of the surface in the units it is shown at.
    int LogicalX(int real) const;
    int LogicalY(int real) const;
    // Shows it at that logical size.
    void ShowAt(int logicalWidth, int logicalHeight);

    Globals* globals_;
    WaylandWindow* owner_;
    Kind kind_;
    Output* output_;
    int width_;
    int height_;
    std::string title_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    const Sheet* parent_ = nullptr;
    int parentWidth_ = 0;
    int parentHeight_ = 0;
    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    bool configured_ = false;
    int fullScreenAsks_ = 0;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    int scale120_ = 0;  // none told yet
    // What it is shown at, in the compositor's units; 0 until known.
    int logicalWidth_ = 0;
    int logicalHeight_ = 0;
    TRect picture_;
    int spanWidth_ = 0;
    int spanHeight_ = 0;
    std::unique_ptr<BufferPair> buffers_;
    bool starved_ = false;
    std::string starvedMessage_;
    const uint32_t* source_ = nullptr;
    int pitch_ = 0;
    std::vector<TRect> damage_;  // presented since the last commit
};

}  // namespace platform::wl
