#include "WaylandPixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform.h"
#include "WaylandBuffers.h"

namespace platform::wl {

namespace {

size_t WholePages(size_t bytes) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Writes all of `bytes` at `offset`, however the kernel splits it.
bool WriteAll(int fd, const void* from, size_t bytes, off_t offset) {
    const auto* at = static_cast<const char*>(from);
    while (bytes > 0) {
        const ssize_t written = pwrite(fd, at, bytes, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        bytes -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

}  // namespace

WindowPixels::~WindowPixels() {
    if (pixels_)
        munmap(pixels_, length_);
}

void WindowPixels::Make(int width, int height) {
    const size_t length = WholePages(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    void* memory =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw Error(std::string("cannot make memory for a window's pixels: ") +
                    std::strerror(errno));
    if (pixels_)
        munmap(pixels_, length_);
    pixels_ = static_cast<uint32_t*>(memory);
    length_ = length;
    width_ = width;
    height_ = height;
    under_ = nullptr;
}

void WindowPixels::Copy(uint32_t* to, const std::vector<TRect>& parts) const {
    for (const TRect& part : parts)
        for (int y = part.Top; y < part.Bottom; ++y) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * width_ + part.Left;
            std::memcpy(to + at, pixels_ + at, static_cast<size_t>(part.Width()) * 4);
        }
}

bool WindowPixels::Write(const ShmBuffer& buffer, const std::vector<TRect>& parts) const {
    for (const TRect& part : parts) {
        // Whole rows lie one after the other: one write for all of them.
        const bool wholeRows = part.Left == 0 && part.Right == width_;
        const int rows = wholeRows ? 1 : part.Height();
        const size_t bytes = static_cast<size_t>(part.Width()) * 4 *
                             static_cast<size_t>(wholeRows ? part.Height() : 1);
        for (int row = 0; row < rows; ++row) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(part.Top + row) * width_ + part.Left;
            if (!WriteAll(buffer.Fd(), pixels_ + at, bytes, static_cast<off_t>(at) * 4))
                return false;
        }
    }
    return true;
}

bool WindowPixels::Share(ShmBuffer& buffer, const std::vector<TRect>& missing) {
    size_t area = 0;
    for (const TRect& part : missing)
        area += static_cast<size_t>(part.Width()) * static_cast<size_t>(part.Height());
    if (area > static_cast<size_t>(width_) * static_cast<size_t>(height_) / 8) {
        // A large part (the whole picture, after a full repaint) goes through the buffer's
        // descriptor and the view is mapped afresh over it: copied through a mapping, both
        // pictures' pages would be mapped here at once, twice the memory at its peak.
        if (!Write(buffer, missing))
            return false;
        if (mmap(pixels_, length_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, buffer.Fd(),
                 0) == MAP_FAILED)
            return false;
    } else {
        // Small parts (the steady tick's strips) are copied through a mapping of the buffer
        // that then takes the view's place: the pages they touch come along mapped, where
        // the program is likely to draw next.
        void* scratch = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_SHARED, buffer.Fd(), 0);
        if (scratch == MAP_FAILED)
            return false;
        // The rows of each part mapped in one call, not a page fault for each page: a tall
        // narrow part touches a page a row.
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        for (const TRect& part : missing) {
            const auto from = reinterpret_cast<uintptr_t>(
                static_cast<uint32_t*>(scratch) + static_cast<ptrdiff_t>(part.Top) * width_);
            const auto to = reinterpret_cast<uintptr_t>(
                static_cast<uint32_t*>(scratch) + static_cast<ptrdiff_t>(part.Bottom) * width_);
            const uintptr_t start = from / page * page;
            // Where the kernel cannot (before 5.14), the copy faults them in as before.
            madvise(reinterpret_cast<void*>(start), to - start, MADV_POPULATE_WRITE);
        }
        Copy(static_cast<uint32_t*>(scratch), missing);
        if (mremap(scratch, length_, length_, MREMAP_MAYMOVE | MREMAP_FIXED, pixels_) ==
            MAP_FAILED) {
            munmap(scratch, length_);
            return false;
        }
    }
    under_ = &buffer;
    return true;
}

bool WindowPixels::CopyInto(ShmBuffer& buffer, const std::vector<TRect>& missing) const {
    return Write(buffer, missing);
}

bool WindowPixels::Keep() {
    if (!under_)
        return true;
    // Copy-on-write: the pages the program draws on become its own, the rest stay the
    // buffer's until then.
    if (mmap(pixels_, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, under_->Fd(), 0) ==
        MAP_FAILED)
        return false;
    under_ = nullptr;
    return true;
}

}  // namespace platform::wl
