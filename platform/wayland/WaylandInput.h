// The seats' pointers and keyboards as the program's events: moves, presses on the window or
// on a cover, keys by their evdev codes and the modifiers. Private to the Wayland port.
#pragma once

#include <cstdint>

namespace platform::wl {

// The key of evdev code `code` (KEY_ESC, ...), the keypad's as `numLock` says; 0 for a key
// that is not reported.
int KeyOf(uint32_t code, bool numLock);

struct Seat;

// Listens to a seat just bound: its pointer and keyboard are asked for as the seat says it
// has them, and given back as it says they went.
void ListenToSeat(Seat& seat);
// Gives back the seat's pointer and keyboard, and the seat.
void ReleaseSeat(Seat& seat);

}  // namespace platform::wl
