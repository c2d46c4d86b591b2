// The X11 port's windows, in the order they were made and in the order they were shown:
// how an X event finds its window, and which window has the keyboard. Private to the X11
// port; the UI thread's.
#pragma once

#include <vector>

namespace platform {

class X11Window;

namespace x11 {

class WindowList {
public:
    void Add(X11Window* window) { all_.push_back(window); }
    // Drops the window from both orders.
    void Remove(X11Window* window);
    void NoteShown(X11Window* window, bool shown);

    // The window whose X window is `handle`.
    X11Window* Find(unsigned long handle) const;
    // The full-screen window one of whose covers is `handle`.
    X11Window* FindCoverOwner(unsigned long handle) const;
    // The window shown last has the keyboard, as the window manager would give it the focus;
    // without one, X sends keys to whatever lies under the pointer.
    X11Window* KeyboardTarget() const { return shown_.empty() ? nullptr : shown_.back(); }
    const std::vector<X11Window*>& All() const { return all_; }
    // The shown windows, the one shown last at the end.
    const std::vector<X11Window*>& Shown() const { return shown_; }

private:
    std::vector<X11Window*> all_;    // in creation order
    std::vector<X11Window*> shown_;  // the one shown last at the end
};

}  // namespace x11
}  // namespace platform
