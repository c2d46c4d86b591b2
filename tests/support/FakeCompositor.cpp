/*
 * Runs a small Wayland server on a thread of its own, so that a test can drive a real client and
 * read what it did. Requests from the client land in the tables of functions below, which keep
 * track of surfaces, outputs and seats and write a line to a log for the ones a test cares about.
 * The test reads that log through copies or waits on it, while its own actions travel the other
 * way: each is handed to the compositor's thread as a job and waited for. Wayland objects are
 * therefore touched by one thread at a time, and only the job queue and the log need locks.
 */
#include "FakeCompositor.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>

#include "xdg-shell-server-protocol.h"

namespace testsupport {

namespace {

// Declared ahead so that the state can hold pointers to them; their bodies follow below, since
// they in turn point back at the state.
struct Output;
struct Seat;
struct Surface;

}  // namespace

// WorkMutex guards Work and LogMutex guards Lines. The other members have no lock: they are set up
// before the thread starts, then touched only by jobs and libwayland callbacks on that thread, and
// by the destructor once the thread has been joined. New code reaching them from a test's thread
// has to go through Run.
struct FakeCompositor::State {
    wl_display* Display = nullptr;
    std::vector<std::unique_ptr<Output>> Outputs;
    std::vector<std::unique_ptr<Seat>> Seats;
    std::vector<Surface*> Surfaces;
    // Counts up and is never lowered when a toplevel goes, so a number in the log stands for one
    // toplevel throughout the run.
    int Toplevels = 0;
    bool RefuseFullScreen = false;
    // Globals announced gone and not yet destroyed.
    struct Removal {
        State* Owner;
        wl_global* Global;
        wl_event_source* Source;
    };
    // Held by pointer: each timer keeps the address of its entry, which must not move when others
    // are added or erased.
    std::vector<std::unique_ptr<Removal>> Removals;
    int Pings = 0;
    std::vector<wl_resource*> WmBases;
    // The test's work for the compositor's thread.
    std::mutex WorkMutex;
    std::deque<std::function<void()>> Work;
    // Set by a job and read by Serve, both on the compositor's thread, hence a plain bool.
    bool Stop = false;

    // Mutable, as the const readers of the log lock it and wait on it too.
    mutable std::mutex LogMutex;
    mutable std::condition_variable LogChanged;
    std::vector<std::string> Lines;

    // The lock is let go before the notification, so a woken waiter does not run straight into a
    // mutex that is still held.
    void Note(const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(LogMutex);
            Lines.push_back(line);
        }
        LogChanged.notify_all();
    }
};

namespace {

using State = FakeCompositor::State;

// A global that goes: announced gone now, destroyed a little later, when no client that had
// not heard yet can still bind it.
void RemoveGlobalLater(State& state, wl_global* global, int afterMs) {
    wl_global_remove(global);
    auto removal = std::make_unique<State::Removal>();
    State::Removal* later = removal.get();
    later->Owner = &state;
    later->Global = global;
    later->Source = wl_event_loop_add_timer(
        wl_display_get_event_loop(state.Display),
        [](void* data) {
            auto* later = static_cast<State::Removal*>(data);
            // The order matters: the erase at the end frees `later` itself, so the global and the
            // timer's source have to be dealt with while it can still be read.
            wl_global_destroy(later->Global);
            wl_event_source_remove(later->Source);
            auto& all = later->Owner->Removals;
            all.erase(std::find_if(all.begin(), all.end(),
                                   [later](const auto& one) { return one.get() == later; }));
            return 0;
        },
        later);
    // A timer set to 0 ms is disarmed in libwayland and would never fire, so a delay of 0 becomes
    // 1 ms.
    wl_event_source_timer_update(later->Source, std::max(1, afterMs));
    state.Removals.push_back(std::move(removal));
}

// Used by the resources' destructors, so that the lists hold live resources only. Removing one
// that is not in the list changes nothing.
void Unlink(wl_resource* resource, std::vector<wl_resource*>& list) {
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

// --- Outputs ---

struct Output {
    State* Owner = nullptr;
    std::string Name;
    int Width = 0;
    int Height = 0;
    int X = 0;
    // Null once the output has been removed.
    wl_global* Global = nullptr;
    std::vector<wl_resource*> Resources;
};

// The functions in this table and those below stand in the protocol's order of requests, as
// libwayland picks them by position. Requests that need no answer here get an empty function to
// keep the places of the others.
const struct wl_output_interface outputImplementation = {
    [](wl_client*, wl_resource* resource) {
        auto* output = static_cast<Output*>(wl_resource_get_user_data(resource));
        output->Owner->Note("release output " + output->Name);
        wl_resource_destroy(resource);
    },
};

// Called by libwayland for each bind, so a client that binds twice has two resources in the list.
// The output's description goes out at once, with `done` last, since that event tells the client
// the set is complete.
void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* output = static_cast<Output*>(data);
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, version, id);
    wl_resource_set_implementation(resource, &outputImplementation, output, [](wl_resource* r) {
        Unlink(r, static_cast<Output*>(wl_resource_get_user_data(r))->Resources);
    });
    output->Resources.push_back(resource);
    wl_output_send_geometry(resource, output->X, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake",
                            output->Name.c_str(), WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, output->Width, output->Height, 60000);
    wl_output_send_scale(resource, 1);
    // An event newer than the version the client bound must not be sent to it; the name came with
    // version 4 of wl_output.
    if (version >= WL_OUTPUT_NAME_SINCE_VERSION)
        wl_output_send_name(resource, output->Name.c_str());
    wl_output_send_done(resource);
}

// --- Seats ---

struct Seat {
    State* Owner = nullptr;
    std::string Name;
    uint32_t Capabilities = 0;
    // Null once the seat has been removed, which lets a new seat take the same name.
    wl_global* Global = nullptr;
    std::vector<wl_resource*> Resources;
    std::vector<wl_resource*> Pointers;
    std::vector<wl_resource*> Keyboards;
};

Seat* SeatOf(wl_resource* resource) {
    return static_cast<Seat*>(wl_resource_get_user_data(resource));
}

const struct wl_pointer_interface pointerImplementation = {
    [](wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {},
    [](wl_client*, wl_resource* resource) {
        SeatOf(resource)->Owner->Note("release pointer " + SeatOf(resource)->Name);
        wl_resource_destroy(resource);
    },
};

const struct wl_keyboard_interface keyboardImplementation = {
    [](wl_client*, wl_resource* resource) {
        SeatOf(resource)->Owner->Note("release keyboard " + SeatOf(resource)->Name);
        wl_resource_destroy(resource);
    },
};

// A pointer or keyboard of the seat, kept in its `List`.
template <std::vector<wl_resource*> Seat::*List>
void GetDevice(wl_client* client, wl_resource* resource, uint32_t id, const wl_interface* type,
               const void* implementation, const char* request) {
    Seat* seat = SeatOf(resource);
    // A device has the version of the seat it was asked from, as the protocol lays down for
    // objects made by a request.
    wl_resource* device = wl_resource_create(client, type, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(device, implementation, seat,
                                   [](wl_resource* r) { Unlink(r, SeatOf(r)->*List); });
    (seat->*List).push_back(device);
    seat->Owner->Note(std::string(request) + " " + seat->Name);
}

const struct wl_seat_interface seatImplementation = {
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        GetDevice<&Seat::Pointers>(client, resource, id, &wl_pointer_interface,
                                   &pointerImplementation, "get_pointer");
    },
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        GetDevice<&Seat::Keyboards>(client, resource, id, &wl_keyboard_interface,
                                    &keyboardImplementation, "get_keyboard");
    },
    [](wl_client*, wl_resource* resource, uint32_t) {
        wl_resource_post_error(resource, WL_SEAT_ERROR_MISSING_CAPABILITY, "no touch here");
    },
    [](wl_client*, wl_resource* resource) {
        SeatOf(resource)->Owner->Note("release seat " + SeatOf(resource)->Name);
        wl_resource_destroy(resource);
    },
};

// Tells the client the capabilities as they are now, so one that binds after SetCapabilities hears
// the changed ones.
void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* seat = static_cast<Seat*>(data);
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(resource, &seatImplementation, seat,
                                   [](wl_resource* r) { Unlink(r, SeatOf(r)->Resources); });
    seat->Resources.push_back(resource);
    wl_seat_send_capabilities(resource, seat->Capabilities);
    if (version >= WL_SEAT_NAME_SINCE_VERSION)
        wl_seat_send_name(resource, seat->Name.c_str());
}

// Both flags together give 1 | 2 = 3, neither gives 0. Touch is never offered, which is why a
// request for it is answered with a protocol error.
uint32_t CapabilitiesOf(bool pointer, bool keyboard) {
    return (pointer ? static_cast<uint32_t>(WL_SEAT_CAPABILITY_POINTER) : 0u) |
           (keyboard ? static_cast<uint32_t>(WL_SEAT_CAPABILITY_KEYBOARD) : 0u);
}

// --- Surfaces and their xdg roles ---

struct Surface {
    State* Owner = nullptr;
    wl_resource* Resource = nullptr;
    // Attached since the last commit, until the client destroys it.
    wl_resource* Pending = nullptr;
    // Linked into the buffer's destroy signal exactly while Pending is set. ForgetPending keeps
    // the two in step, so Pending should not be cleared in any other way.
    wl_listener PendingGone{};
    std::vector<wl_resource*> Frames;
    wl_resource* Xdg = nullptr;
    wl_resource* Toplevel = nullptr;
    int Number = 0;  // the toplevel's
    // Cleared whenever a toplevel is made or destroyed, so that each new one gets a first
    // configure of its own.
    bool Configured = false;
    uint32_t Serial = 0;
    // Points into the state's Outputs. Entries are not taken out of that list when an output is
    // removed, so the pointer holds as long as the surface does.
    Output* FullScreenOn = nullptr;
};

Surface* SurfaceOf(wl_resource* resource) {
    return static_cast<Surface*>(wl_resource_get_user_data(resource));
}

// The listener has to leave the buffer's list before it is used for another buffer or the surface
// is deleted; otherwise that list would run through memory that no longer belongs to it. Does
// nothing when no buffer is pending.
void ForgetPending(Surface& surface) {
    if (surface.Pending)
        wl_list_remove(&surface.PendingGone.link);
    surface.Pending = nullptr;
}

// Full screen where it was asked for, at that output's size; else the first output's.
void Configure(Surface& surface) {
    State& state = *surface.Owner;
    const Output* output = surface.FullScreenOn;
    if (!output && !state.Outputs.empty())
        output = state.Outputs.front().get();
    wl_array states;
    wl_array_init(&states);
    // When full screen is refused the output's size is still sent, but without the state: the
    // client can tell the refusal only from the missing state.
    if (surface.FullScreenOn && !state.RefuseFullScreen)
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) =
            XDG_TOPLEVEL_STATE_FULLSCREEN;
    xdg_toplevel_send_configure(surface.Toplevel, output ? output->Width : 0,
                                output ? output->Height : 0, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(surface.Xdg, wl_display_next_serial(state.Display));
    surface.Configured = true;
}

// Whether the shared memory holds anything but black.
bool ShowsPicture(wl_shm_buffer* buffer) {
    const int width = wl_shm_buffer_get_width(buffer);
    const int height = wl_shm_buffer_get_height(buffer);
    const int stride = wl_shm_buffer_get_stride(buffer);
    bool picture = false;
    wl_shm_buffer_begin_access(buffer);
    const auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(buffer));
    for (int y = 0; y < height && !picture; ++y) {
        // The stride counts bytes, so the row is found in bytes before the pointer becomes one to
        // pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width && !picture; ++x)
            picture = (row[x] & 0xFFFFFF) != 0;
    }
    wl_shm_buffer_end_access(buffer);
    return picture;
}

// Takes up what was attached since the last commit. A surface with a toplevel leaves a line such
// as "commit 1 800x600 picture"; one without, such as a cursor's, leaves none, though its buffer
// is released all the same. A commit with nothing attached writes no line either.
void Commit(Surface& surface) {
    State& state = *surface.Owner;
    if (surface.Pending) {
        wl_resource* buffer = surface.Pending;
        // Done before the buffer is used: the local pointer is enough from here on, and the
        // surface is ready for the next attach.
        ForgetPending(surface);
        if (wl_shm_buffer* shm = wl_shm_buffer_get(buffer)) {
            if (surface.Toplevel)
                state.Note("commit " + std::to_string(surface.Number) + " " +
                           std::to_string(wl_shm_buffer_get_width(shm)) + "x" +
                           std::to_string(wl_shm_buffer_get_height(shm)) +
                           (ShowsPicture(shm) ? " picture" : " black"));
        }
        // Read at once: the client may have it back.
        wl_buffer_send_release(buffer);
    }
    for (wl_resource* frame : surface.Frames) {
        wl_callback_send_done(frame, 0);
        wl_resource_destroy(frame);
    }
    surface.Frames.clear();
    // A client makes its first commit without a buffer and waits for a configure before it draws.
    // Later commits find Configured set and are not answered with another.
    if (surface.Toplevel && !surface.Configured)
        Configure(surface);
}

const struct wl_region_interface regionImplementation = {
    [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
};

const struct wl_surface_interface surfaceImplementation = {
    [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    [](wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
        Surface& surface = *SurfaceOf(resource);
        // A second attach before a commit replaces the first, so the listener has to come off the
        // old buffer before it is put on the new one. A null buffer leaves nothing pending.
        ForgetPending(surface);
        if (!buffer)
            return;
        surface.Pending = buffer;
        // If the client destroys the buffer before committing, the surface forgets it, and the
        // commit then finds nothing to read.
        surface.PendingGone.notify = [](wl_listener* listener, void*) {
            Surface* surface = wl_container_of(listener, surface, PendingGone);
            ForgetPending(*surface);
        };
        wl_resource_add_destroy_listener(buffer, &surface.PendingGone);
    },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        Surface& surface = *SurfaceOf(resource);
        wl_resource* frame = wl_resource_create(client, &wl_callback_interface, 1, id);
        wl_resource_set_implementation(frame, nullptr, &surface, [](wl_resource* r) {
            Unlink(r, static_cast<Surface*>(wl_resource_get_user_data(r))->Frames);
        });
        surface.Frames.push_back(frame);
    },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource* resource) { Commit(*SurfaceOf(resource)); },
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t) {},
};

// Runs when the client destroys the surface or goes away. Everything that holds the surface's
// address is cut loose before the delete: the pending buffer's listener, the frame callbacks'
// destructor, the user data of the xdg resources and the state's list.
void DestroySurface(wl_resource* resource) {
    Surface* surface = SurfaceOf(resource);
    ForgetPending(*surface);
    // What still points at it (a client that goes destroys its objects in any order).
    for (wl_resource* frame : surface->Frames)
        wl_resource_set_destructor(frame, nullptr);
    // With its user data null, the toplevel's destructor returns early, so a toplevel that
    // outlives its surface writes no "destroy toplevel" line.
    if (surface->Toplevel)
        wl_resource_set_user_data(surface->Toplevel, nullptr);
    if (surface->Xdg)
        wl_resource_set_user_data(surface->Xdg, nullptr);
    auto& all = surface->Owner->Surfaces;
    all.erase(std::remove(all.begin(), all.end(), surface), all.end());
    delete surface;
}

const struct wl_compositor_interface compositorImplementation = {
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
        auto* surface = new Surface;
        surface->Owner = state;
        surface->Resource = wl_resource_create(client, &wl_surface_interface,
                                               wl_resource_get_version(resource), id);
        wl_resource_set_implementation(surface->Resource, &surfaceImplementation, surface,
                                       &DestroySurface);
        state->Surfaces.push_back(surface);
    },
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* region =
            wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
        wl_resource_set_implementation(region, &regionImplementation, nullptr, nullptr);
    },
};

void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, version, id);
    wl_resource_set_implementation(resource, &compositorImplementation, data, nullptr);
}

// The surface of an xdg_surface or xdg_toplevel resource, or null once it is gone.
Surface* RoleSurface(wl_resource* resource) {
    return static_cast<Surface*>(wl_resource_get_user_data(resource));
}

const struct xdg_toplevel_interface toplevelImplementation = {
    [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, const char*) {},
    [](wl_client*, wl_resource*, const char*) {},
    [](wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, int32_t, int32_t) {},
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource* resource, wl_resource* output) {
        Surface* surface = RoleSurface(resource);
        if (!surface)
            return;
        // No output given means null here, so the log says "none" and the configure that follows
        // carries no full-screen state.
        surface->FullScreenOn =
            output ? static_cast<Output*>(wl_resource_get_user_data(output)) : nullptr;
        surface->Owner->Note("set_fullscreen " + std::to_string(surface->Number) + " " +
                             (surface->FullScreenOn ? surface->FullScreenOn->Name : "none"));
        // Answered at once, without waiting for a commit. This also sets Configured, so the next
        // commit does not send a configure of its own.
        Configure(*surface);
    },
    [](wl_client*, wl_resource*) {},
    [](wl_client*, wl_resource*) {},
};

const struct xdg_surface_interface xdgSurfaceImplementation = {
    [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    [](wl_client* client, wl_resource* resource, uint32_t id) {
        Surface* surface = RoleSurface(resource);
        wl_resource* toplevel = wl_resource_create(client, &xdg_toplevel_interface,
                                                   wl_resource_get_version(resource), id);
        wl_resource_set_implementation(
            toplevel, &toplevelImplementation, surface, [](wl_resource* r) {
                Surface* surface = RoleSurface(r);
                if (!surface)
                    return;
                surface->Owner->Note("destroy toplevel " + std::to_string(surface->Number));
                surface->Toplevel = nullptr;
                surface->Configured = false;
                surface->FullScreenOn = nullptr;
            });
        // The resource is made even when the surface is gone, because the client already uses its
        // id. Such a toplevel has null user data, gets no number and is not logged.
        if (!surface)
            return;
        surface->Toplevel = toplevel;
        surface->Configured = false;
        surface->Number = ++surface->Owner->Toplevels;
        surface->Owner->Note("toplevel " + std::to_string(surface->Number));
    },
    [](wl_client*, wl_resource*, uint32_t, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource*, uint32_t) {},
};

const struct xdg_wm_base_interface wmBaseImplementation = {
    [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    [](wl_client*, wl_resource* resource, uint32_t) {
        wl_resource_post_error(resource, XDG_WM_BASE_ERROR_ROLE, "no positioners here");
    },
    [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surfaceResource) {
        Surface* surface = SurfaceOf(surfaceResource);
        wl_resource* xdg = wl_resource_create(client, &xdg_surface_interface,
                                              wl_resource_get_version(resource), id);
        wl_resource_set_implementation(xdg, &xdgSurfaceImplementation, surface, [](wl_resource* r) {
            if (Surface* surface = RoleSurface(r))
                surface->Xdg = nullptr;
        });
        surface->Xdg = xdg;
    },
    [](wl_client*, wl_resource* resource, uint32_t serial) {
        static_cast<State*>(wl_resource_get_user_data(resource))
            ->Note("pong " + std::to_string(serial));
    },
};

// Each bound resource is kept, since a ping has to be sent through one.
void BindWmBase(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &xdg_wm_base_interface, version, id);
    wl_resource_set_implementation(resource, &wmBaseImplementation, data, [](wl_resource* r) {
        Unlink(r, static_cast<State*>(wl_resource_get_user_data(r))->WmBases);
    });
    static_cast<State*>(data)->WmBases.push_back(resource);
}

void AddSeatGlobal(State& state, const FakeCompositor::OfferedSeat& offered) {
    auto seat = std::make_unique<Seat>();
    seat->Owner = &state;
    seat->Name = offered.Name;
    seat->Capabilities = CapabilitiesOf(offered.Pointer, offered.Keyboard);
    // The global keeps the bare address of the seat. It stays good after the move into the list
    // below, as only the owning pointer moves and not the seat.
    seat->Global = wl_global_create(state.Display, &wl_seat_interface, 5, seat.get(), &BindSeat);
    state.Seats.push_back(std::move(seat));
}

// Passes over seats whose global has been removed, so after a removal and a new seat of the same
// name the new one is found. The exception reaches the test's thread through Run.
Seat* FindSeat(State& state, const std::string& name) {
    for (const auto& seat : state.Seats)
        if (seat->Name == name && seat->Global)
            return seat.get();
    throw std::logic_error("the fake compositor has no seat " + name);
}

}  // namespace

// Makes a private folder and socket, then the globals, and starts the thread last, so none of this
// needs a lock. A failure to serve undoes what was made so far before it throws, because the
// destructor does not run for an object whose constructor threw.
FakeCompositor::FakeCompositor(const std::vector<OfferedOutput>& outputs,
                               const std::vector<OfferedSeat>& seats)
    : state_(std::make_unique<State>()) {
    // A writable array, since mkdtemp puts the name it chose in place of the X's.
    char pattern[] = "/tmp/fake-compositor-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make the fake compositor's folder");
    runtime_ = pattern;
    socket_ = runtime_ + "/wayland-fake";
    State& state = *state_;
    state.Display = wl_display_create();
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is held back, so the path always ends in a zero.
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    if (listening < 0 ||
        bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 8) != 0 || wl_display_add_socket_fd(state.Display, listening) != 0) {
        // The display owns the descriptor only once adding it has succeeded; until then it has to
        // be closed here.
        if (listening >= 0)
            close(listening);
        wl_display_destroy(state.Display);
        std::filesystem::remove_all(runtime_);
        throw std::runtime_error("the fake compositor cannot serve " + socket_);
    }
    wl_display_init_shm(state.Display);
    wl_global_create(state.Display, &wl_compositor_interface, 4, &state, &BindCompositor);
    wl_global_create(state.Display, &xdg_wm_base_interface, 1, &state, &BindWmBase);
    int x = 0;
    for (const OfferedOutput& offered : outputs) {
        auto output = std::make_unique<Output>();
        output->Owner = &state;
        output->Name = offered.Name;
        output->Width = offered.Width;
        output->Height = offered.Height;
        // Outputs stand side by side from left to right: widths of 800 and 600 put them at x 0 and
        // 800.
        output->X = x;
        x += offered.Width;
        output->Global =
            wl_global_create(state.Display, &wl_output_interface, 4, output.get(), &BindOutput);
        state.Outputs.push_back(std::move(output));
    }
    for (const OfferedSeat& seat : seats)
        AddSeatGlobal(state, seat);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
}

// Stops and joins the thread before touching the display, which from then on belongs to this one.
// The state is a member and is freed only after this body, so the outputs and seats still exist
// when the destructors of the clients' resources look for their lists.
FakeCompositor::~FakeCompositor() {
    Run([this] { state_->Stop = true; });
    thread_.join();
    // Their globals go with the display.
    for (const auto& removal : state_->Removals)
        wl_event_source_remove(removal->Source);
    // Destroying the display does not destroy its clients, so they go first.
    wl_display_destroy_clients(state_->Display);
    wl_display_destroy(state_->Display);
    close(wakeFd_);
    std::filesystem::remove_all(runtime_);
}

// The thread's loop: run the queued jobs, send the clients what those and the last round's
// callbacks produced, then wait for requests or a wake-up. The 100 ms is only an upper limit for
// the wait.
void FakeCompositor::Serve() {
    State& state = *state_;
    wl_event_loop* loop = wl_display_get_event_loop(state.Display);
    wl_event_source* wake = wl_event_loop_add_fd(
        loop, wakeFd_, WL_EVENT_READABLE,
        [](int fd, uint32_t, void*) {
            uint64_t count;
            // Reading sets the eventfd's count back to 0. Left unread, it would stay readable and
            // the loop would spin without waiting.
            ssize_t ignored = read(fd, &count, sizeof count);
            (void)ignored;
            return 0;
        },
        nullptr);
    while (true) {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(state.WorkMutex);
            // Swapped out under the lock and run without it, so that a test can queue more work
            // while a job is running. A job added just after the swap is not left lying: its write
            // to the eventfd ends the wait below.
            work.swap(state.Work);
        }
        for (auto& job : work)
            job();
        if (state.Stop)
            break;
        wl_display_flush_clients(state.Display);
        wl_event_loop_dispatch(loop, 100);
    }
    wl_event_source_remove(wake);
}

// Hands `work` to the compositor's thread and returns once it has run, rethrowing here whatever it
// threw. Not to be called from a job or a callback: that thread would be waiting for itself until
// the 10 s are up.
void FakeCompositor::Run(std::function<void()> work) {
    // Shared, as the job may still be in the queue when the caller has given up waiting, and
    // because std::function needs something it can copy, which a promise is not.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard<std::mutex> lock(state_->WorkMutex);
        state_->Work.push_back([work = std::move(work), done] {
            try {
                work();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
    }
    const uint64_t one = 1;
    // Written after the job is in the queue, so the thread it wakes finds the job there.
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
    if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw std::runtime_error("the fake compositor did not answer within 10 s");
    finished.get();
}

std::map<std::string, std::string> FakeCompositor::Environment() const {
    // An absolute WAYLAND_DISPLAY names the socket itself.
    return {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", socket_}};
}

std::vector<std::string> FakeCompositor::Log() const {
    std::lock_guard<std::mutex> lock(state_->LogMutex);
    return state_->Lines;
}

// Only neighbouring lines are joined: a, a, b, a comes out as "a (x2)", "b", "a".
std::string FakeCompositor::LogText() const {
    // A line over and over (a frame put up after frame) once, with its count.
    std::string text;
    const auto lines = Log();
    for (size_t i = 0; i < lines.size();) {
        size_t same = i + 1;
        while (same < lines.size() && lines[same] == lines[i])
            ++same;
        text += lines[i] + (same - i > 1 ? " (x" + std::to_string(same - i) + ")" : "") + "\n";
        i = same;
    }
    return text;
}

// The index the next line will get. Taken before an action and passed to WaitFor as `from`, it
// leaves out lines that were there already: with 5 lines, 0 to 4, it gives 5.
size_t FakeCompositor::Mark() const {
    std::lock_guard<std::mutex> lock(state_->LogMutex);
    return state_->Lines.size();
}

// Gives the matching line's index in the whole log, or nothing when the time is up. Lines already
// there from `from` on count too, as the condition is tested before the first wait. `matches` runs
// with the log locked, so it must not call Log, Mark or WaitFor.
std::optional<size_t> FakeCompositor::WaitFor(
    const std::function<bool(const std::string&)>& matches, size_t from, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(state_->LogMutex);
    std::optional<size_t> found;
    state_->LogChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (size_t i = from; i < state_->Lines.size(); ++i)
            if (matches(state_->Lines[i])) {
                found = i;
                return true;
            }
        // Lines are only ever added, so those already tested need no second look. The maximum
        // keeps a `from` that lies beyond the end: with 6 lines, 10 stays 10.
        from = std::max(from, state_->Lines.size());
        return false;
    });
    return found;
}

std::optional<size_t> FakeCompositor::WaitFor(const std::string& line, size_t from,
                                              int timeoutMs) const {
    return WaitFor([&line](const std::string& seen) { return seen == line; }, from, timeoutMs);
}

// Only the global goes; the output's entry remains, with Global null to mark it. Asking for the
// same name again therefore throws.
void FakeCompositor::RemoveOutput(const std::string& name, int destroyAfterMs) {
    Run([this, name, destroyAfterMs] {
        for (const auto& output : state_->Outputs)
            if (output->Name == name && output->Global) {
                RemoveGlobalLater(*state_, output->Global, destroyAfterMs);
                output->Global = nullptr;
                return;
            }
        throw std::logic_error("the fake compositor has no output " + name);
    });
}

void FakeCompositor::AddSeat(const OfferedSeat& seat) {
    Run([this, seat] { AddSeatGlobal(*state_, seat); });
}

void FakeCompositor::RemoveSeat(const std::string& name, int destroyAfterMs) {
    Run([this, name, destroyAfterMs] {
        Seat* seat = FindSeat(*state_, name);
        RemoveGlobalLater(*state_, seat->Global, destroyAfterMs);
        seat->Global = nullptr;
    });
}

// Tells every resource bound to the seat. Devices the client already has are left alone; releasing
// them is up to the client and shows in the log.
void FakeCompositor::SetCapabilities(const std::string& name, bool pointer, bool keyboard) {
    Run([this, name, pointer, keyboard] {
        Seat* seat = FindSeat(*state_, name);
        seat->Capabilities = CapabilitiesOf(pointer, keyboard);
        for (wl_resource* resource : seat->Resources)
            wl_seat_send_capabilities(resource, seat->Capabilities);
    });
}

// Applies to configures sent from now on; one sent earlier is not taken back.
void FakeCompositor::RefuseFullScreen() {
    Run([this] { state_->RefuseFullScreen = true; });
}

// Numbers start at 1. The ping goes to each bound xdg_wm_base, so a client that bound two may
// answer the same number twice.
int FakeCompositor::Ping() {
    int number = 0;
    Run([this, &number] {
        number = ++state_->Pings;
        for (wl_resource* base : state_->WmBases)
            xdg_wm_base_send_ping(base, static_cast<uint32_t>(number));
    });
    return number;
}

// Clicks on the newest toplevel still there, the one with the highest number, at 10,10 of its
// surface. False means that nothing was sent: no such seat, no toplevel, or no pointer of the
// client that owns the toplevel.
bool FakeCompositor::Click(const std::string& name) {
    bool clicked = false;
    Run([this, name, &clicked] {
        Seat* seat = nullptr;
        // The last seat of the name is taken, whether or not its global is still there, so a
        // removed seat can be clicked for as long as the client holds its pointer.
        for (const auto& s : state_->Seats)
            if (s->Name == name)
                seat = s.get();
        Surface* target = nullptr;
        for (Surface* surface : state_->Surfaces)
            if (surface->Toplevel && (!target || surface->Number > target->Number))
                target = surface;
        if (!seat || !target)
            return;
        for (wl_resource* pointer : seat->Pointers) {
            // An event can name only objects of the client it goes to, so the pointers of others
            // are passed over.
            if (wl_resource_get_client(pointer) != wl_resource_get_client(target->Resource))
                continue;
            wl_display* display = state_->Display;
            // A button event carries no surface, so the enter has to come first to say where the
            // pointer is. Each frame event closes a group, and Serve sends them all out after this
            // job.
            wl_pointer_send_enter(pointer, wl_display_next_serial(display), target->Resource,
                                  wl_fixed_from_int(10), wl_fixed_from_int(10));
            wl_pointer_send_frame(pointer);
            wl_pointer_send_button(pointer, wl_display_next_serial(display), 1, BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
            wl_pointer_send_frame(pointer);
            wl_pointer_send_button(pointer, wl_display_next_serial(display), 2, BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
            wl_pointer_send_frame(pointer);
            clicked = true;
        }
    });
    return clicked;
}

}  // namespace testsupport
