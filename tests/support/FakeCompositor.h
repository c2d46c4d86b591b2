// A small Wayland compositor of the test's own, on libwayland-server, that does only what the
// test tells it: wl_compositor, wl_shm, xdg_wm_base, seats and outputs (wl_output version 4,
// which names them), and nothing else: no layer shell, no xdg-output, no configure it was not
// asked for. So when an output or a seat goes, the client has nothing but the registry's
// global_remove to go by. It serves one socket on a thread of its own, and writes down what
// its clients ask of it, one line each:
//
//   toplevel N                 an xdg toplevel made (numbered from 1)
//   set_fullscreen N OUTPUT    asked for full screen on that output ("none": any)
//   commit N WxH picture|black a buffer of that size put up on toplevel N's surface, with
//                              pixels of a picture or black only
//   destroy toplevel N
//   get_pointer SEAT, get_keyboard SEAT
//   release pointer SEAT, release keyboard SEAT, release seat SEAT, release output OUTPUT
//   pong N                     the answer to the test's Nth Ping
//
//   testsupport::FakeCompositor fake({{"OUT-1", 1024, 768}}, {{"seat0", true, true}});
//   options.SetEnv = fake.Environment();   // for a client
//   fake.WaitFor("get_pointer seat0", 0, 10000);
//   fake.Click("seat0");
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeCompositor {
public:
    struct OfferedOutput {
        std::string Name;
        int Width = 0;
        int Height = 0;
    };
    struct OfferedSeat {
        std::string Name;
        bool Pointer = false;
        bool Keyboard = false;
    };

    // Serving once the constructor returns; throws std::runtime_error when it cannot.
    FakeCompositor(const std::vector<OfferedOutput>& outputs,
                   const std::vector<OfferedSeat>& seats);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // XDG_RUNTIME_DIR (a private folder) and WAYLAND_DISPLAY (its socket's path).
    std::map<std::string, std::string> Environment() const;

    // Every line so far (see above).
    std::vector<std::string> Log() const;
    // The same, a line to a line of text, a line repeated given once with its count.
    std::string LogText() const;
    // The number of lines so far: where a later wait starts looking.
    size_t Mark() const;
    // The index of the first line from `from` on that `matches`, once there is one; nothing
    // at the deadline.
    std::optional<size_t> WaitFor(const std::function<bool(const std::string&)>& matches,
                                  size_t from, int timeoutMs) const;
    std::optional<size_t> WaitFor(const std::string& line, size_t from, int timeoutMs) const;

    // What the test tells it; each is done on the compositor's thread before it returns.
    // An output or seat that goes is announced gone at once and its global destroyed
    // `destroyAfterMs` later, as compositors do.
    void RemoveOutput(const std::string& name, int destroyAfterMs = 100);
    void AddSeat(const OfferedSeat& seat);
    void RemoveSeat(const std::string& name, int destroyAfterMs = 100);
    void SetCapabilities(const std::string& seat, bool pointer, bool keyboard);
    // From now on full screen is refused: a toplevel that asks is configured without it.
    void RefuseFullScreen();
    // Pings every client; its pong is written down as "pong N", N the number returned. What
    // the client asked before it answers is written down before that line.
    int Ping();
    // The seat's pointer enters the newest toplevel's surface and presses and releases the
    // left button there; false when the seat has no pointer bound or there is no toplevel.
    bool Click(const std::string& seat);

    // What it serves, and its log: named here for the handlers of its requests, which live
    // beside it in the source file.
    struct State;

private:
    // Runs `work` on the compositor's thread and waits for it.
    void Run(std::function<void()> work);
    void Serve();

    std::unique_ptr<State> state_;
    std::string runtime_;
    std::string socket_;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace testsupport
