/*
 * Keeps one black window per given place through callbacks handed to the cover set: Place creates,
 * moves or destroys covers, and Show, Hide and SetCursor run over those that exist. The cursor is
 * remembered as well as applied, so a cover made later starts with it. The handle list is a copy
 * of the set, refilled at the end of Place and emptied by Clear.
 */
#include "X11Covers.h"

#include <optional>

#include "X11Connection.h"

namespace platform::x11 {

void Covers::Place(const std::vector<TRect>& places, bool shown,
                   const std::function<::Window()>& topLevel) {
    Display* display = connection_.Raw();
    // Right below the window, whichever of it and its frame is the root's child.
    auto stackBelowWindow = [&](::Window cover) {
        XWindowChanges changes{};
        // X fails the request with BadMatch unless both windows have the same parent, so a window
        // inside a frame cannot be named here.
        changes.sibling = topLevel();
        changes.stack_mode = Below;
        XConfigureWindow(display, cover, CWSibling | CWStackMode, &changes);
    };
    set_.Reconcile(
        places,
        [&](const TRect& place) -> std::optional<::Window> {
            // The server paints it black, and keys and moves over it go nowhere.
            XSetWindowAttributes attributes{};
            attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
            attributes.border_pixel = 0;
            attributes.override_redirect = True;
            attributes.event_mask = ButtonPressMask;
            // Still 0 before the first SetCursor, which X reads as None: the cover then shows its
            // parent's cursor.
            attributes.cursor = cursor_;
            const ::Window cover = XCreateWindow(
                display, connection_.Root(), place.Left, place.Top,
                static_cast<unsigned>(place.Width()), static_cast<unsigned>(place.Height()), 0,
                CopyFromParent, InputOutput, CopyFromParent,
                CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWCursor,
                &attributes);
            if (shown) {
                // Mapping lifts the cover to the top of the stack, so the restacking has to come
                // second.
                XMapRaised(display, cover);
                stackBelowWindow(cover);
            }
            return cover;
        },
        [&](::Window cover, const TRect& place) {
            XMoveResizeWindow(display, cover, place.Left, place.Top,
                              static_cast<unsigned>(place.Width()),
                              static_cast<unsigned>(place.Height()));
            if (shown)
                stackBelowWindow(cover);
        },
        [display](::Window cover) { XDestroyWindow(display, cover); });
    NoteHandles();
}

// Unlike Place, this leaves the covers on top of the stack: one that overlaps the window hides it
// until the window is raised.
void Covers::Show() {
    set_.ForEach([this](::Window cover) { XMapRaised(connection_.Raw(), cover); });
}

void Covers::Hide() {
    set_.ForEach([this](::Window cover) { XUnmapWindow(connection_.Raw(), cover); });
}

void Covers::Clear() {
    set_.Clear([this](::Window cover) { XDestroyWindow(connection_.Raw(), cover); });
    handles_.clear();
}

void Covers::SetCursor(unsigned long cursor) {
    cursor_ = cursor;
    set_.ForEach([this](::Window cover) { XDefineCursor(connection_.Raw(), cover, cursor_); });
}

void Covers::NoteHandles() {
    handles_.clear();
    set_.ForEach([this](::Window cover) { handles_.push_back(cover); });
}

}  // namespace platform::x11
