#include "X11WindowList.h"

#include <algorithm>

#include "X11Window.h"

namespace platform::x11 {

void WindowList::Remove(X11Window* window) {
    all_.erase(std::remove(all_.begin(), all_.end(), window), all_.end());
    shown_.erase(std::remove(shown_.begin(), shown_.end(), window), shown_.end());
}

void WindowList::NoteShown(X11Window* window, bool shown) {
    shown_.erase(std::remove(shown_.begin(), shown_.end(), window), shown_.end());
    if (shown)
        shown_.push_back(window);
}

X11Window* WindowList::Find(unsigned long handle) const {
    for (X11Window* window : all_)
        if (window->Handle() == handle)
            return window;
    return nullptr;
}

X11Window* WindowList::FindCoverOwner(unsigned long handle) const {
    for (X11Window* window : all_)
        if (window->HasCover(handle))
            return window;
    return nullptr;
}

}  // namespace platform::x11
