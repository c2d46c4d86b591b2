// Pixel buffers shared with a Wayland compositor (wl_shm), each in memory of its own, and the
// pair a surface takes turns with: one is written while the compositor may still read the
// other. A buffer the compositor holds is never written; it says when it lets one go. Only
// the pages the program writes through its own mapping of a buffer count in its memory: a
// large part (a whole picture) goes in through the memory's descriptor instead, the steady
// tick's strips through the mapping.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Geometry.h"

struct wl_buffer;
struct wl_shm;

namespace platform::wl {

class ShmBuffer {
public:
    // `format` is a WL_SHM_FORMAT_*; every pixel starts 0. Throws platform::Error when the
    // memory cannot be had.
    ShmBuffer(wl_shm* shm, int width, int height, uint32_t format);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Raw() const { return buffer_; }
    uint32_t* Pixels() const { return pixels_; }
    // The memory's descriptor, for large parts written without the mapping.
    int Fd() const { return fd_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Attached and committed, until the compositor releases it.
    bool Held() const { return held_; }
    void NoteAttached() { held_ = true; }
    // Called when the compositor lets the buffer go.
    std::function<void()> OnRelease;

private:
    static void Released(void* data, wl_buffer* buffer);

    wl_buffer* buffer_ = nullptr;
    uint32_t* pixels_ = nullptr;
    size_t bytes_ = 0;
    int fd_ = -1;
    int width_;
    int height_;
    bool held_ = false;
};

// Two buffers of one size and what each lacks of the picture they show in turn: the parts
// presented since it was last written.
class BufferPair {
public:
    BufferPair(wl_shm* shm, int width, int height, std::function<void()> onRelease);

    // Notes parts that changed in the picture.
    void Changed(const std::vector<TRect>& rects);
    // Where in the buffers the source's pixels go (all of them unless told); the rest is
    // black. A compositor may size a full-screen surface to more than its output.
    void SetPicture(const TRect& picture) { picture_ = picture; }
    // A buffer the compositor does not hold, brought up to date from `source` (pitch in
    // pixels; null: black), or null while both are held.
    ShmBuffer* Fresh(const uint32_t* source, int pitch);

private:
    ShmBuffer buffers_[2];
    std::vector<TRect> missing_[2];
    TRect picture_;
};

}  // namespace platform::wl
