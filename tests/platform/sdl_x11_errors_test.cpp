// The SDL port's X error handler: a message that reaches one of its windows after the window
// is gone is dropped; every other error goes on to the handler that was there before, which
// is back once the platform has ended.
// Xlib's macros (None, Bool, ...) break GoogleTest's headers: those come first.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <string>
#include <vector>

#include "SdlPlatform.h"
#include "Xvfb.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::Xvfb;

std::vector<XErrorEvent> passedOn;

int RecordError(Display*, XErrorEvent* error) {
    passedOn.push_back(*error);
    return 0;
}

unsigned long XIdOf(platform::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<platform::SdlWindow&>(window).Handle(), &info))
        return 0;
    return info.info.x11.window;
}

struct ErrorCase {
    const char* Name;
    bool OursAndGone;  // else a window the platform never had, made and destroyed here
    bool SendEvent;    // else a request of another kind on it (MapWindow)
    bool PassedOn;
};

TEST(SdlPlatformXErrors, AMessageToOneOfItsGoneWindowsIsDroppedAndEveryOtherErrorPassedOn) {
    XErrorHandler before = XSetErrorHandler(RecordError);
    {
        Xvfb xvfb(320, 240);
        ScopedEnv display("DISPLAY", xvfb.Display());
        platform::SdlPlatform sdl;
        platform::WindowOptions options;
        options.Title = "going";
        options.Bounds = {0, 0, 50, 50};
        auto window = sdl.CreateWindow(options);
        window->Show();
        const unsigned long ours = XIdOf(*window);
        ASSERT_NE(ours, 0u);

        // Another connection, as SDL's own second one or any other client would be.
        Display* other = XOpenDisplay(xvfb.Display().c_str());
        ASSERT_NE(other, nullptr);
        const Window foreign =
            XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(other, foreign);
        XSync(other, False);
        window.reset();

        const ErrorCase cases[] = {
            {"SendEventToOurGoneWindow", true, true, false},
            {"SendEventToAWindowNeverOurs", false, true, true},
            {"MapOurGoneWindow", true, false, true},
        };
        for (const ErrorCase& c : cases) {
            SCOPED_TRACE(c.Name);
            passedOn.clear();
            const Window target = c.OursAndGone ? ours : foreign;
            if (c.SendEvent) {
                XEvent message{};
                message.xclient.type = ClientMessage;
                message.xclient.window = target;
                message.xclient.format = 8;
                XSendEvent(other, target, False, NoEventMask, &message);
            } else {
                XMapWindow(other, target);
            }
            XSync(other, False);
            ASSERT_EQ(passedOn.size(), c.PassedOn ? 1u : 0u);
            if (c.PassedOn) {
                EXPECT_EQ(passedOn[0].error_code, BadWindow);
                EXPECT_EQ(passedOn[0].request_code, c.SendEvent ? X_SendEvent : X_MapWindow);
                EXPECT_EQ(passedOn[0].resourceid, target);
            }
        }
        XCloseDisplay(other);
    }
    // The platform has ended: the handler from before it is the one in place again.
    EXPECT_EQ(XSetErrorHandler(before), RecordError);
}

}  // namespace
