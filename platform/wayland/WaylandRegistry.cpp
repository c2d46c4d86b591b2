/*
 * Turns the compositor's registry events into the platform's Globals and keeps the state of each
 * output current. Every callback is a static C function that gets its object back from the data
 * pointer it was registered with: the platform for the registry and the shell's ping, the Output
 * itself for the output events. An output's events fill in its fields one at a time, and its done
 * event then marks it announced and asks the platform to rearrange. A global that goes away takes
 * its seat with it but leaves an emptied Output in the list. ReleaseGlobals undoes all the binding
 * at the end.
 */
#include "WaylandRegistry.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "WaylandGlobals.h"
#include "WaylandInput.h"
#include "WaylandLayerShell.h"
#include "WaylandPlatform.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

// The registry's and the outputs' events, as C callbacks with the platform as their data.
struct WaylandRegistry {
    // Valid just for listeners registered with the platform as data; the output callbacks cast
    // theirs to wl::Output instead.
    static WaylandPlatform& Of(void* data) { return *static_cast<WaylandPlatform*>(data); }

    // The interface name and, for some, a least version pick the branch. A global that matches
    // none is left unbound, so its pointer in Globals stays as it was.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        wl::Globals& g = Of(data).Globals();
        // Binding above the advertised version is a protocol error, hence the smaller of the two.
        // An output offered at 3 and wanted at 4 is bound at 3, and then sends no name event.
        auto bind = [&](const wl_interface* type, uint32_t wanted) {
            return wl_registry_bind(registry, name, type, std::min(version, wanted));
        };
        // Version 4 brought wl_surface_damage_buffer, which Sheet::Damage calls when there is no
        // viewport.
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
            g.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
            g.Subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            g.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
            auto seat = std::make_unique<wl::Seat>();
            seat->Global = name;
            // The same version the bind below arrives at, kept with the seat.
            seat->Version = std::min(version, 5u);
            seat->Platform = &Of(data);
            seat->Proxy = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
            wl::ListenToSeat(*seat);
            g.Seats.push_back(std::move(seat));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            // Version 2 is the first to send done and scale; without done an output would never be
            // announced.
            auto output = std::make_unique<wl::Output>();
            output->Global = name;
            output->Platform = &Of(data);
            // Version 4 tells the output's name, by which a user may choose it.
            output->Proxy = static_cast<wl_output*>(bind(&wl_output_interface, 4));
            // The listener keeps the Output's bare address. It lives on the heap behind a
            // unique_ptr, so the address holds when the vector grows.
            wl_output_add_listener(output->Proxy, &outputListener, output.get());
            // The manager may be listed before or after an output. This serves the outputs that
            // come after it, the loop in the next branch those that came before.
            if (g.XdgOutputs)
                NameThroughXdg(g.XdgOutputs, *output);
            g.Outputs.push_back(std::move(output));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
                   version >= 2) {
            // Version 2 tells the name. Outputs listed before it are asked now.
            g.XdgOutputs =
                static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
            // Emptied slots have no proxy to ask about, and one that already has its xdg-output
            // must not get a second.
            for (const auto& output : g.Outputs)
                if (output->Proxy && !output->Xdg)
                    NameThroughXdg(g.XdgOutputs, *output);
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            g.LayerShell =
                static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            // Sheet's toplevel listener leaves its last two slots null, which holds only while
            // version 1 is bound: later versions send those events, and libwayland aborts on a
            // null slot.
            g.WmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(g.WmBase, &wmBaseListener, data);
        } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
            g.Viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
        } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
            g.FractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
                bind(&wp_fractional_scale_manager_v1_interface, 1));
        }
    }
    // Here `name` is the number the registry gave the global, not an output's name such as "DP-2".
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        WaylandPlatform& p = Of(data);
        for (const auto& output : p.Globals().Outputs)
            if (output->Global == name && output->Proxy) {
                // The xdg-output goes before the wl_output it was made from, and both before the
                // reset below drops the pointers to them.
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
                // The windows move later, once the events at hand are read, so the list being
                // walked here does not change under the loop.
                p.Rearrange();
            }
        auto& seats = p.Globals().Seats;
        for (auto seat = seats.begin(); seat != seats.end(); ++seat)
            if ((*seat)->Global == name) {
                // Released while the Seat still exists; the erase then frees it and invalidates
                // the iterator, so the loop must stop.
                wl::ReleaseSeat(**seat);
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
        // From now on OutputGeometry leaves the position alone, so this one wins whichever of the
        // two events comes first.
        output->XdgPlaced = true;
    }
    // Sheet::Scale120 divides the real width by this one when no preferred scale is known: 3840
    // over 2560 gives (460800 + 1280) / 2560 = 180, a scale of 1.5.
    static void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        auto* output = static_cast<wl::Output*>(data);
        output->LogicalWidth = width;
        output->LogicalHeight = height;
    }
    // Nothing is applied here: it is wl_output's done that leads to a rearrangement.
    static void XdgDone(void*, zxdg_output_v1*) {}
    static void XdgName(void* data, zxdg_output_v1*, const char* name) {
        // wl_output's own name, where it tells one, is the same.
        auto* output = static_cast<wl::Output*>(data);
        // Fills a gap only, whereas OutputName overwrites, so wl_output's name prevails in either
        // order.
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
        // A compositor may list modes that are not in use; taking one of those would give the
        // output a wrong size.
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        auto* output = static_cast<wl::Output*>(data);
        output->Width = width;
        output->Height = height;
    }
    static void OutputDone(void* data, wl_output*) {
        auto* output = static_cast<wl::Output*>(data);
        // No current mode has been told yet, so there is no size to cover; a later done announces
        // it.
        if (output->Width <= 0)
            return;
        // One that comes while the program runs is covered at once, and one whose mode
        // changed is covered at its new size.
        output->Announced = true;
        output->Platform->Rearrange();
    }
    static void OutputScale(void* data, wl_output*, int32_t scale) {
        // Sheet divides by this scale when it has no viewport, so it must not fall below 1.
        static_cast<wl::Output*>(data)->Scale = std::max(1, scale);
    }
    static void OutputName(void* data, wl_output*, const char* name) {
        static_cast<wl::Output*>(data)->Name = name;
    }
    // Ignored, but the slot has to be filled, since the compositor sends the event and a null
    // handler aborts.
    static void OutputText(void*, wl_output*, const char*) {}

    // The serial goes back unchanged; a client that does not answer may be treated as hung.
    static void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const xdg_wm_base_listener wmBaseListener;
    static const zxdg_output_v1_listener xdgOutputListener;
};

// In all these tables the entries stand in the protocol's event order, which is how libwayland
// picks the function to call.
const wl_registry_listener WaylandRegistry::registryListener = {&Global, &GlobalRemove};
const wl_output_listener WaylandRegistry::outputListener = {
    &OutputGeometry, &OutputMode, &OutputDone, &OutputScale, &OutputName, &OutputText};
const xdg_wm_base_listener WaylandRegistry::wmBaseListener = {&Ping};
const zxdg_output_v1_listener WaylandRegistry::xdgOutputListener = {
    &XdgPosition, &XdgSize, &XdgDone, &XdgName, &XdgDescription};

namespace wl {

// The platform must stay at its address as long as the registry exists. Adding the listener binds
// nothing yet: the globals arrive when events are dispatched.
void ListenToRegistry(wl_registry* registry, WaylandPlatform* platform) {
    wl_registry_add_listener(registry, &WaylandRegistry::registryListener, platform);
}

// Objects go before the managers they came from, and the registry goes last. The windows' shell
// surfaces must be gone already, as xdg-shell makes it an error to destroy the base while they
// exist.
void ReleaseGlobals(Globals& g) {
    for (auto& seat : g.Seats)
        ReleaseSeat(*seat);
    g.Seats.clear();
    for (auto& output : g.Outputs) {
        if (output->Xdg)
            zxdg_output_v1_destroy(output->Xdg);
        // Null for an output that GlobalRemove has already given back.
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
    // Drops the pointers to the destroyed objects, so that nothing here is destroyed twice.
    g = Globals{};
}

}  // namespace wl

}  // namespace platform
