// RandR's outputs and monitors on a test's X server, set on the test's own connection as a
// desktop's settings tool sets them: the output's mode and the screen's size, and monitors
// that split the one screen Xvfb has into several, each of them primary or not.
//
//   testsupport::RandrMonitors randr(x);
//   randr.Set("LEFT", {0, 0, 1024, 768}, /*primary=*/false, /*showsOutput=*/true);
//   randr.Set("RIGHT", {1024, 0, 800, 600}, /*primary=*/true);
//   randr.Announce();  // programs already running hear of it now
#pragma once

#include <string>

#include "XClient.h"

namespace testsupport {

struct MonitorArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

class RandrMonitors {
public:
    // Throws std::runtime_error when the server's RandR shows no output.
    explicit RandrMonitors(XClient& x);
    ~RandrMonitors();
    RandrMonitors(const RandrMonitors&) = delete;
    RandrMonitors& operator=(const RandrMonitors&) = delete;

    // Makes or replaces the monitor of that name. One that shows the output takes the
    // output's own monitor's place; one on no output leaves it (the whole screen, as Xvfb's
    // one output shows it) among the monitors. A primary monitor makes the other monitors
    // of the test's own not primary. The server tells nobody until Announce.
    void Set(const std::string& name, const MonitorArea& area, bool primary,
             bool showsOutput = false);
    void Remove(const std::string& name);
    // Has the server tell its clients that the monitors changed, as plugging a monitor in
    // would: the output changes, and changes back.
    void Announce();

    // Gives the one output a mode of that size and the screen the same size: smaller first
    // moves the output, larger first grows the screen, so the output always fits.
    void SetSize(int width, int height);
    // Makes the output primary, or none: the server tells its clients of the change.
    void SetPrimaryOutput(bool primary);

private:
    _XDisplay* display_;
    XId root_;
    void* resources_ = nullptr;  // XRRScreenResources, which this header does not name
    unsigned long output_ = 0;
    unsigned long crtc_ = 0;
    int width_ = 0;  // the output's
};

}  // namespace testsupport
