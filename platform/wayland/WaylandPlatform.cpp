#include "WaylandPlatform.h"

#include <errno.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "MonitorLayout.h"
#include "SystemText.h"
#include "WaylandCursors.h"
#include "WaylandDisplay.h"
#include "WaylandGlobals.h"
#include "WaylandRegistry.h"
#include "WaylandWindow.h"

namespace platform {

namespace {

// A compositor that takes the connection and never answers would hold a plain round trip
// without end, where nobody sees the program or can end it from the screen. Given up on, it
// leaves the way to the X display open.
constexpr int StartAnswerMs = 10000;

}  // namespace

WaylandPlatform::WaylandPlatform(const Options& options)
    : mainOutput_(options.MainOutput), globals_(std::make_unique<wl::Globals>()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    displayName_ = name && *name ? name : "wayland-0";
    lost_ = ConnectionLoss(ProgramName(options.ProgramName), "Wayland display", displayName_);
    display_ = wl::Connect();
    if (!display_)
        throw Error("cannot connect to the Wayland display " + QuotedText(displayName_));
    try {
        globals_->Registry = wl_display_get_registry(display_);
        wl::ListenToRegistry(globals_->Registry, this);
        // The globals, then what each output and the seat say of themselves.
        for (int trip = 0; trip < 2; ++trip)
            if (!wl::RoundTripWithin(display_, StartAnswerMs))
                throw Error(wl_display_get_error(display_) != 0
                                ? "the Wayland display " + QuotedText(displayName_) + " hung up"
                                : "the Wayland display " + QuotedText(displayName_) +
                                      " did not answer within " +
                                      std::to_string(StartAnswerMs / 1000) + " seconds");
        const std::string on = "the Wayland display " + QuotedText(displayName_);
        if (!globals_->Compositor || !globals_->Shm)
            throw Error(on + " offers no compositor of version 4 with shared memory");
        if (!globals_->LayerShell && !globals_->WmBase)
            throw Error(on + " offers neither the layer shell nor xdg-shell");
        if (Outputs().empty())
            throw Error(on + " has no output");
        cursors_ = std::make_unique<wl::Cursors>(globals_->Compositor, globals_->Shm);
    } catch (...) {
        Release();
        throw;
    }
}

WaylandPlatform::~WaylandPlatform() {
    Release();
}

void WaylandPlatform::Release() {
    if (!display_)
        return;
    for (WaylandWindow* window : windows_)
        window->Detach();
    windows_.clear();
    cursors_.reset();
    wl::ReleaseGlobals(*globals_);
    pointer_ = nullptr;
    keyboard_ = nullptr;
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    display_ = nullptr;
}

std::vector<wl::Output*> WaylandPlatform::Outputs() const {
    std::vector<wl::Output*> outputs;
    for (const auto& output : globals_->Outputs)
        if (output->Proxy && output->Announced && !output->Closed && output->Width > 0 &&
            output->Height > 0)
            outputs.push_back(output.get());
    // The main output first, the one the user chose while it is there; the others keep the
    // compositor's order.
    const auto chosen = std::find_if(outputs.begin(), outputs.end(), [this](wl::Output* output) {
        return !mainOutput_.empty() && output->Name == mainOutput_;
    });
    const int main =
        MainMonitor(static_cast<int>(outputs.size()),
                    chosen == outputs.end() ? -1 : static_cast<int>(chosen - outputs.begin()),
                    [](int) { return true; });
    if (main > 0)
        std::rotate(outputs.begin(), outputs.begin() + main, outputs.begin() + main + 1);
    return outputs;
}

void WaylandPlatform::Rearrange() {
    rearrange_ = true;
}

TPoint WaylandPlatform::ScreenSize() {
    const std::vector<wl::Output*> outputs = Outputs();
    if (outputs.empty())
        return {0, 0};
    return {outputs.front()->Width, outputs.front()->Height};
}

std::unique_ptr<Window> WaylandPlatform::CreateWindow(const WindowOptions& options) {
    auto window = std::make_unique<WaylandWindow>(this, options);
    windows_.push_back(window.get());
    return window;
}

void WaylandPlatform::Unregister(WaylandWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [window](const Event& event) { return event.Target == window; }),
                 queue_.end());
}

WaylandWindow* WaylandPlatform::OwnerOf(wl_surface* surface) const {
    if (!surface)
        return nullptr;
    for (WaylandWindow* window : windows_)
        if (window->Owns(surface))
            return window;
    return nullptr;
}

wl::Sheet* WaylandPlatform::FullScreenSheet() const {
    for (WaylandWindow* window : windows_)
        if (wl::Sheet* sheet = window->ShownFullScreen())
            return sheet;
    return nullptr;
}

WaylandWindow* WaylandPlatform::KeyTarget() const {
    // The newest dialog first: a box over a box takes the keys from the one under it.
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window)
        if ((*window)->ShownOverFullScreen())
            return *window;
    return OwnerOf(keyboardFocus_);
}

void WaylandPlatform::NoteCursor(WaylandWindow* window) {
    if (pointer_ && pointerFocus_ && OwnerOf(pointerFocus_) == window)
        cursors_->Show(pointer_, pointerSerial_, window->CursorWanted());
}

void WaylandPlatform::Post(const Event& event) {
    queue_.push_back(event);
}

void WaylandPlatform::Flush() {
    // A full socket (EAGAIN) is sent on at the next flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        Lost();
}

void WaylandPlatform::Lost() {
    lost_.Die();
}

bool WaylandPlatform::WaitEvent(Event& event, int timeoutMs) {
    return loop_.Wait(
        event, timeoutMs, [this](Event& pending) { return TakePending(pending); },
        [this](int ms) { Block(ms); });
}

bool WaylandPlatform::TakePending(Event& event) {
    if (queue_.empty()) {
        if (wl_display_dispatch_pending(display_) < 0)
            Lost();
        // Outside the compositor's callbacks, as it may give back the surfaces that called.
        if (std::exchange(rearrange_, false)) {
            for (WaylandWindow* window : windows_)
                window->Rearrange();
            for (WaylandWindow* window : windows_)
                window->FollowFullScreen();
        }
        // What the events' handlers committed (the next frame after a frame callback).
        Flush();
    }
    if (queue_.empty())
        return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

void WaylandPlatform::Block(int ms) {
    const bool read = wl::ReadEvents(
        display_, [this] { return !queue_.empty() || rearrange_; },
        [this, ms](int fd) {
            Flush();
            // A failed sleep is a short one: the loop looks again.
            loop_.Sleep(fd, ms);
            return true;
        });
    if (!read)
        Lost();
}

void WaylandPlatform::Wake() {
    loop_.Wake();
}

uint64_t WaylandPlatform::NowMs() {
    return loop_.NowMs();
}

}  // namespace platform