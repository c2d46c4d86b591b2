// The pixels a Wayland window's program draws on, at one address for as long as they keep
// their size: a shared view of the very buffer the window's surface shows next, so a present
// attaches it with no copy, and only one buffer's pages are ever mapped here (as under X11,
// where the shared image is counted once). While the compositor reads the buffer under it,
// the view moves onto another one, brought up to date with the parts it missed; with none
// free it becomes private copy-on-write memory over the one it showed, which the compositor
// never sees. Fresh memory is private and black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace platform::wl {

class ShmBuffer;

class WindowPixels {
public:
    WindowPixels() = default;
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // `width` x `height` black pixels of private memory, at a new address. Throws
    // platform::Error when the memory cannot be had.
    void Make(int width, int height);
    uint32_t* Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The buffer the view shows, or null while its memory is private.
    const ShmBuffer* Under() const { return under_; }
    // Puts `buffer` (of the view's size) under the address, after the parts of the picture
    // it lacks (`missing`) are written into it. False, the view unchanged, when the memory
    // cannot be mapped.
    bool Share(ShmBuffer& buffer, const std::vector<TRect>& missing);
    // Writes the parts `missing` into `buffer` and leaves the view where it is.
    bool CopyInto(ShmBuffer& buffer, const std::vector<TRect>& missing) const;
    // Private memory with the same picture: the program may draw on while the compositor
    // reads the buffer it showed. False, the view unchanged, when the memory cannot be had.
    bool Keep();

private:
    // Copies the parts from the view into `to`, a mapping of a buffer of its size.
    void Copy(uint32_t* to, const std::vector<TRect>& parts) const;
    // Writes the parts through the buffer's descriptor, mapping none of it.
    bool Write(const ShmBuffer& buffer, const std::vector<TRect>& parts) const;

    uint32_t* pixels_ = nullptr;
    size_t length_ = 0;  // of the mapping, whole pages
    int width_ = 0;
    int height_ = 0;
    const ShmBuffer* under_ = nullptr;
};

}  // namespace platform::wl
