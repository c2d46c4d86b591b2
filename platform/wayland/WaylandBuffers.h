// Pixel buffers shared with a Wayland compositor (wl_shm), each in memory of its own, and the
// pair a surface takes turns with: one is written while the compositor may still read the
// other. A buffer the compositor holds is never written; it says when it lets one go. The
// pair either copies a picture kept elsewhere into them, or has a window's pixels
// (WindowPixels) be a view of one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Geometry.h"

struct wl_buffer;
struct wl_shm;

namespace platform::wl {

class WindowPixels;

class ShmBuffer {
public:
    // `format` is a WL_SHM_FORMAT_*; every pixel starts 0. Throws platform::Error when the
    // memory cannot be had.
    ShmBuffer(wl_shm* shm, int width, int height, uint32_t format);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Raw() const { return buffer_; }
    // Its own mapping of the memory: pages are counted in the program's memory only once
    // touched, so a buffer only ever seen through a window's view costs nothing here.
    uint32_t* Pixels() const { return pixels_; }
    // The memory's descriptor, for a view of it.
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

    // The same with a window's pixels for the picture, the view of one of the buffers: the
    // one under the view once the compositor lets it go; else a free one brought up to date
    // from the view, which moves onto it when `present` says the program's drawing has all
    // been presented (else what it drew since would be lost to the view). Null while both
    // are held or the memory cannot be mapped.
    ShmBuffer* Direct(WindowPixels& view, bool present);
    // Before the program draws again: the view off a buffer the compositor holds, onto a
    // free one or into private memory.
    void Guard(WindowPixels& view);
    // While the compositor holds the buffer under the view: the other one, if free, brought
    // up to date from the view, to be shown instead so the compositor lets go of the one
    // under the view; else null.
    ShmBuffer* StandIn(const WindowPixels& view);
    // The view onto a free buffer, after the parts it has that the buffer lacks.
    void Settle(WindowPixels& view);
    // Neither buffer has been shown nor written.
    bool Untouched() const { return untouched_; }
    bool Has(const ShmBuffer* buffer) const {
        return buffer == &buffers_[0] || buffer == &buffers_[1];
    }

private:
    ShmBuffer buffers_[2];
    std::vector<TRect> missing_[2];
    TRect picture_;
    bool untouched_ = true;
    // Pages of each buffer's own mapping written through it, which stay mapped: a stand-in
    // takes the steady tick's strips there without a call to the kernel, and drops them all
    // once they come to more than an eighth of a screen.
    std::vector<bool> mappedPages_[2];
    int mappedCount_[2] = {0, 0};
    // The buffer under the view was attached at a present, so the view holds nothing the
    // program has drawn and not presented, and may move onto the other buffer.
    bool viewPresented_ = false;
};

}  // namespace platform::wl
