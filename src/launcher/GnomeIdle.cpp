// TavroSave01-gnome-idle SECONDS [PROGRAM [ARGUMENT...]]: starts the saver (or PROGRAM) each
// time a GNOME session has been idle for SECONDS, as xss-lock does on X. GNOME offers other
// programs no Wayland idle protocol; its compositor (mutter) keeps an idle monitor on the
// session bus instead: an idle watch added there fires (WatchFired, to the client that added
// it only) each time the user has been idle that long, and again after the next input. A
// saver still running is not started twice. The program is run as given, without a shell.
//
// Ends with status 1 and a message when the session bus or mutter's idle monitor cannot be
// reached, or the bus is lost; 2 for a usage error.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* Service = "org.gnome.Mutter.IdleMonitor";
constexpr const char* Path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* Interface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* Name = "TavroSave01-gnome-idle";
// A day: longer is no idle time anyone means.
constexpr long MostSeconds = 86400;

struct State {
    uint32_t watch = 0;
    bool fired = false;
};

int OnWatchFired(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* state = static_cast<State*>(data);
    uint32_t id = 0;
    if (sd_bus_message_read(message, "u", &id) >= 0 && id == state->watch)
        state->fired = true;
    return 0;
}

[[noreturn]] void Fail(const std::string& what, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", Name, what.c_str(), std::strerror(-error));
    std::exit(1);
}

// The saver as a child, run straight from its arguments; -1 when it cannot be started.
pid_t Start(const std::vector<char*>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "%s: cannot run %s: %s\n", Name, argv[0], std::strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        std::fprintf(stderr, "%s: cannot start %s: %s\n", Name, argv[0], std::strerror(errno));
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long seconds = argc >= 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc < 2 || *end != '\0' || seconds < 1 || seconds > MostSeconds) {
        std::fprintf(stderr, "usage: %s SECONDS [PROGRAM [ARGUMENT...]]\n(SECONDS from 1 to %ld)\n",
                     Name, MostSeconds);
        return 2;
    }
    std::vector<char*> saver;
    static char defaultProgram[] = "TavroSave01";
    if (argc >= 3)
        saver.assign(argv + 2, argv + argc);
    else
        saver.push_back(defaultProgram);
    saver.push_back(nullptr);

    sd_bus* bus = nullptr;
    int error = sd_bus_open_user(&bus);
    if (error < 0)
        Fail("cannot reach the session bus", error);
    State state;
    sd_bus_slot* slot = nullptr;
    error = sd_bus_match_signal(bus, &slot, Service, Path, Interface, "WatchFired", &OnWatchFired,
                                &state);
    if (error < 0)
        Fail("cannot listen to the idle monitor", error);
    sd_bus_error detail = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    error = sd_bus_call_method(bus, Service, Path, Interface, "AddIdleWatch", &detail, &reply, "t",
                               static_cast<uint64_t>(seconds) * 1000);
    if (error >= 0)
        error = sd_bus_message_read(reply, "u", &state.watch);
    sd_bus_message_unref(reply);
    if (error < 0) {
        std::fprintf(stderr, "%s: GNOME's idle monitor (%s) cannot be reached: %s\n", Name, Service,
                     detail.message ? detail.message : std::strerror(-error));
        return 1;
    }
    sd_bus_error_free(&detail);

    pid_t running = -1;
    int exited = -1;  // a descriptor that becomes readable when the running saver ends
    for (;;) {
        // Everything that came, before the wait.
        while ((error = sd_bus_process(bus, nullptr)) > 0) {
        }
        if (error < 0)
            Fail("lost the session bus", error);
        if (state.fired) {
            state.fired = false;
            if (running < 0 && (running = Start(saver)) > 0) {
                exited = static_cast<int>(syscall(SYS_pidfd_open, running, 0));
                if (exited < 0) {
                    // Without pidfds (Linux before 5.3) the saver is reaped once it ends and
                    // the next watch fires.
                    exited = -1;
                }
            }
        }
        if (running > 0) {
            int status = 0;
            if (waitpid(running, &status, WNOHANG) == running) {
                running = -1;
                if (exited >= 0)
                    close(exited);
                exited = -1;
                continue;
            }
        }
        pollfd ready[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                           {exited, POLLIN, 0}};
        uint64_t due = 0;
        int timeout = -1;
        if (sd_bus_get_timeout(bus, &due) > 0 && due != UINT64_MAX) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000 +
                                   static_cast<uint64_t>(now.tv_nsec) / 1000;
            timeout = due > nowUs ? static_cast<int>((due - nowUs + 999) / 1000) : 0;
        }
        if (poll(ready, exited >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR)
            Fail("cannot wait for the session bus", -errno);
    }
}
