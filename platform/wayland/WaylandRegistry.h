// What the Wayland port binds of the compositor's globals, as the registry lists them and
// takes them away: the compositor, shared memory, the shells, the outputs (and what each says
// of itself, through xdg-output where wl_output does not tell its name) and the seats, whose
// input WaylandInput reads. Private to the Wayland port.
#pragma once

struct wl_registry;

namespace platform {
class WaylandPlatform;
}  // namespace platform

namespace platform::wl {

struct Globals;

// Binds what `registry` lists into the platform's Globals, now and as globals come and go.
void ListenToRegistry(wl_registry* registry, WaylandPlatform* platform);
// Gives back every object bound, the registry's included, and empties `globals`.
void ReleaseGlobals(Globals& globals);

}  // namespace platform::wl
