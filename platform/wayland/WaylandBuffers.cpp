#include "WaylandBuffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform.h"
#include "SurfaceParts.h"

namespace platform::wl {

namespace {

// Beyond this many parts a buffer's missing list becomes their bounding box: copying a
// little more costs less than keeping a long list.
constexpr size_t MostMissingParts = 32;
// A part of more than this share of a buffer (1/WriteThrough) goes in through the memory's
// descriptor, not the program's mapping of it: a whole repaint. A picture step (about an
// eighth of a screen, over all its rows) goes through the mapping, as written whole rows at a
// time it would copy the screen twice every few seconds.
constexpr size_t WriteThrough = 2;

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

// The rows `parts` cover, as runs [first, last) in order, each run once.
std::vector<std::pair<int, int>> RowRuns(const std::vector<TRect>& parts) {
    std::vector<std::pair<int, int>> runs;
    for (const TRect& part : parts)
        if (!part.IsEmpty())
            runs.emplace_back(part.Top, part.Bottom);
    std::sort(runs.begin(), runs.end());
    size_t merged = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].first <= runs[merged].second)
            runs[merged].second = std::max(runs[merged].second, runs[i].second);
        else
            runs[++merged] = runs[i];
    }
    runs.resize(runs.empty() ? 0 : merged + 1);
    return runs;
}

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height, uint32_t format)
    : width_(width), height_(height) {
    const int stride = width * 4;
    bytes_ = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("window-pixels", MFD_CLOEXEC);
    if (fd < 0)
        throw Error(std::string("cannot make shared memory for a window: ") + std::strerror(errno));
    if (ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
        const int error = errno;
        close(fd);
        throw Error(std::string("cannot make shared memory for a window: ") + std::strerror(error));
    }
    void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        const int error = errno;
        close(fd);
        throw Error(std::string("cannot map shared memory for a window: ") + std::strerror(error));
    }
    pixels_ = static_cast<uint32_t*>(memory);
    fd_ = fd;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The buffer keeps the memory; the pool is not needed after this. The descriptor is, for
    // the large parts written through it.
    wl_shm_pool_destroy(pool);
    static const wl_buffer_listener listener = {&ShmBuffer::Released};
    wl_buffer_add_listener(buffer_, &listener, this);
}

ShmBuffer::~ShmBuffer() {
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (pixels_)
        munmap(pixels_, bytes_);
    if (fd_ >= 0)
        close(fd_);
}

void ShmBuffer::Released(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->held_ = false;
    if (self->OnRelease)
        self->OnRelease();
}

BufferPair::BufferPair(wl_shm* shm, int width, int height, std::function<void()> onRelease)
    : buffers_{{shm, width, height, WL_SHM_FORMAT_XRGB8888},
               {shm, width, height, WL_SHM_FORMAT_XRGB8888}} {
    for (ShmBuffer& buffer : buffers_)
        buffer.OnRelease = onRelease;
    picture_ = {0, 0, width, height};
}

void BufferPair::Changed(const std::vector<TRect>& rects) {
    const TRect area{0, 0, buffers_[0].Width(), buffers_[0].Height()};
    for (std::vector<TRect>& missing : missing_) {
        ForEachPartOn(rects, area, [&missing](const TRect& part) { missing.push_back(part); });
        if (missing.size() > MostMissingParts) {
            TRect box;
            for (const TRect& part : missing)
                box = box.Union(part);
            missing.assign(1, box);
        }
    }
}

ShmBuffer* BufferPair::Fresh(const uint32_t* source, int pitch) {
    for (int i = 0; i < 2; ++i) {
        ShmBuffer& buffer = buffers_[i];
        if (buffer.Held())
            continue;
        const int width = buffer.Width();
        const int height = buffer.Height();
        size_t area = 0;
        for (const TRect& part : missing_[i])
            area += static_cast<size_t>(part.Width()) * static_cast<size_t>(part.Height());
        // A large part of a picture that fills the buffer (a whole repaint) goes in through the
        // descriptor, whole rows at a time (the rest of each row is the same picture): through
        // the mapping, every page of it would stay the program's, beside its own pixels, in
        // both buffers. The steady tick's strips go through the mapping: a call to the kernel
        // a row, or a page fault a page were they given back, cost more than all the rest of
        // a tick.
        if (source && pitch == width && picture_ == TRect{0, 0, width, height} &&
            area > static_cast<size_t>(width) * static_cast<size_t>(height) / WriteThrough) {
            const size_t row = static_cast<size_t>(width) * 4;
            bool written = true;
            for (const auto& [first, last] : RowRuns(missing_[i]))
                written =
                    written && WriteAll(buffer.Fd(), source + static_cast<ptrdiff_t>(first) * width,
                                        row * static_cast<size_t>(last - first),
                                        static_cast<off_t>(row * static_cast<size_t>(first)));
            if (written) {
                missing_[i].clear();
                return &buffer;
            }
            // Else through the mapping, below.
        }
        auto black = [](uint32_t* to, int pixels) {
            if (pixels > 0)
                std::memset(to, 0, static_cast<size_t>(pixels) * 4);
        };
        for (const TRect& part : missing_[i])
            for (int y = part.Top; y < part.Bottom; ++y) {
                uint32_t* row = buffer.Pixels() + static_cast<ptrdiff_t>(y) * width;
                // The row's part of the picture, and black on either side of it.
                const TRect inside = source && y >= picture_.Top && y < picture_.Bottom
                                         ? TRect{std::max(part.Left, picture_.Left), y,
                                                 std::min(part.Right, picture_.Right), y + 1}
                                         : TRect{};
                if (inside.IsEmpty()) {
                    black(row + part.Left, part.Width());
                    continue;
                }
                black(row + part.Left, inside.Left - part.Left);
                std::memcpy(row + inside.Left,
                            source + static_cast<ptrdiff_t>(y - picture_.Top) * pitch +
                                (inside.Left - picture_.Left),
                            static_cast<size_t>(inside.Width()) * 4);
                black(row + inside.Right, part.Right - inside.Right);
            }
        missing_[i].clear();
        return &buffer;
    }
    return nullptr;
}

}  // namespace platform::wl
