// A pointer for a test on kwin_wayland, through KDE's fake-input protocol: a small program, as
// kwin offers that protocol only to clients whose executable it can read in /proc, which it
// cannot for a process of another user. Kwin (testsupport::Kwin) runs it as the compositor's
// own user with the socket kwin names in the environment, for as long as kwin runs: kwin's seat
// has a pointer only while a device is there, and a client of the seat binds it when it comes.
//
//   kwin-fake-input FD
//
// It reads actions from the socket FD, a line each, and answers each there once kwin has
// handled it: "ready" once the device is there, then "ok" or "error ..." for each of
//   move X Y      the pointer at (X, Y) of the layout of all outputs, in logical units
//   button CODE   the button (an evdev code) pressed and released where the pointer is
// It ends with 0 at the end of the actions, 2 when kwin does not offer the protocol to it, 1 when
// the compositor hangs up, with the reason on stderr.
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

// pointer_motion_absolute came with version 3.
constexpr uint32_t AbsoluteMotionVersion = 3;

struct Globals {
    uint32_t name = 0;
    uint32_t version = 0;
};

void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        *static_cast<Globals*>(data) = {name, version};
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&Global, &GlobalRemove};

bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return text[0] != '\0' && (*end == '\0' || *end == '\n');
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "kwin-fake-input: %s\n", why.c_str());
    return 1;
}

// One action of a line, sent to kwin; false for a line that names none.
bool Act(org_kde_kwin_fake_input* input, char* line) {
    const char* verb = std::strtok(line, " \n");
    const char* first = std::strtok(nullptr, " \n");
    const char* second = std::strtok(nullptr, " \n");
    long x = 0, y = 0, button = 0;
    if (verb && std::strcmp(verb, "move") == 0 && first && second && Number(first, x) &&
        Number(second, y)) {
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
        return true;
    }
    if (verb && std::strcmp(verb, "button") == 0 && first && !second && Number(first, button) &&
        button >= BTN_MISC && button <= KEY_MAX) {
        for (auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED})
            org_kde_kwin_fake_input_button(input, static_cast<uint32_t>(button), state);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    long fd = -1;
    if (argc != 2 || !Number(argv[1], fd))
        return Fail("usage: kwin-fake-input FD");
    std::FILE* in = fdopen(static_cast<int>(fd), "r");
    std::FILE* out = fdopen(dup(static_cast<int>(fd)), "w");
    if (!in || !out)
        return Fail("cannot open the descriptors given");
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return Fail("cannot connect to the compositor");
    wl_registry* registry = wl_display_get_registry(display);
    Globals found;
    wl_registry_add_listener(registry, &registryListener, &found);
    if (wl_display_roundtrip(display) < 0)
        return Fail("the compositor hung up");
    if (found.name == 0 || found.version < AbsoluteMotionVersion) {
        std::fprintf(stderr,
                     "kwin-fake-input: the compositor offers no org_kde_kwin_fake_input "
                     "of version 3 to this client\n");
        return 2;
    }
    auto* input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
        registry, found.name, &org_kde_kwin_fake_input_interface, AbsoluteMotionVersion));
    // kwin drops every request of a client that has not asked first; it grants at once.
    org_kde_kwin_fake_input_authenticate(input, "tests", "drives the pointer of a test");
    if (wl_display_roundtrip(display) < 0)
        return Fail("the compositor hung up");
    std::fputs("ready\n", out);
    std::fflush(out);
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        if (!Act(input, line)) {
            std::fputs("error: no such action\n", out);
        } else if (wl_display_roundtrip(display) < 0) {
            return Fail("the compositor hung up");
        } else {
            std::fputs("ok\n", out);
        }
        std::fflush(out);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
