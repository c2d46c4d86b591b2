#include "WaylandPixels.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform.h"

namespace platform::wl {

WindowPixels::~WindowPixels() {
    if (pixels_)
        munmap(pixels_, length_);
}

void WindowPixels::Make(int width, int height) {
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    void* memory =
        length ? mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
               : nullptr;
    if (memory == MAP_FAILED)
        throw Error(std::string("cannot make memory for a window's pixels: ") +
                    std::strerror(errno));
    if (pixels_)
        munmap(pixels_, length_);
    pixels_ = static_cast<uint32_t*>(memory);
    length_ = length;
}

}  // namespace platform::wl
