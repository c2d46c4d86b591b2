#include "SdlPlatform.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "SdlX11.h"

namespace platform {

namespace {

// SDL keeps one global state, so one platform at a time.
std::atomic<bool> platformAlive{false};

// Until a window gives us SDL's X connection the wait can only watch the wake counter; it
// looks at SDL's queue this often meanwhile.
constexpr int NoConnectionPollMs = 50;

// SIGTERM and SIGINT end the program through a Quit event. Our handler rather than SDL's:
// it also bumps the wake counter, so a signal that comes while the loop is busy ends the
// next wait at once, and the loop need not pump SDL after every message to look for one.
constexpr int QuitSignals[] = {SIGTERM, SIGINT};
std::atomic<bool> quitSignalled{false};
std::atomic<int> signalWakeFd{-1};
struct sigaction previousActions[std::size(QuitSignals)];
bool signalTaken[std::size(QuitSignals)];

extern "C" void OnQuitSignal(int) {
    const int savedErrno = errno;
    quitSignalled = true;
    const uint64_t one = 1;
    ssize_t ignored = write(signalWakeFd.load(), &one, sizeof one);
    (void)ignored;
    errno = savedErrno;
}

// Only signals left at their default are taken, as SDL would: a parent that ignores
// SIGINT keeps it ignored.
void TakeQuitSignals(int wakeFd) {
    quitSignalled = false;
    signalWakeFd = wakeFd;
    for (size_t i = 0; i < std::size(QuitSignals); ++i) {
        struct sigaction current;
        signalTaken[i] = sigaction(QuitSignals[i], nullptr, &current) == 0 &&
                         !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
        if (!signalTaken[i])
            continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        signalTaken[i] = sigaction(QuitSignals[i], &action, &previousActions[i]) == 0;
    }
}

void ReleaseQuitSignals() {
    for (size_t i = 0; i < std::size(QuitSignals); ++i)
        if (signalTaken[i])
            sigaction(QuitSignals[i], &previousActions[i], nullptr);
    signalWakeFd = -1;
}

// How long a look at the X connection that found nothing stands in for a fresh one when the
// loop only asks whether input is waiting.
constexpr Uint64 FreshLookMs = 5;

[[noreturn]] void ThrowSdlError(const char* what) {
    throw Error(std::string(what) + ": " + SDL_GetError());
}

unsigned KeyModFlags(unsigned mod) {
    unsigned flags = 0;
    if (mod & KMOD_SHIFT)
        flags |= ShiftKey;
    if (mod & KMOD_ALT)
        flags |= AltKey;
    if (mod & KMOD_CTRL)
        flags |= CtrlKey;
    return flags;
}

unsigned ButtonMaskFlags(Uint32 state) {
    unsigned flags = 0;
    if (state & SDL_BUTTON_LMASK)
        flags |= LeftButton;
    if (state & SDL_BUTTON_RMASK)
        flags |= RightButton;
    if (state & SDL_BUTTON_MMASK)
        flags |= MiddleButton;
    return flags;
}

// Maps SDL's button number; false for the side buttons we do not report.
bool MapButton(Uint8 sdlButton, Button& button, unsigned& flag) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            button = Button::Left;
            flag = LeftButton;
            return true;
        case SDL_BUTTON_MIDDLE:
            button = Button::Middle;
            flag = MiddleButton;
            return true;
        case SDL_BUTTON_RIGHT:
            button = Button::Right;
            flag = RightButton;
            return true;
        default:
            return false;
    }
}

// Surfaces whose pixels already are our 0x00RRGGBB words (the top byte is ignored).
bool IsDirectFormat(const SDL_Surface* surface) {
    return surface->format->BytesPerPixel == 4 && surface->pitch % 4 == 0 &&
           !SDL_MUSTLOCK(surface) &&
           (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
            surface->format->format == SDL_PIXELFORMAT_ARGB8888);
}

// Backs a new window surface with memory in one go. Fresh shared memory is otherwise
// mapped a page at a time as the first paint touches it, two thousand faults for a
// 1920x1080 surface, which took some 30 ms of the first frame. Best effort: without
// MADV_POPULATE_WRITE (before Linux 5.14) the pages come as they are touched.
void Populate(const SDL_Surface* surface) {
#ifdef MADV_POPULATE_WRITE
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || !surface->pixels)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(surface->pixels);
    const uintptr_t end = start + static_cast<uintptr_t>(surface->pitch) * surface->h;
    const uintptr_t first = start & ~static_cast<uintptr_t>(pageSize - 1);
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)surface;
#endif
}

// True when `pixels` lie in a System V shared memory segment. SDL's X11 surface is a
// segment it has just made for the window, which the kernel hands out zeroed; its fallback
// without shared memory is an allocation that may hold anything.
bool InSharedMemorySegment(const void* pixels) {
    std::ifstream maps("/proc/self/maps");
    const uintptr_t address = reinterpret_cast<uintptr_t>(pixels);
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2)
            continue;
        if (address >= start && address < end)
            return line.find(" /SYSV") != std::string::npos;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SdlWindow

SdlWindow::SdlWindow(SdlPlatform* platform, SDL_Window* window, bool fullScreen)
    : platform_(platform), window_(window), id_(SDL_GetWindowID(window)), fullScreen_(fullScreen) {}

SdlWindow::~SdlWindow() {
    if (platform_)
        platform_->Unregister(this);
    Detach();
}

void SdlWindow::Detach() {
    ReleaseShadow();
    surface_ = nullptr;
    if (window_) {
        sdlx11::NoteWindowGoing(window_);
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    platform_ = nullptr;
}

void SdlWindow::ReleaseShadow() {
    if (shadowSurface_)
        SDL_FreeSurface(shadowSurface_);
    shadowSurface_ = nullptr;
    std::vector<uint32_t>().swap(shadow_);
    shadowWidth_ = shadowHeight_ = 0;
}

PixelBuffer SdlWindow::Surface() {
    if (!window_)
        return {};
    // Cheap while the surface is valid; after a resize SDL builds a new one here.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        ThrowSdlError("SDL_GetWindowSurface");
    if (surface != surface_)
        Populate(surface);
    surface_ = surface;
    // Known black only before anything was drawn: the first surface, on a window the X
    // server paints black itself.
    const bool blankWindow = std::exchange(firstSurface_, false) && showsBlack_;
    if (IsDirectFormat(surface)) {
        ReleaseShadow();
        PixelBuffer buffer{static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                           surface->pitch / 4};
        buffer.Blank = blankWindow && InSharedMemorySegment(surface->pixels);
        return buffer;
    }
    if (shadowWidth_ != surface->w || shadowHeight_ != surface->h || !shadowSurface_) {
        ReleaseShadow();
        shadow_.assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h), 0);
        shadowWidth_ = surface->w;
        shadowHeight_ = surface->h;
        shadowSurface_ =
            SDL_CreateRGBSurfaceWithFormatFrom(shadow_.data(), shadowWidth_, shadowHeight_, 32,
                                               shadowWidth_ * 4, SDL_PIXELFORMAT_RGB888);
        if (!shadowSurface_) {
            std::vector<uint32_t>().swap(shadow_);
            shadowWidth_ = shadowHeight_ = 0;
            ThrowSdlError("SDL_CreateRGBSurfaceWithFormatFrom");
        }
        SDL_SetSurfaceBlendMode(shadowSurface_, SDL_BLENDMODE_NONE);
    }
    PixelBuffer buffer{shadow_.data(), shadowWidth_, shadowHeight_, shadowWidth_};
    buffer.Blank = blankWindow;  // a shadow made just now, all 0
    return buffer;
}

void SdlWindow::CopyShadowToSurface(const std::vector<TRect>& rects) {
    for (const TRect& r : rects) {
        SDL_Rect src{r.Left, r.Top, r.Width(), r.Height()};
        SDL_Rect dst = src;
        SDL_BlitSurface(shadowSurface_, &src, surface_, &dst);
    }
}

void SdlWindow::Present(const std::vector<TRect>& rects) {
    // Only the surface handed out by Surface() is shown: after a resize nothing is
    // presented until the caller has fetched the new one.
    if (!window_ || !surface_)
        return;
    TRect area{0, 0, surface_->w, surface_->h};
    const bool shadow = shadowSurface_ != nullptr;
    if (shadow)
        area = area.Intersect(TRect{0, 0, shadowWidth_, shadowHeight_});

    clipped_.clear();
    for (const TRect& r : rects) {
        TRect c = r.Intersect(area);
        if (!c.IsEmpty())
            clipped_.push_back(c);
    }
    if (clipped_.empty())
        return;
    if (shadow)
        CopyShadowToSurface(clipped_);

    sdlRects_.clear();
    for (const TRect& c : clipped_)
        sdlRects_.push_back({c.Left, c.Top, c.Width(), c.Height()});
    SDL_UpdateWindowSurfaceRects(window_, sdlRects_.data(), static_cast<int>(sdlRects_.size()));
}

void SdlWindow::Show() {
    if (!window_)
        return;
    SDL_ShowWindow(window_);
    // A dialog must come up above the saver with the keyboard; the saver itself takes the
    // keyboard too, so a key press ends it even without a window manager.
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    if (platform_)
        platform_->NoteShown(this);
}

void SdlWindow::Hide() {
    if (window_)
        SDL_HideWindow(window_);
}

void SdlWindow::SetCursor(Cursor cursor) {
    if (platform_)
        platform_->ApplyCursor(cursor);
}

void SdlWindow::SetTitle(const std::string& utf8) {
    if (window_)
        SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlWindow::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    if (!window_)
        return;
    if (width <= 0 || height <= 0 ||
        argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("SetIcon: the pixels do not fill the given size");
    // SDL wants a writable pointer although it only reads the icon.
    std::vector<uint32_t> pixels(argb.begin(), argb.begin() + width * height);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        ThrowSdlError("SDL_CreateRGBSurfaceWithFormatFrom");
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// ---------------------------------------------------------------------------------------
// SdlPlatform

void SdlPlatform::PrepareEnvironment() {
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        // SDL_Init connects to the session bus, and with no address known libdbus starts a
        // bus of its own (dbus-launch), which may stay behind after we end. The saver needs
        // no D-Bus: an address of a kind libdbus does not know makes the connection fail at
        // once. Only this process and only when no bus was given; a bus that exists is left
        // alone.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
        // SDL opens an X input method, which parses the locale's whole compose table (some
        // 10 ms of the start). The saver reads no text, so it needs no compose sequences.
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    });
}

SdlPlatform::SdlPlatform() {
    if (platformAlive.exchange(true))
        throw std::logic_error("SdlPlatform: another instance is still alive");
    // Hints go in before SDL_Init and before any window surface exists. SDL_Quit clears
    // them, so each platform sets them again.
    //
    // Software surfaces straight through X shared memory: the OpenGL path that SDL would
    // otherwise take copies every update through the GPU emulation (several ms a frame and
    // a hundred MB more). Left at normal priority so SDL_FRAMEBUFFER_ACCELERATION in the
    // environment can still override it for comparison.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The monitor may still power off while we run.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
    // The first click after the window appears is a real click.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_OVERRIDE);
    // A modal box over the full-screen window takes the focus; that must not minimize it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_OVERRIDE);
    // Closing a window is that window's business (CloseRequest); SDL_QUIT only comes from
    // SIGTERM or the end of the session.
    SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
    // The session's SIGTERM becomes Quit through our own handler (TakeQuitSignals).
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    // Only a window a person can see and press will do. Without a display SDL would fall back
    // to its offscreen or dummy driver (or take them from SDL_VIDEODRIVER), and the saver
    // would run unseen and without end. Wayland desktops run it through XWayland.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);

    PrepareEnvironment();

    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        platformAlive = false;
        throw Error(std::string("eventfd: ") + std::strerror(errno));
    }
    TakeQuitSignals(wakeFd_);
    sdlx11::InstallErrorHandler();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string message = std::string("SDL_Init: ") + SDL_GetError();
        SDL_Quit();
        sdlx11::RemoveErrorHandler();
        ReleaseQuitSignals();
        close(wakeFd_);
        platformAlive = false;
        throw Error(message);
    }
    // Either may be missing on an odd system; SetCursor then leaves the cursor alone.
    arrowCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    crossCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
}

SdlPlatform::~SdlPlatform() {
    for (SdlWindow* window : windows_)
        window->Detach();
    windows_.clear();
    if (arrowCursor_)
        SDL_FreeCursor(arrowCursor_);
    if (crossCursor_)
        SDL_FreeCursor(crossCursor_);
    SDL_Quit();
    sdlx11::RemoveErrorHandler();
    ReleaseQuitSignals();
    close(wakeFd_);
    platformAlive = false;
}

TPoint SdlPlatform::ScreenSize() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        ThrowSdlError("SDL_GetDesktopDisplayMode");
    return {mode.w, mode.h};
}

std::unique_ptr<Window> SdlPlatform::CreateWindow(const WindowOptions& options) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x, y, w, h;
    if (options.FullScreen) {
        // Created at the full desktop size from the start: without a window manager a
        // full-screen-desktop window made smaller keeps its smaller size.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) != 0)
            ThrowSdlError("SDL_GetDisplayBounds");
        TPoint size = ScreenSize();
        x = bounds.x;
        y = bounds.y;
        w = size.X;
        h = size.Y;
        // No SDL full-screen flag: SDL would ask a window manager for the state once the
        // window is mapped and then wait 100 ms for an answer that a bare X server never
        // gives, at the show and again at the end, and it would resize the window (a second
        // surface). The state goes on the hidden window instead (below), where a window
        // manager takes it as the window is mapped, without a round of questions.
        flags |= SDL_WINDOW_BORDERLESS;
    } else {
        w = std::max(1, options.Bounds.Width());
        h = std::max(1, options.Bounds.Height());
        if (options.Dialog) {
            x = y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
            // Kept above the saver. Not a utility window: window managers often refuse
            // those the focus, and the box must take the keyboard.
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        } else {
            x = options.Bounds.Left;
            y = options.Bounds.Top;
        }
        if (options.Borderless)
            flags |= SDL_WINDOW_BORDERLESS;
    }

    SDL_Window* sdlWindow = SDL_CreateWindow(options.Title.c_str(), x, y, w, h, flags);
    if (!sdlWindow)
        ThrowSdlError("SDL_CreateWindow");
    std::unique_ptr<SdlWindow> window(new SdlWindow(this, sdlWindow, options.FullScreen));
    if (options.FullScreen)
        sdlx11::AskFullScreenAtMap(sdlWindow);
    window->showsBlack_ = sdlx11::ShowBlackUntilPresented(sdlWindow);

    if (options.Dialog) {
        auto owner = std::find_if(windows_.begin(), windows_.end(),
                                  [](const SdlWindow* other) { return other->fullScreen_; });
        // Best effort: a dialog that cannot be made modal still works as a plain window.
        if (owner != windows_.end())
            SDL_SetWindowModalFor(sdlWindow, (*owner)->window_);
    }
    if (!xDisplay_) {
        // The connection outlives every window: it is SDL's until SDL_Quit.
        sdlx11::Connection connection = sdlx11::ConnectionOf(sdlWindow);
        xDisplay_ = connection.Display;
        xFd_ = connection.Fd;
    }
    windows_.push_back(window.get());
    return window;
}

void SdlPlatform::Unregister(SdlWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    if (lastShown_ == window)
        lastShown_ = nullptr;
}

void SdlPlatform::NoteShown(SdlWindow* window) {
    lastShown_ = window;
}

void SdlPlatform::ApplyCursor(Cursor cursor) {
    SDL_Cursor* wanted = cursor == Cursor::Cross ? crossCursor_ : arrowCursor_;
    if (!wanted || wanted == currentCursor_)
        return;
    SDL_SetCursor(wanted);
    currentCursor_ = wanted;
}

SdlWindow* SdlPlatform::Find(uint32_t windowId) const {
    if (windowId == 0)
        return nullptr;
    for (SdlWindow* window : windows_)
        if (window->id_ == windowId)
            return window;
    return nullptr;
}

SdlWindow* SdlPlatform::KeyboardTarget(uint32_t windowId) const {
    if (windowId != 0)
        return Find(windowId);
    // SDL saw no keyboard focus (X's focus may follow the pointer when no window manager
    // runs): the keys go to the window shown last, while it is still visible.
    if (lastShown_ && lastShown_->window_ &&
        (SDL_GetWindowFlags(lastShown_->window_) & SDL_WINDOW_SHOWN))
        return lastShown_;
    return nullptr;
}

bool SdlPlatform::Translate(const SDL_Event& in, Event& out) {
    out = Event{};
    switch (in.type) {
        case SDL_MOUSEMOTION:
            return TranslateMotion(in.motion, out);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return TranslateButton(in.button, out);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return TranslateKey(in.key, out);
        case SDL_WINDOWEVENT:
            return TranslateWindowEvent(in.window, out);
        case SDL_QUIT:
            out.Type = EventType::Quit;
            return true;
        default:
            return false;
    }
}

bool SdlPlatform::TranslateMotion(const SDL_MouseMotionEvent& in, Event& out) {
    SdlWindow* target = Find(in.windowID);
    if (!target)
        return false;
    heldButtons_ = ButtonMaskFlags(in.state);
    out.Type = EventType::MouseMove;
    out.Target = target;
    out.X = in.x;
    out.Y = in.y;
    out.Shift = KeyModFlags(SDL_GetModState()) | heldButtons_;
    return true;
}

bool SdlPlatform::TranslateButton(const SDL_MouseButtonEvent& in, Event& out) {
    Button button;
    unsigned flag;
    if (!MapButton(in.button, button, flag))
        return false;
    SdlWindow* target = Find(in.windowID);
    if (!target)
        return false;
    // Like the classic message flags: a press includes its own button, a release no longer
    // does.
    const bool down = in.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        heldButtons_ |= flag;
    else
        heldButtons_ &= ~flag;
    out.Type = down ? EventType::MouseDown : EventType::MouseUp;
    out.Target = target;
    out.X = in.x;
    out.Y = in.y;
    out.MouseButton = button;
    out.Shift = KeyModFlags(SDL_GetModState()) | heldButtons_;
    return true;
}

bool SdlPlatform::TranslateKey(const SDL_KeyboardEvent& in, Event& out) {
    SdlWindow* target = KeyboardTarget(in.windowID);
    if (!target)
        return false;
    out.Type = in.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
    out.Target = target;
    out.Key = in.keysym.sym;
    out.Shift = KeyModFlags(in.keysym.mod) | heldButtons_;
    return true;
}

bool SdlPlatform::TranslateWindowEvent(const SDL_WindowEvent& in, Event& out) {
    SdlWindow* target = Find(in.windowID);
    if (!target)
        return false;
    out.Target = target;
    switch (in.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.Type = EventType::CloseRequest;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.Type = EventType::Exposed;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            target->InvalidateSurface();
            out.Type = EventType::Resized;
            out.X = in.data1;
            out.Y = in.data2;
            return true;
        default:
            return false;
    }
}

bool SdlPlatform::WaitEvent(Event& event, int timeoutMs) {
    const Uint64 start = SDL_GetTicks64();
    bool look = InputMayWait(timeoutMs);
    for (;;) {
        // A wake-up first, so a stream of input cannot hold off the other threads' calls.
        if (TakeWake()) {
            event = Event{};
            event.Type = EventType::Wake;
            return true;
        }
        if (quitSignalled.exchange(false)) {
            event = Event{};
            event.Type = EventType::Quit;
            return true;
        }
        if (look)
            Pump();
        SDL_Event sdlEvent;
        while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            if (Translate(sdlEvent, event))
                return true;
        int left = -1;
        if (timeoutMs >= 0) {
            // Skipped events must not cost the caller the rest of the timeout.
            const Uint64 elapsed = SDL_GetTicks64() - start;
            if (elapsed >= static_cast<Uint64>(timeoutMs))
                return false;
            left = static_cast<int>(static_cast<Uint64>(timeoutMs) - elapsed);
        }
        look = BlockUntilInput(left);
    }
}

bool SdlPlatform::InputMayWait(int timeoutMs) {
    if (pumpDue_ || !xDisplay_)
        return true;
    if (sdlx11::HasQueuedEvents({xDisplay_, xFd_}))
        return true;
    // A wait that may block looks at the connection before it sleeps. The loop asks after
    // every message whether input waits, and a look costs system calls, so a recent one
    // stands in for a few milliseconds.
    return timeoutMs == 0 && SDL_GetTicks64() - lastLook_ >= FreshLookMs;
}

void SdlPlatform::Pump() {
    SDL_PumpEvents();
    pumpDue_ = false;
    lastLook_ = SDL_GetTicks64();
}

bool SdlPlatform::TakeWake() {
    // Cleared before the caller acts, so a Wake() that finds the flag still set is covered
    // by this one. The counter is drained where the wait sees it.
    return wakePending_.exchange(false);
}

bool SdlPlatform::BlockUntilInput(int timeoutMs) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {xFd_, POLLIN, 0}};
    nfds_t count = 1;
    if (xDisplay_) {
        if (sdlx11::FlushAndCheckQueued({xDisplay_, xFd_}))
            return pumpDue_ = true;
        lastLook_ = SDL_GetTicks64();
        count = 2;
    } else if (timeoutMs < 0 || timeoutMs > NoConnectionPollMs) {
        timeoutMs = NoConnectionPollMs;
        pumpDue_ = true;  // SDL's queue is looked at this often meanwhile
    }
    // A quit signal bumps the wake counter; any other cuts the wait short (EINTR).
    const int ready = poll(fds, count, timeoutMs);
    if (ready == 0 && xDisplay_)
        lastLook_ = SDL_GetTicks64();  // quiet the whole time: as good as a look
    if (ready < 0 || (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
        pumpDue_ = true;
    if (fds[0].revents & POLLIN) {
        uint64_t counter;
        ssize_t ignored = read(wakeFd_, &counter, sizeof counter);
        (void)ignored;
    }
    return pumpDue_;
}

void SdlPlatform::Wake() {
    // One pending wake-up is enough; the flag is cleared as it is taken.
    if (wakePending_.exchange(true))
        return;
    const uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

uint64_t SdlPlatform::NowMs() {
    return SDL_GetTicks64();
}

}  // namespace platform
