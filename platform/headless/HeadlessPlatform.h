// The headless port: windows live in memory, input comes from a script, time is virtual.
// Tests run the whole program on it and read the pixels back.
//
// Each window has two buffers: the surface the class library draws on, and the "screen",
// which receives only what was presented. When the program would wait and nothing is
// scripted, the idle callback may script more; otherwise a finite wait advances the virtual
// clock to its end and an endless wait fails the test instead of hanging it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Platform.h"

namespace platform {

class HeadlessStall : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessPlatform;

class HeadlessWindow : public Window {
public:
    HeadlessWindow(HeadlessPlatform* platform, const WindowOptions& options, int width, int height);
    ~HeadlessWindow() override;

    PixelBuffer Surface() override;
    void Show() override { shown_ = true; }
    void Hide() override { shown_ = false; }
    void Present(const std::vector<TRect>& rects) override;
    void SetCursor(Cursor cursor) override { cursor_ = cursor; }
    void SetTitle(const std::string& utf8) override { title_ = utf8; }
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;

    const WindowOptions& Options() const { return options_; }
    bool Shown() const { return shown_; }
    Cursor CurrentCursor() const { return cursor_; }
    const std::string& Title() const { return title_; }
    const std::vector<uint32_t>& Icon() const { return icon_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // What the window has drawn, and what has been presented of it.
    uint32_t SurfacePixel(int x, int y) const { return surface_[Index(x, y)]; }
    uint32_t ScreenPixel(int x, int y) const { return screen_[Index(x, y)]; }
    // Every call of Present, in order, while the platform records them.
    const std::vector<std::vector<TRect>>& Presents() const { return presents_; }
    void ClearPresents() { presents_.clear(); }
    // The screen under the window loses what was presented, as when another window lay
    // over it, and shows `pixel` instead; the desktop sends Exposed after this.
    void LoseScreen(uint32_t pixel) { std::fill(screen_.begin(), screen_.end(), pixel); }
    void Resize(int width, int height);
    // Whether the window has the memory for its size (see HeadlessPlatform::SurfaceLimit);
    // without it, neither its surface nor its screen may be read.
    bool HasSurface() const { return !surface_.empty(); }

private:
    friend class HeadlessPlatform;
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
    // The surface and screen for the window's size, black, or none beyond the limit.
    void Allocate();

    HeadlessPlatform* platform_;
    WindowOptions options_;
    int width_, height_;
    std::vector<uint32_t> surface_;
    bool firstSurface_ = true;  // surface_ and screen_ are all 0 and not handed out yet
    // Surfaces replaced by a resize stay valid until the Resized event is taken, as the
    // port promises: the class library may still draw on one before it hears of the resize.
    std::vector<std::vector<uint32_t>> retired_;
    std::vector<uint32_t> screen_;
    std::vector<std::vector<TRect>> presents_;
    std::vector<uint32_t> icon_;
    std::string title_;
    Cursor cursor_ = Cursor::Arrow;
    bool shown_ = false;
};

// A mouse event at (x, y) of `target` (null: the topmost shown window when taken).
Event MouseEvent(EventType type, int x, int y, Button button = Button::Left, unsigned shift = 0,
                 Window* target = nullptr);

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform(int screenWidth, int screenHeight);
    ~HeadlessPlatform() override;

    TPoint ScreenSize() override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool WaitEvent(Event& event, int timeoutMs) override;
    void Wake() override;
    uint64_t NowMs() override;

    // Script. An event whose Target is null goes to the topmost shown window when taken.
    void Post(const Event& event);
    void PostMouseMove(int x, int y, unsigned shift = 0);
    void PostMouseDown(int x, int y, Button button = Button::Left);
    void PostMouseUp(int x, int y, Button button = Button::Left);
    void PostKey(int key);
    void PostCloseRequest(Window* target = nullptr);
    void PostQuit();
    // Changes the screen size; full-screen windows follow and receive Resized.
    void SetScreenSize(int width, int height);
    // Called when the program would wait with nothing scripted; it may post events.
    std::function<void()> OnIdle;
    // The virtual time after which a wait fails the test (a runaway loop).
    uint64_t DeadlineMs = 10 * 60 * 1000;
    // A window whose surface would hold more pixels than this (0: no limit) has none: its
    // Surface() fails as a port's does when the memory for a window's image cannot be had,
    // until the window is resized to fit again. For the paths that must survive that.
    size_t SurfaceLimit = 0;
    // Whether windows keep a copy of each present's rectangles (Presents()). Off for a
    // program that must run without allocating: the copies are the port's, not the program's.
    bool RecordPresents = true;

    // Live windows in creation order; destroyed ones are dropped.
    std::vector<HeadlessWindow*> Windows() const;
    HeadlessWindow* MainWindow() const;
    int WindowsCreated() const { return windowsCreated_; }
    void Advance(uint64_t ms) { now_ += ms; }

private:
    friend class HeadlessWindow;
    void Forget(HeadlessWindow* window);
    HeadlessWindow* TopmostShown() const;

    int screenWidth_, screenHeight_;
    uint64_t now_ = 1000;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
    std::vector<HeadlessWindow*> windows_;
    int windowsCreated_ = 0;
    static constexpr int MaxIdleWithoutEvents = 1000;
    int idleWithoutEvents_ = 0;
};

}  // namespace platform
