#include "WaylandPlatform.h"

#include <errno.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "EventWait.h"
#include "ModifierFlags.h"
#include "WaylandCursors.h"
#include "WaylandGlobals.h"
#include "WaylandLayerShell.h"
#include "WaylandWindow.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

extern char* program_invocation_short_name;

namespace platform {

namespace {

std::atomic<bool> platformAlive{false};

// The modifier bits of the keymap every compositor hands out by default (xkb's Shift,
// Control and Mod1); the port reads no keymap of its own.
constexpr FlagMapping ModifierBits[] = {{1u << 0, ShiftKey}, {1u << 2, CtrlKey}, {1u << 3, AltKey}};

// Keys by their evdev codes, which do not depend on the keyboard's layout. Letters do, and
// without a keymap reader they are not reported.
constexpr struct {
    uint32_t Code;
    int Key;
} KeyCodes[] = {
    {KEY_ESC, Keys::Escape},
    {KEY_BACKSPACE, Keys::Back},
    {KEY_TAB, Keys::Tab},
    {KEY_ENTER, Keys::Return},
    {KEY_KPENTER, Keys::Return},
    {KEY_SPACE, Keys::Space},
    {KEY_LEFTSHIFT, Keys::Shift},
    {KEY_RIGHTSHIFT, Keys::Shift},
    {KEY_LEFTCTRL, Keys::Control},
    {KEY_RIGHTCTRL, Keys::Control},
    {KEY_LEFTALT, Keys::Menu},
    {KEY_RIGHTALT, Keys::Menu},
    {KEY_PAUSE, Keys::Pause},
    {KEY_PAGEUP, Keys::Prior},
    {KEY_PAGEDOWN, Keys::Next},
    {KEY_END, Keys::End},
    {KEY_HOME, Keys::Home},
    {KEY_LEFT, Keys::Left},
    {KEY_UP, Keys::Up},
    {KEY_RIGHT, Keys::Right},
    {KEY_DOWN, Keys::Down},
    {KEY_INSERT, Keys::Insert},
    {KEY_DELETE, Keys::Delete},
    {KEY_F1, Keys::F1},
    {KEY_F2, Keys::F1 + 1},
    {KEY_F3, Keys::F1 + 2},
    {KEY_F4, Keys::F1 + 3},
    {KEY_F5, Keys::F1 + 4},
    {KEY_F6, Keys::F1 + 5},
    {KEY_F7, Keys::F1 + 6},
    {KEY_F8, Keys::F1 + 7},
    {KEY_F9, Keys::F1 + 8},
    {KEY_F10, Keys::F1 + 9},
    {KEY_1, '1'},
    {KEY_2, '2'},
    {KEY_3, '3'},
    {KEY_4, '4'},
    {KEY_5, '5'},
    {KEY_6, '6'},
    {KEY_7, '7'},
    {KEY_8, '8'},
    {KEY_9, '9'},
    {KEY_0, '0'},
};

constexpr struct {
    uint32_t Code;
    Button Which;
    unsigned Flag;
} MouseButtons[] = {{BTN_LEFT, Button::Left, LeftButton},
                    {BTN_MIDDLE, Button::Middle, MiddleButton},
                    {BTN_RIGHT, Button::Right, RightButton},
                    // Mice name their two side buttons either way; neither has a flag.
                    {BTN_SIDE, Button::Extra1, 0},
                    {BTN_BACK, Button::Extra1, 0},
                    {BTN_EXTRA, Button::Extra2, 0},
                    {BTN_FORWARD, Button::Extra2, 0}};

int KeyOf(uint32_t code) {
    for (const auto& entry : KeyCodes)
        if (entry.Code == code)
            return entry.Key;
    return 0;
}

// libwayland's own messages: those of a failed connection are dropped, as the platform's
// error names the display; later ones (a protocol error, say) go to standard error.
bool connecting = false;

void LogMessage(const char* format, va_list arguments) {
    if (!connecting)
        std::vfprintf(stderr, format, arguments);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A compositor that takes the connection and never answers would hold a plain round trip
// without end, where nobody sees the program or can end it from the screen. Given up on, it
// leaves the way to the X display open.
constexpr int StartAnswerMs = 10000;

void NoteDone(void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener doneListener = {&NoteDone};

// What wl_display_roundtrip does, given up `ms` after it starts: true once the compositor has
// answered everything asked before it.
bool RoundTripWithin(wl_display* display, int ms) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &doneListener, &done);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool failed = false;
    while (!done && !failed) {
        if (wl_display_prepare_read(display) != 0) {
            failed = wl_display_dispatch_pending(display) < 0;
            continue;
        }
        wl_display_flush(display);
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   end - std::chrono::steady_clock::now())
                                   .count();
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
        if (polled <= 0) {
            wl_display_cancel_read(display);
            failed = !(polled < 0 && errno == EINTR);
            continue;
        }
        failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
    }
    if (!done)
        wl_callback_destroy(callback);
    return done;
}

}  // namespace

// The compositor's events, as C callbacks with the platform as their data.
struct WaylandInput {
    static WaylandPlatform& Of(void* data) { return *static_cast<WaylandPlatform*>(data); }

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        wl::Globals& g = Of(data).Globals();
        auto bind = [&](const wl_interface* type, uint32_t wanted) {
            return wl_registry_bind(registry, name, type, std::min(version, wanted));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
            g.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
            g.Subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            g.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
            auto seat = std::make_unique<wl::Seat>();
            seat->Global = name;
            seat->Version = std::min(version, 5u);
            seat->Platform = &Of(data);
            seat->Proxy = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
            wl_seat_add_listener(seat->Proxy, &seatListener, seat.get());
            g.Seats.push_back(std::move(seat));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            auto output = std::make_unique<wl::Output>();
            output->Global = name;
            output->Platform = &Of(data);
            // Version 4 tells the output's name, by which a user may choose it.
            output->Proxy = static_cast<wl_output*>(bind(&wl_output_interface, 4));
            wl_output_add_listener(output->Proxy, &outputListener, output.get());
            if (g.XdgOutputs)
                NameThroughXdg(g.XdgOutputs, *output);
            g.Outputs.push_back(std::move(output));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
                   version >= 2) {
            // Version 2 tells the name. Outputs listed before it are asked now.
            g.XdgOutputs =
                static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
            for (const auto& output : g.Outputs)
                if (output->Proxy && !output->Xdg)
                    NameThroughXdg(g.XdgOutputs, *output);
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            g.LayerShell =
                static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            g.WmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(g.WmBase, &wmBaseListener, data);
        } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
            g.Viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
        } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
            g.FractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
                bind(&wp_fractional_scale_manager_v1_interface, 1));
        }
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        WaylandPlatform& p = Of(data);
        for (const auto& output : p.Globals().Outputs)
            if (output->Global == name && output->Proxy) {
                if (output->Xdg)
                    zxdg_output_v1_destroy(output->Xdg);
                // Given back, so that the compositor may forget it too.
                if (wl_output_get_version(output->Proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                    wl_output_release(output->Proxy);
                else
                    wl_output_destroy(output->Proxy);
                // Kept, as surfaces that were on it may still ask for its scale until the
                // windows have moved off it.
                *output = wl::Output{};
                p.Rearrange();
            }
        auto& seats = p.Globals().Seats;
        for (auto seat = seats.begin(); seat != seats.end(); ++seat)
            if ((*seat)->Global == name) {
                DropPointer(p, **seat);
                DropKeyboard(p, **seat);
                if ((*seat)->Version >= WL_SEAT_RELEASE_SINCE_VERSION)
                    wl_seat_release((*seat)->Proxy);
                else
                    wl_seat_destroy((*seat)->Proxy);
                seats.erase(seat);
                break;
            }
    }

    static void NameThroughXdg(zxdg_output_manager_v1* manager, wl::Output& output) {
        output.Xdg = zxdg_output_manager_v1_get_xdg_output(manager, output.Proxy);
        zxdg_output_v1_add_listener(output.Xdg, &xdgOutputListener, &output);
    }
    // The output's place in the layout, as a client may rely on (wl_output's geometry
    // gives 0, 0 for every output on some compositors: cage).
    static void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        auto* output = static_cast<wl::Output*>(data);
        output->X = x;
        output->Y = y;
        output->XdgPlaced = true;
    }
    static void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        auto* output = static_cast<wl::Output*>(data);
        output->LogicalWidth = width;
        output->LogicalHeight = height;
    }
    static void XdgDone(void*, zxdg_output_v1*) {}
    static void XdgName(void* data, zxdg_output_v1*, const char* name) {
        // wl_output's own name, where it tells one, is the same.
        auto* output = static_cast<wl::Output*>(data);
        if (output->Name.empty())
            output->Name = name;
    }
    static void XdgDescription(void*, zxdg_output_v1*, const char*) {}

    static void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t,
                               int32_t, const char*, const char*, int32_t) {
        auto* output = static_cast<wl::Output*>(data);
        if (!output->XdgPlaced) {
            output->X = x;
            output->Y = y;
        }
    }
    static void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                           int32_t) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        auto* output = static_cast<wl::Output*>(data);
        output->Width = width;
        output->Height = height;
    }
    static void OutputDone(void* data, wl_output*) {
        auto* output = static_cast<wl::Output*>(data);
        if (output->Width <= 0)
            return;
        // One that comes while the program runs is covered at once, and one whose mode
        // changed is covered at its new size.
        output->Announced = true;
        output->Platform->Rearrange();
    }
    static void OutputScale(void* data, wl_output*, int32_t scale) {
        static_cast<wl::Output*>(data)->Scale = std::max(1, scale);
    }
    static void OutputName(void* data, wl_output*, const char* name) {
        static_cast<wl::Output*>(data)->Name = name;
    }
    static void OutputText(void*, wl_output*, const char*) {}

    // Both ways: a pointer or keyboard that goes is given back, and one that comes (again)
    // is asked for, as the old one hears nothing more.
    static void Capabilities(void* data, wl_seat* proxy, uint32_t caps) {
        auto& seat = *static_cast<wl::Seat*>(data);
        WaylandPlatform& p = *seat.Platform;
        if ((caps & WL_SEAT_CAPABILITY_POINTER) && !seat.Pointer) {
            seat.Pointer = wl_seat_get_pointer(proxy);
            wl_pointer_add_listener(seat.Pointer, &pointerListener, &p);
        } else if (!(caps & WL_SEAT_CAPABILITY_POINTER)) {
            DropPointer(p, seat);
        }
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !seat.Keyboard) {
            seat.Keyboard = wl_seat_get_keyboard(proxy);
            wl_keyboard_add_listener(seat.Keyboard, &keyboardListener, &p);
        } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD)) {
            DropKeyboard(p, seat);
        }
    }
    static void DropPointer(WaylandPlatform& p, wl::Seat& seat) {
        if (!seat.Pointer)
            return;
        if (p.pointer_ == seat.Pointer) {
            p.pointer_ = nullptr;
            p.pointerFocus_ = nullptr;
            p.buttons_ = 0;
        }
        if (seat.Version >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(seat.Pointer);
        else
            wl_pointer_destroy(seat.Pointer);
        seat.Pointer = nullptr;
    }
    static void DropKeyboard(WaylandPlatform& p, wl::Seat& seat) {
        if (!seat.Keyboard)
            return;
        if (p.keyboard_ == seat.Keyboard) {
            p.keyboard_ = nullptr;
            p.keyboardFocus_ = nullptr;
            p.modifiers_ = 0;
        }
        if (seat.Version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(seat.Keyboard);
        else
            wl_keyboard_destroy(seat.Keyboard);
        seat.Keyboard = nullptr;
    }
    static void SeatName(void*, wl_seat*, const char*) {}

    static void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

    // The pointer, in the surface's real pixels.
    static void PointerAt(WaylandPlatform& p, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        WaylandWindow* window = p.OwnerOf(surface);
        const TPoint at =
            window ? window->RealPoint(surface, wl_fixed_to_double(x), wl_fixed_to_double(y))
                   : TPoint{static_cast<int>(wl_fixed_to_double(x)),
                            static_cast<int>(wl_fixed_to_double(y))};
        p.pointerX_ = at.X;
        p.pointerY_ = at.Y;
        p.pointerOnCover_ =
            window && window->OnCover(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void PostMove(WaylandPlatform& p) {
        WaylandWindow* window = p.OwnerOf(p.pointerFocus_);
        if (!window || p.pointerOnCover_)
            return;
        Event event;
        event.Type = EventType::MouseMove;
        event.Target = window;
        event.X = p.pointerX_;
        event.Y = p.pointerY_;
        event.Shift = p.modifiers_ | p.buttons_;
        // Only the newest position of a run of moves matters.
        if (!p.queue_.empty() && p.queue_.back().Type == EventType::MouseMove &&
            p.queue_.back().Target == window)
            p.queue_.back() = event;
        else
            p.Post(event);
    }
    static void Enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                      wl_fixed_t x, wl_fixed_t y) {
        WaylandPlatform& p = Of(data);
        // The pointer of the seat last over one of our surfaces is the one shown and read.
        p.pointer_ = pointer;
        p.pointerFocus_ = surface;
        p.pointerSerial_ = serial;
        if (WaylandWindow* window = p.OwnerOf(surface))
            p.cursors_->Show(pointer, serial, window->CursorWanted());
        PointerAt(p, surface, x, y);
        PostMove(p);
    }
    static void Leave(void* data, wl_pointer* pointer, uint32_t, wl_surface* surface) {
        WaylandPlatform& p = Of(data);
        if (p.pointer_ == pointer && p.pointerFocus_ == surface)
            p.pointerFocus_ = nullptr;
    }
    static void Motion(void* data, wl_pointer* pointer, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        WaylandPlatform& p = Of(data);
        if (p.pointer_ != pointer)
            return;
        PointerAt(p, p.pointerFocus_, x, y);
        PostMove(p);
    }
    static void PointerButton(void* data, wl_pointer* pointer, uint32_t, uint32_t, uint32_t code,
                              uint32_t state) {
        WaylandPlatform& p = Of(data);
        if (p.pointer_ != pointer)
            return;
        const auto* mapped = std::find_if(std::begin(MouseButtons), std::end(MouseButtons),
                                          [code](const auto& entry) { return entry.Code == code; });
        const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
        Event event;
        if (mapped != std::end(MouseButtons)) {
            event.MouseButton = mapped->Which;
            // Like the classic message flags: a press includes its own button, a release
            // no longer does.
            const unsigned flag = mapped->Flag;
            p.buttons_ = down ? p.buttons_ | flag : p.buttons_ & ~flag;
        }
        WaylandWindow* window = p.OwnerOf(p.pointerFocus_);
        if (!window)
            return;
        event.Target = window;
        // A press of any button on the black of another output asks the program to end, as
        // closing its window would. On the window itself the program sees the buttons it has
        // names for, as on every port; a button without one (a mouse's task button) is none.
        const bool cover = p.pointerOnCover_;
        if (cover) {
            if (down) {
                event.Type = EventType::CloseRequest;
                p.Post(event);
            }
            return;
        }
        if (mapped == std::end(MouseButtons))
            return;
        event.Type = down ? EventType::MouseDown : EventType::MouseUp;
        event.X = p.pointerX_;
        event.Y = p.pointerY_;
        event.Shift = p.modifiers_ | p.buttons_;
        p.Post(event);
    }
    static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, uint32_t) {}
    static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

    static void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
    static void KeyboardEnter(void* data, wl_keyboard* keyboard, uint32_t, wl_surface* surface,
                              wl_array*) {
        WaylandPlatform& p = Of(data);
        p.keyboard_ = keyboard;
        p.keyboardFocus_ = surface;
    }
    static void KeyboardLeave(void* data, wl_keyboard* keyboard, uint32_t, wl_surface* surface) {
        WaylandPlatform& p = Of(data);
        if (p.keyboard_ == keyboard && p.keyboardFocus_ == surface)
            p.keyboardFocus_ = nullptr;
    }
    static void Key(void* data, wl_keyboard* keyboard, uint32_t, uint32_t, uint32_t code,
                    uint32_t state) {
        WaylandPlatform& p = Of(data);
        if (p.keyboard_ != keyboard)
            return;
        WaylandWindow* window = p.KeyTarget();
        const int key = KeyOf(code);
        if (!window || !key)
            return;
        Event event;
        event.Type = state == WL_KEYBOARD_KEY_STATE_PRESSED ? EventType::KeyDown : EventType::KeyUp;
        event.Target = window;
        event.Key = key;
        event.Shift = p.modifiers_ | p.buttons_;
        p.Post(event);
    }
    static void Modifiers(void* data, wl_keyboard* keyboard, uint32_t, uint32_t depressed,
                          uint32_t latched, uint32_t, uint32_t) {
        WaylandPlatform& p = Of(data);
        if (p.keyboard_ == keyboard)
            p.modifiers_ = FlagsOfBits(depressed | latched, ModifierBits);
    }
    static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const wl_seat_listener seatListener;
    static const xdg_wm_base_listener wmBaseListener;
    static const wl_pointer_listener pointerListener;
    static const wl_keyboard_listener keyboardListener;
    static const zxdg_output_v1_listener xdgOutputListener;
};

const wl_registry_listener WaylandInput::registryListener = {&Global, &GlobalRemove};
const wl_output_listener WaylandInput::outputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                                         &OutputScale,    &OutputName, &OutputText};
const wl_seat_listener WaylandInput::seatListener = {&Capabilities, &SeatName};
const xdg_wm_base_listener WaylandInput::wmBaseListener = {&Ping};
const wl_pointer_listener WaylandInput::pointerListener = {
    &Enter, &Leave,      &Motion,   &PointerButton, &Axis,
    &Frame, &AxisSource, &AxisStop, &AxisDiscrete,  nullptr};
const wl_keyboard_listener WaylandInput::keyboardListener = {
    &Keymap, &KeyboardEnter, &KeyboardLeave, &Key, &Modifiers, &RepeatInfo};
const zxdg_output_v1_listener WaylandInput::xdgOutputListener = {&XdgPosition, &XdgSize, &XdgDone,
                                                                 &XdgName, &XdgDescription};

WaylandPlatform::Sole::Sole() {
    if (platformAlive.exchange(true))
        throw std::logic_error("only one WaylandPlatform may exist at a time");
}

WaylandPlatform::Sole::~Sole() {
    platformAlive = false;
}

// The quit signals are taken before the connection opens, so that one that comes meanwhile
// still ends the program through the loop.
WaylandPlatform::WaylandPlatform(const Options& options)
    : quitSignals_(wake_.Fd()),
      mainOutput_(options.MainOutput),
      globals_(std::make_unique<wl::Globals>()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    displayName_ = name && *name ? name : "wayland-0";
    const std::string program =
        options.ProgramName.empty() ? program_invocation_short_name : options.ProgramName;
    lostMessage_ =
        program + ": lost the connection to the Wayland display " + Quoted(displayName_) + "\n";
    wl_log_set_handler_client(&LogMessage);
    connecting = true;
    display_ = wl_display_connect(nullptr);
    connecting = false;
    if (!display_)
        throw Error("cannot connect to the Wayland display " + Quoted(displayName_));
    try {
        globals_->Registry = wl_display_get_registry(display_);
        wl_registry_add_listener(globals_->Registry, &WaylandInput::registryListener, this);
        // The globals, then what each output and the seat say of themselves.
        for (int trip = 0; trip < 2; ++trip)
            if (!RoundTripWithin(display_, StartAnswerMs))
                throw Error(wl_display_get_error(display_) != 0
                                ? "the Wayland display " + Quoted(displayName_) + " hung up"
                                : "the Wayland display " + Quoted(displayName_) +
                                      " did not answer within " +
                                      std::to_string(StartAnswerMs / 1000) + " seconds");
        const std::string on = "the Wayland display " + Quoted(displayName_);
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
    wl::Globals& g = *globals_;
    for (auto& seat : g.Seats) {
        if (seat->Pointer)
            wl_pointer_destroy(seat->Pointer);
        if (seat->Keyboard)
            wl_keyboard_destroy(seat->Keyboard);
        wl_seat_destroy(seat->Proxy);
    }
    g.Seats.clear();
    pointer_ = nullptr;
    keyboard_ = nullptr;
    for (auto& output : g.Outputs) {
        if (output->Xdg)
            zxdg_output_v1_destroy(output->Xdg);
        if (output->Proxy)
            wl_output_destroy(output->Proxy);
    }
    g.Outputs.clear();
    if (g.XdgOutputs)
        zxdg_output_manager_v1_destroy(g.XdgOutputs);
    if (g.LayerShell)
        zwlr_layer_shell_v1_destroy(g.LayerShell);
    if (g.WmBase)
        xdg_wm_base_destroy(g.WmBase);
    if (g.Viewporter)
        wp_viewporter_destroy(g.Viewporter);
    if (g.FractionalScale)
        wp_fractional_scale_manager_v1_destroy(g.FractionalScale);
    if (g.Shm)
        wl_shm_destroy(g.Shm);
    if (g.Subcompositor)
        wl_subcompositor_destroy(g.Subcompositor);
    if (g.Compositor)
        wl_compositor_destroy(g.Compositor);
    if (g.Registry)
        wl_registry_destroy(g.Registry);
    g = wl::Globals{};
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
    // The one the user chose comes first while it is there; the others keep the
    // compositor's order, the first of them the main output when the chosen one is not.
    const auto chosen = std::find_if(outputs.begin(), outputs.end(), [this](wl::Output* output) {
        return !mainOutput_.empty() && output->Name == mainOutput_;
    });
    if (chosen != outputs.end())
        std::rotate(outputs.begin(), chosen, chosen + 1);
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
    ssize_t ignored = write(STDERR_FILENO, lostMessage_.data(), lostMessage_.size());
    (void)ignored;
    _exit(1);
}

bool WaylandPlatform::WaitEvent(Event& event, int timeoutMs) {
    return WaitForEvent(
        event, timeoutMs, [this] { return NowMs(); }, [this] { return wake_.Take(); },
        [this](Event& pending) { return TakePending(pending); }, [this](int ms) { Block(ms); });
}

bool WaylandPlatform::TakePending(Event& event) {
    if (quitSignals_.Take()) {
        event = Event{};
        event.Type = EventType::Quit;
        return true;
    }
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
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            Lost();
    if (!queue_.empty() || rearrange_) {
        wl_display_cancel_read(display_);
        return;
    }
    Flush();
    wake_.Sleep(wl_display_get_fd(display_), ms);
    // Reads whatever came; nothing at all is not an error.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
        Lost();
}

void WaylandPlatform::Wake() {
    wake_.Wake();
}

uint64_t WaylandPlatform::NowMs() {
    return MonotonicMs();
}

}  // namespace platform
