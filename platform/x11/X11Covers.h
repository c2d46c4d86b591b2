// The covers of the X11 port's full-screen window: a plain black window on every monitor but
// the main one, kept in step with the monitors as CoverSet keeps them, shown and hidden with
// the window and showing its cursor. Override-redirect: no window manager decorates, places
// or focuses them; they ask for nothing but presses, which the port takes as a request to
// close. Private to the X11 port; the UI thread's.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "CoverSet.h"
#include "Geometry.h"

namespace platform::x11 {

class Connection;

class Covers {
public:
    explicit Covers(Connection& connection) : connection_(connection) {}
    // Clear first: the covers go with the connection, whatever is left of them.
    Covers(const Covers&) = delete;
    Covers& operator=(const Covers&) = delete;

    // One cover for each of `places`. While the window is shown, `topLevel` gives the root's
    // child that holds it (the window, or a window manager's frame), and a cover made or
    // moved goes right below that: one that now overlaps the main monitor (a larger clone)
    // must not hide the window.
    void Place(const std::vector<TRect>& places, bool shown,
               const std::function<::Window()>& topLevel);
    void Show();
    void Hide();
    // Destroys every cover, as when the window goes.
    void Clear();
    void SetCursor(unsigned long cursor);

    bool Has(::Window handle) const { return set_.Contains(handle); }
    // The covers' X windows, in the order of the places.
    const std::vector<::Window>& Handles() const { return handles_; }

private:
    void NoteHandles();

    Connection& connection_;
    CoverSet<::Window> set_;
    std::vector<::Window> handles_;
    unsigned long cursor_ = 0;  // 0 until the window sets one
};

}  // namespace platform::x11
