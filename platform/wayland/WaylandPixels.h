// The pixels a Wayland window's program draws on: private memory of their own, mapped
// anonymously so that a page the program never draws on (the black of a fresh window) costs
// nothing until it does, where a filled array would hold every page from the start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::wl {

class WindowPixels {
public:
    WindowPixels() = default;
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // `width` x `height` black pixels at a new address. Throws platform::Error when the
    // memory cannot be had.
    void Make(int width, int height);
    uint32_t* Pixels() const { return pixels_; }

private:
    uint32_t* pixels_ = nullptr;
    size_t length_ = 0;  // of the mapping
};

}  // namespace platform::wl
