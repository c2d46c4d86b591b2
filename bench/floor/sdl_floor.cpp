// What SDL2 itself costs the saver: the same start-up as the SDL port (hints, environment,
// a borderless hidden window at the desktop size, its window surface, one full paint, show)
// and then the saver's steady schedule (a 400 x 24 update every 200 ms, the whole window
// every 3 s), with nothing of the saver. bench/floors.sh runs it beside the saver.
//
// Ends on a mouse press (exit 0) or SDL_QUIT; SIGTERM keeps its default action, since the
// signal handlers are off as in the saver. Every color is lit, so a watcher of the screen
// sees the first frame.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Schedule.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "sdl_floor: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

void Fill(SDL_Surface* surface, const SDL_Rect* rect, floorbench::Color color) {
    SDL_FillRect(surface, rect, SDL_MapRGB(surface->format, color.R, color.G, color.B));
}

}  // namespace

int main() {
    // As the SDL port sets them: software surfaces through X shared memory, no signal
    // handlers, X11 only, no session bus and no compose table.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return Fail("SDL_Init");

    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return Fail("SDL_GetDesktopDisplayMode");
    SDL_Window* window = SDL_CreateWindow("sdl_floor", 0, 0, mode.w, mode.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window)
        return Fail("SDL_CreateWindow");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return Fail("SDL_GetWindowSurface");
    Fill(surface, nullptr, floorbench::FirstFrame);
    SDL_ShowWindow(window);
    SDL_UpdateWindowSurface(window);

    floorbench::Schedule schedule(surface->w, surface->h);
    Uint32 next = SDL_GetTicks() + floorbench::TickMs;
    for (;;) {
        // Signed differences: SDL_GetTicks wraps after 49 days.
        const int wait = std::max(0, static_cast<int>(next - SDL_GetTicks()));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, wait)) {
            if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN)
                break;
            continue;
        }
        // The wait may end early without an event.
        if (static_cast<int>(SDL_GetTicks() - next) < 0)
            continue;
        next += floorbench::TickMs;
        const floorbench::Update update = schedule.Next();
        if (update.Whole) {
            Fill(surface, nullptr, update.Fill);
            SDL_UpdateWindowSurface(window);
        } else {
            SDL_Rect rect{update.X, update.Y, update.Width, update.Height};
            Fill(surface, &rect, update.Fill);
            SDL_UpdateWindowSurfaceRects(window, &rect, 1);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
