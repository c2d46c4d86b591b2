// The SDL2 port of the windowing layer, on SDL's X11 driver only. Windows draw into SDL's
// window surface (plain memory shared with the X server where it allows) and events come
// from SDL's queue. The UI thread waits on SDL's X connection and on an event counter of our
// own, which is all Wake touches: no other thread ever talks to the X server. (SDL's own
// wake-up from another thread sends a message to the newest window over a second connection,
// which the server may take after that window's destruction on the first: BadWindow.)
//
// Only one SdlPlatform may exist at a time (SDL's state is process-wide); a new one may
// be made after the previous one is gone. Every call except Wake belongs to the thread
// that made the platform. Windows should be destroyed before their platform; a window
// that outlives it becomes an empty shell whose calls do nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
struct SDL_Cursor;
union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;
struct SDL_MouseMotionEvent;
struct SDL_WindowEvent;

namespace platform {

class SdlPlatform;

class SdlWindow : public Window {
public:
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    PixelBuffer Surface() override;
    void Show() override;
    void Hide() override;
    void Present(const std::vector<TRect>& rects) override;
    void SetCursor(Cursor cursor) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;

    // SDL's own handle and id, for code that needs to reach SDL directly.
    SDL_Window* Handle() const { return window_; }
    uint32_t Id() const { return id_; }
    // True while Surface() hands out a buffer of our own that Present converts.
    bool UsesShadowBuffer() const { return !shadow_.empty(); }

private:
    friend class SdlPlatform;
    SdlWindow(SdlPlatform* platform, SDL_Window* window, bool fullScreen);
    // Called when the platform goes away first: destroys the SDL window.
    void Detach();
    // The client size changed: the surface must be fetched again before drawing.
    void InvalidateSurface() { surface_ = nullptr; }
    void CopyShadowToSurface(const std::vector<TRect>& rects);
    void ReleaseShadow();

    SdlPlatform* platform_;
    SDL_Window* window_;
    uint32_t id_;
    bool fullScreen_;
    bool showsBlack_ = false;         // the X server paints it black until something is presented
    bool firstSurface_ = true;        // Surface() has not been called yet
    SDL_Surface* surface_ = nullptr;  // the window surface as of the last Surface() call
    std::vector<uint32_t> shadow_;    // 0x00RRGGBB copy when the surface is not XRGB8888
    int shadowWidth_ = 0;
    int shadowHeight_ = 0;
    SDL_Surface* shadowSurface_ = nullptr;  // SDL's view of shadow_, for the conversion
    // Present's working lists, kept so that a present allocates nothing once they have grown.
    std::vector<TRect> clipped_;
    std::vector<SDL_Rect> sdlRects_;
};

class SdlPlatform : public Platform {
public:
    // Sets SDL's hints and starts its video subsystem on X11, whatever the environment asks
    // for. Throws platform::Error with SDL's message when that fails (no X display:
    // "SDL_Init: x11 not available"), std::logic_error when another SdlPlatform exists.
    SdlPlatform();
    // Sets, once, the variables of this process's environment that SDL's start-up reads.
    // The constructor calls it too; call it first when other threads start before that.
    static void PrepareEnvironment();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    TPoint ScreenSize() override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool WaitEvent(Event& event, int timeoutMs) override;
    void Wake() override;
    uint64_t NowMs() override;

private:
    friend class SdlWindow;
    void Unregister(SdlWindow* window);
    void NoteShown(SdlWindow* window);
    void ApplyCursor(Cursor cursor);
    SdlWindow* Find(uint32_t windowId) const;
    SdlWindow* KeyboardTarget(uint32_t windowId) const;
    // Turns one SDL event into ours; false for events we do not pass on.
    bool Translate(const SDL_Event& in, Event& out);
    bool TranslateMotion(const SDL_MouseMotionEvent& in, Event& out);
    bool TranslateButton(const SDL_MouseButtonEvent& in, Event& out);
    bool TranslateKey(const SDL_KeyboardEvent& in, Event& out);
    bool TranslateWindowEvent(const SDL_WindowEvent& in, Event& out);
    // Takes a pending wake-up, if there is one.
    bool TakeWake();
    // Sleeps until the X connection or the wake counter has something, a signal arrives or
    // timeoutMs (< 0: no limit) passes. True when SDL has input to pump.
    bool BlockUntilInput(int timeoutMs);
    // Whether SDL's queue may be missing input that a pump would fetch before a wait of
    // timeoutMs.
    bool InputMayWait(int timeoutMs);
    void Pump();

    int wakeFd_ = -1;  // eventfd: Wake's only way into the wait
    std::atomic<bool> wakePending_{false};
    void* xDisplay_ = nullptr;  // SDL's X connection, known once a window exists
    int xFd_ = -1;
    bool pumpDue_ = true;              // the connection has input SDL has not taken
    uint64_t lastLook_ = 0;            // when the connection was last found quiet (SDL's clock)
    std::vector<SdlWindow*> windows_;  // in creation order
    SdlWindow* lastShown_ = nullptr;
    SDL_Cursor* arrowCursor_ = nullptr;
    SDL_Cursor* crossCursor_ = nullptr;
    SDL_Cursor* currentCursor_ = nullptr;
    unsigned heldButtons_ = 0;  // ShiftFlags of the mouse buttons down
};

}  // namespace platform
