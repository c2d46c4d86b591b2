#include "WaylandInput.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <iterator>

#include "KeySet.h"
#include "ModifierFlags.h"
#include "WaylandCursors.h"
#include "WaylandGlobals.h"
#include "WaylandPlatform.h"
#include "WaylandWindow.h"

namespace platform {

namespace {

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
    {KEY_KPASTERISK, Keys::Multiply},
    {KEY_KPPLUS, Keys::Add},
    {KEY_KPMINUS, Keys::Subtract},
    {KEY_KPSLASH, Keys::Divide},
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

// The function keys' codes, F1 first; they are not in one run.
constexpr uint32_t FunctionCodes[] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,
                                      KEY_F7,  KEY_F8,  KEY_F9,  KEY_F10, KEY_F11, KEY_F12,
                                      KEY_F13, KEY_F14, KEY_F15, KEY_F16, KEY_F17, KEY_F18,
                                      KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

// The keypad's digit keys, 0 first, and its decimal point.
constexpr uint32_t KeypadCodes[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,  KEY_KP5,
                                    KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9, KEY_KPDOT};

// Num Lock's bit among the locked modifiers of the default keymap (xkb's Mod2).
constexpr uint32_t NumLockBit = 1u << 4;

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

}  // namespace

namespace wl {

int KeyOf(uint32_t code, bool numLock) {
    for (const auto& entry : KeyCodes)
        if (entry.Code == code)
            return entry.Key;
    for (size_t i = 0; i < std::size(FunctionCodes); ++i)
        if (FunctionCodes[i] == code)
            return FunctionKey(static_cast<int>(i) + 1);
    for (size_t i = 0; i < std::size(KeypadCodes); ++i)
        if (KeypadCodes[i] == code)
            return KeypadKey(static_cast<int>(i), numLock);
    return 0;
}

}  // namespace wl

// The seats' events, as C callbacks with the seat or the platform as their data.
struct WaylandInput {
    static WaylandPlatform& Of(void* data) { return *static_cast<WaylandPlatform*>(data); }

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
            p.numLock_ = false;
        }
        if (seat.Version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(seat.Keyboard);
        else
            wl_keyboard_destroy(seat.Keyboard);
        seat.Keyboard = nullptr;
    }
    static void SeatName(void*, wl_seat*, const char*) {}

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
        const int key = wl::KeyOf(code, p.numLock_);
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
                          uint32_t latched, uint32_t locked, uint32_t) {
        WaylandPlatform& p = Of(data);
        if (p.keyboard_ != keyboard)
            return;
        p.modifiers_ = FlagsOfBits(depressed | latched, ModifierBits);
        p.numLock_ = (locked & NumLockBit) != 0;
    }
    static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;
    static const wl_keyboard_listener keyboardListener;
};

const wl_seat_listener WaylandInput::seatListener = {&Capabilities, &SeatName};
const wl_pointer_listener WaylandInput::pointerListener = {
    &Enter, &Leave,      &Motion,   &PointerButton, &Axis,
    &Frame, &AxisSource, &AxisStop, &AxisDiscrete,  nullptr};
const wl_keyboard_listener WaylandInput::keyboardListener = {
    &Keymap, &KeyboardEnter, &KeyboardLeave, &Key, &Modifiers, &RepeatInfo};

namespace wl {

void ListenToSeat(Seat& seat) {
    wl_seat_add_listener(seat.Proxy, &WaylandInput::seatListener, &seat);
}

void ReleaseSeat(Seat& seat) {
    WaylandInput::DropPointer(*seat.Platform, seat);
    WaylandInput::DropKeyboard(*seat.Platform, seat);
    // Given back, so that the compositor may forget a seat that went.
    if (seat.Version >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat.Proxy);
    else
        wl_seat_destroy(seat.Proxy);
}

}  // namespace wl

}  // namespace platform
