#include "WaylandBuffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "Platform.h"
#include "WaylandPixels.h"

namespace platform::wl {

namespace {

// Beyond this many parts a buffer's missing list becomes their bounding box: copying a
// little more costs less than keeping a long list.
constexpr size_t MostMissingParts = 32;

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
    // a window's view of the memory.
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
        for (const TRect& rect : rects) {
            const TRect cut = rect.Intersect(area);
            if (!cut.IsEmpty())
                missing.push_back(cut);
        }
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
        untouched_ = false;
        return &buffer;
    }
    return nullptr;
}

ShmBuffer* BufferPair::Direct(WindowPixels& view, bool present) {
    untouched_ = false;
    for (int i = 0; i < 2; ++i)
        if (view.Under() == &buffers_[i] && !buffers_[i].Held()) {
            // The program drew on it: it has everything.
            missing_[i].clear();
            viewPresented_ = present;
            return &buffers_[i];
        }
    for (int i = 0; i < 2; ++i) {
        ShmBuffer& buffer = buffers_[i];
        if (buffer.Held())
            continue;
        const bool moved = present && view.Share(buffer, missing_[i]);
        if (!moved && !view.CopyInto(buffer, missing_[i]))
            return nullptr;
        missing_[i].clear();
        if (moved)
            viewPresented_ = true;
        return &buffer;
    }
    return nullptr;
}

void BufferPair::Guard(WindowPixels& view) {
    const ShmBuffer* under = view.Under();
    if (!Has(under) || !under->Held())
        return;
    if (viewPresented_)
        for (int i = 0; i < 2; ++i)
            if (&buffers_[i] != under && !buffers_[i].Held() &&
                view.Share(buffers_[i], missing_[i])) {
                missing_[i].clear();
                return;
            }
    // Both held, or drawing not yet presented is in the view: it keeps all of it, its own.
    // Should even that fail the program draws on a buffer shown, at worst a torn frame.
    view.Keep();
}

ShmBuffer* BufferPair::StandIn(const WindowPixels& view) {
    const ShmBuffer* under = view.Under();
    if (!Has(under) || !under->Held())
        return nullptr;
    const int i = under == &buffers_[0] ? 1 : 0;
    ShmBuffer& buffer = buffers_[i];
    if (buffer.Held())
        return nullptr;
    // Written through the descriptor: a mapping here would keep the pages it wrote, and
    // those of every strip since, on top of the window's own.
    if (!view.CopyInto(buffer, missing_[i]))
        return nullptr;
    missing_[i].clear();
    return &buffer;
}

void BufferPair::Settle(WindowPixels& view) {
    for (int i = 0; i < 2; ++i)
        if (!buffers_[i].Held() && view.Share(buffers_[i], missing_[i])) {
            missing_[i].clear();
            viewPresented_ = true;
            return;
        }
}

}  // namespace platform::wl
