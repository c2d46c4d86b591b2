// A window's pixels on the X11 port: an image the X server reads from shared memory
// (MIT-SHM) where it can, from requests that carry the pixels where it cannot. The class
// library draws 0x00RRGGBB words; on a visual that wants other pixels they are drawn into
// a buffer of their own and converted rectangle by rectangle as they are put. Private to
// the X11 port.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform.h"
#include "X11Connection.h"

namespace platform::x11 {

class Image {
public:
    // A black image of width x height. In shared memory when the connection has it; whether
    // the server could attach the segment is known only after the next sync of an error
    // trap that was set before this constructor ran (see Refused).
    Image(Connection& connection, const VisualFormat& format, int width, int height);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Shared() const { return shared_; }
    // The server refused the segment: the pixels move to plain memory, still black.
    void FallBackToPlain();
    // The server refused the marks (it draws into no pixmap in our memory): staged presents
    // are known read only by the events that come back.
    void DropMarks();
    // The pixels as the class library draws them.
    PixelBuffer Pixels();
    // Presents of at most this many pixels in all are copied out of the image as they are put,
    // into a segment of their own, so that no completion has to come back before the image is
    // drawn on again: a steady tick wakes the program once, and so does a step of the
    // pictures (their frames, some 230,000 pixels on a 1920 x 1080 screen).
    static constexpr size_t StagedPixels = 256 * 1024;
    // Presents of at most this many pixels that find no room there go into the requests; the
    // socket takes them without the write waiting long for the server.
    static constexpr size_t CopiedPixels = 64 * 1024;
    // The staging segment's room for copies: one of the largest, or the strips of a few
    // seconds of ticks, should the server fall behind or have no pixmaps in our memory to tell
    // us when it has read them. Only what the presents take is ever backed.
    static constexpr size_t StagingBytes = StagedPixels * 4;
    // Marks after the room, one a staged present, that the server sets once it has read it.
    static constexpr int MarkCount = 64;
    // Copies the rectangles, which must lie inside the image, to `drawable`, where the
    // image's corner lies at `origin`. True when the server will send one completion event
    // once it has read them from the image; false when they were copied out of it.
    bool Put(Drawable drawable, GC gc, const std::vector<TRect>& rects, TPoint origin = {});

private:
    void MakeShared();
    void MakeStaging();
    void MakePlain();
    void Release();
    void Convert(const TRect& rect);
    // Copies the rectangles into the staging segment and puts them from there; false, having
    // put nothing, where the server may still be reading the room they need.
    bool PutStaged(Drawable drawable, GC gc, const std::vector<TRect>& rects, TPoint origin);
    // The marks: a pixmap of a row of pixels in the staging segment, which the server draws
    // into as into any other.
    void MakeMarks();

    // A stretch of the staging segment the server reads until it has handled request Serial,
    // which sets mark Mark (-1: none) when it has.
    struct Staged {
        size_t Begin, End;
        unsigned long Serial;
        int Mark;
    };
    // Whether the server has read the stretch; `handled` is the last request it said it has
    // handled.
    bool Read(const Staged& staged, unsigned long handled) const;
    // Where the server draws mark `mark`.
    char* MarkAt(int mark) const;

    Connection& connection_;
    const VisualFormat& format_;
    int width_;
    int height_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    bool backLater_ = false;  // the shared image's pages are backed after the first put
    XShmSegmentInfo staging_{};
    bool staged_ = false;  // the staging segment is attached
    size_t stagingNext_ = 0;
    std::vector<Staged> inStaging_;
    Pixmap marks_ = 0;
    GC marksGc_ = nullptr;
    int nextMark_ = 0;
    std::vector<uint32_t> drawn_;  // what the class library draws, when the visual differs
};

}  // namespace platform::x11
