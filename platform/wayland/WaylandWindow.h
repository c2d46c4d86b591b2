// A top-level window of the Wayland port. Its pixels live in memory of its own, which the
// class library draws on; Present copies the parts it names into whichever of two shared
// buffers the compositor is not reading and damages only those parts. A full-screen window is
// one surface on the main output and a black cover on each other output; a dialog is a
// surface of its own size in the middle of the main output, part of the full-screen window's
// surface while one is shown. Every call belongs to the UI thread. A window that outlives its
// platform becomes an empty shell.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform.h"
#include "WaylandPixels.h"

struct wl_surface;

namespace platform {

class WaylandPlatform;
namespace wl {
class Sheet;
struct Output;
}  // namespace wl

class WaylandWindow : public Window {
public:
    WaylandWindow(WaylandPlatform* platform, const WindowOptions& options);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    PixelBuffer Surface() override;
    void Show() override;
    void Hide() override;
    void Present(const std::vector<TRect>& rects) override;
    void SetCursor(Cursor cursor) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;

    // The port's own: what its platform asks of a window.
    bool Owns(wl_surface* surface) const;
    // A black surface on another output, not the program's.
    bool IsCover(wl_surface* surface) const;
    // Black at that place of the surface: a cover, or a full-screen surface's part off
    // the main output.
    bool OnCover(wl_surface* surface, double x, double y) const;
    // Its main surface while it is shown full screen, else null.
    wl::Sheet* ShownFullScreen() const;
    // A dialog shown as part of a full-screen window's surface.
    bool ShownOverFullScreen() const;
    // A place in the surface's coordinates, in its real pixels.
    TPoint RealPoint(wl_surface* surface, double x, double y) const;
    Cursor CursorWanted() const { return cursor_; }
    // The compositor closed one of its surfaces.
    void NoteClosed();
    // Outputs came, went or changed size: a full-screen window covers each output that
    // shows, its own surface on the main one (moved there, at its size, when that changed),
    // a cover on each other. Called outside the compositor's callbacks.
    void Rearrange();
    // A dialog shown over a full-screen surface that has since been replaced goes over the
    // one shown now. Called after every window has rearranged itself.
    void FollowFullScreen();
    // A surface of it was taken off its output: the windows must be rearranged.
    void NoteRearrange();
    // Called when the platform goes away first.
    void Detach();

private:
    WaylandPlatform* platform_;
    WindowOptions options_;
    std::unique_ptr<wl::Sheet> main_;
    std::vector<std::unique_ptr<wl::Sheet>> covers_;
    wl::WindowPixels pixels_;
    int width_ = 0;
    int height_ = 0;
    bool firstSurface_ = true;
    // The size changed since the pixels were made: the next Surface makes them anew.
    bool stale_ = false;
    bool shown_ = false;
    // The outputs and their places at the last Rearrange: a change lets the surfaces ask
    // for full screen again.
    std::vector<wl::Output*> outputsSeen_;
    std::vector<TRect> placesSeen_;
    Cursor cursor_ = Cursor::Arrow;
};

}  // namespace platform
