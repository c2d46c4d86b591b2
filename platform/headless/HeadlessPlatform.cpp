/*
 * Runs windows in memory against a queue of scripted events and a clock that moves only through
 * waits and Advance. Drawing goes to a window's surface, Present copies the given parts to its
 * screen, and a resize keeps the old surface until WaitEvent takes the Resized event. Platform and
 * windows hold plain pointers to each other, so each destructor clears the other's side. A lock
 * guards the event queue, which other threads may post to.
 */
#include "HeadlessPlatform.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "SurfaceParts.h"

namespace platform {

HeadlessWindow::HeadlessWindow(HeadlessPlatform* platform, const WindowOptions& options, int width,
                               int height)
    : platform_(platform),
      options_(options),
      width_(width),
      height_(height),
      title_(options.Title) {
    Allocate();
}

void HeadlessWindow::Allocate() {
    const size_t pixels = static_cast<size_t>(width_) * height_;
    // Over the limit a window gets empty buffers rather than smaller ones, and that emptiness is
    // what Surface, Present and HasSurface test. Once the platform is gone no limit applies.
    const bool fits =
        !platform_ || platform_->SurfaceLimit == 0 || pixels <= platform_->SurfaceLimit;
    surface_.assign(fits ? pixels : 0, 0);
    screen_.assign(fits ? pixels : 0, 0);
}

HeadlessWindow::~HeadlessWindow() {
    if (platform_)
        platform_->Forget(this);
}

PixelBuffer HeadlessWindow::Surface() {
    // A window with no area has an empty surface too, so the size is checked before memory is
    // blamed.
    if (surface_.empty() && width_ > 0 && height_ > 0)
        throw Error("out of memory for a window image of " + std::to_string(width_) + "x" +
                    std::to_string(height_));
    PixelBuffer buffer{surface_.data(), width_, height_, width_};
    // True for the first buffer handed out and false from then on; a call that throws above leaves
    // it unspent.
    buffer.Blank = std::exchange(firstSurface_, false);
    return buffer;
}

void HeadlessWindow::Present(const std::vector<TRect>& rects) {
    // Recorded uncut and before the check for a surface, so calls on a window without pixels are
    // listed too.
    if (!platform_ || platform_->RecordPresents)
        presents_.push_back(rects);
    if (surface_.empty())
        return;
    // Right and Bottom are exclusive, and cutting to the window first keeps each row's indices
    // inside both buffers.
    ForEachPartOn(rects, {0, 0, width_, height_}, [this](const TRect& part) {
        for (int y = part.Top; y < part.Bottom; ++y)
            std::copy(surface_.begin() + static_cast<ptrdiff_t>(Index(part.Left, y)),
                      surface_.begin() + static_cast<ptrdiff_t>(Index(part.Right, y)),
                      screen_.begin() + static_cast<ptrdiff_t>(Index(part.Left, y)));
    });
}

void HeadlessWindow::SetIcon(const std::vector<uint32_t>& argb, int, int) {
    icon_ = argb;
}

void HeadlessWindow::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Moving the vector keeps its pixels at the same address, so a PixelBuffer taken earlier still
    // points at live memory.
    retired_.push_back(std::move(surface_));
    Allocate();
}

HeadlessPlatform::HeadlessPlatform(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

HeadlessPlatform::~HeadlessPlatform() {
    // Windows the program has not destroyed yet must not report back to a dead platform.
    for (HeadlessWindow* window : windows_)
        window->platform_ = nullptr;
}

TPoint HeadlessPlatform::ScreenSize() {
    return {screenWidth_, screenHeight_};
}

std::unique_ptr<Window> HeadlessPlatform::CreateWindow(const WindowOptions& options) {
    int width = options.FullScreen ? screenWidth_ : options.Bounds.Width();
    int height = options.FullScreen ? screenHeight_ : options.Bounds.Height();
    auto window = std::make_unique<HeadlessWindow>(this, options, width, height);
    windows_.push_back(window.get());
    ++windowsCreated_;
    return window;
}

void HeadlessPlatform::Forget(HeadlessWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // Its events go with it, as a desktop drops those of a window that is gone: handed to
    // another window, a press meant for this one would press a button there.
    std::lock_guard<std::mutex> guard(lock_);
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [window](const Event& event) { return event.Target == window; }),
                  events_.end());
}

std::vector<HeadlessWindow*> HeadlessPlatform::Windows() const {
    return windows_;
}

HeadlessWindow* HeadlessPlatform::MainWindow() const {
    for (HeadlessWindow* window : windows_)
        if (window->Options().FullScreen)
            return window;
    return windows_.empty() ? nullptr : windows_.front();
}

HeadlessWindow* HeadlessPlatform::TopmostShown() const {
    // Windows are kept in creation order, so the newest shown one counts as topmost.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->Shown())
            return *it;
    return nullptr;
}

bool HeadlessPlatform::WaitEvent(Event& event, int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    if (events_.empty() && timeoutMs != 0 && OnIdle) {
        // OnIdle may call Post, which takes the same lock; holding it here would deadlock.
        guard.unlock();
        OnIdle();
        guard.lock();
        // An endless wait returns to the loop after the callback, so the program can see
        // what the callback changed; one that never makes progress is a stalled test.
        if (events_.empty() && timeoutMs < 0) {
            // 1000 such rounds in a row pass and the 1001st throws; taking an event starts the
            // count again.
            if (++idleWithoutEvents_ > MaxIdleWithoutEvents)
                throw HeadlessStall("the program keeps waiting and the script adds nothing");
            return false;
        }
    }
    // Reached only when no OnIdle is set, since the branch above has already returned or thrown
    // otherwise.
    if (events_.empty() && timeoutMs < 0) {
        // Only another thread can still wake us; give it a moment of real time.
        if (!arrived_.wait_for(guard, std::chrono::seconds(10),
                               [this] { return !events_.empty(); }))
            throw HeadlessStall("the program waits for an event and nothing is scripted");
    }
    if (events_.empty()) {
        // The timeout is zero or more by now. A wait of 250 at time 1000 ends at 1250 without
        // sleeping; a wait of 0 leaves the clock alone.
        now_ += static_cast<uint64_t>(timeoutMs);
        if (now_ > DeadlineMs)
            throw HeadlessStall("the virtual deadline has passed");
        return false;
    }
    idleWithoutEvents_ = 0;
    event = events_.front();
    events_.pop_front();
    bool needsWindow = event.Type != EventType::Quit && event.Type != EventType::Wake;
    // Chosen when the event is taken, not when it is posted, so windows shown or hidden in between
    // count. It stays null when none is shown.
    if (needsWindow && !event.Target)
        event.Target = TopmostShown();
    // From here the program knows the new size, so the old surfaces can go; buffers taken from
    // them are invalid afterwards.
    if (event.Type == EventType::Resized)
        for (HeadlessWindow* window : windows_)
            if (window == event.Target)
                window->retired_.clear();
    return true;
}

void HeadlessPlatform::Wake() {
    Post(Event{EventType::Wake});
}

uint64_t HeadlessPlatform::NowMs() {
    return now_;
}

void HeadlessPlatform::Post(const Event& event) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
    }
    arrived_.notify_all();
}

Event MouseEvent(EventType type, int x, int y, Button button, unsigned shift, Window* target) {
    Event event{type};
    event.X = x;
    event.Y = y;
    event.MouseButton = button;
    event.Shift = shift;
    event.Target = target;
    return event;
}

void HeadlessPlatform::PostMouseMove(int x, int y, unsigned shift) {
    Post(MouseEvent(EventType::MouseMove, x, y, Button::Left, shift));
}

void HeadlessPlatform::PostMouseDown(int x, int y, Button button) {
    Post(MouseEvent(EventType::MouseDown, x, y, button));
}

void HeadlessPlatform::PostMouseUp(int x, int y, Button button) {
    Post(MouseEvent(EventType::MouseUp, x, y, button));
}

void HeadlessPlatform::PostKey(int key) {
    Event event{EventType::KeyDown};
    event.Key = key;
    Post(event);
    event.Type = EventType::KeyUp;
    Post(event);
}

void HeadlessPlatform::PostCloseRequest(Window* target) {
    Event event{EventType::CloseRequest};
    event.Target = target;
    Post(event);
}

void HeadlessPlatform::PostQuit() {
    Post(Event{EventType::Quit});
}

void HeadlessPlatform::SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
    for (HeadlessWindow* window : windows_)
        if (window->Options().FullScreen) {
            // The new surface exists before the event is queued, so a program that reacts to
            // Resized draws at the new size.
            window->Resize(width, height);
            Event event{EventType::Resized};
            event.Target = window;
            event.Width = width;
            event.Height = height;
            Post(event);
        }
}

}  // namespace platform
