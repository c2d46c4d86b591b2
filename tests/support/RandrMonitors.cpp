/*
 * Changes the outputs, monitors and screen size of an X server through RandR, on the connection of
 * the XClient it is given, which must outlive the object. The constructor picks the first output
 * and first CRTC, and the later calls work on those two. Each public change ends in XSync, so the
 * server has handled its requests by the time the call returns.
 */
#include "RandrMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <stdexcept>

namespace testsupport {

namespace {

XRRScreenResources* Resources(void* resources) {
    return static_cast<XRRScreenResources*>(resources);
}

}  // namespace

RandrMonitors::RandrMonitors(XClient& x) : display_(x.Raw()), root_(x.Root()) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    resources_ = resources;
    if (!resources || resources->noutput < 1 || resources->ncrtc < 1) {
        // The destructor does not run when the constructor throws, so the resources are freed
        // here.
        if (resources)
            XRRFreeScreenResources(resources);
        throw std::runtime_error("RandR shows no output");
    }
    output_ = resources->outputs[0];
    crtc_ = resources->crtcs[0];
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, crtc_);
    width_ = static_cast<int>(crtc->width);
    XRRFreeCrtcInfo(crtc);
}

RandrMonitors::~RandrMonitors() {
    XRRFreeScreenResources(Resources(resources_));
}

void RandrMonitors::Set(const std::string& name, const MonitorArea& area, bool primary,
                        bool showsOutput) {
    const Atom atom = XInternAtom(display_, name.c_str(), False);
    // The server refuses a monitor on an output another one shows, the one it replaces
    // included: the old one goes first. So does one that is no longer to be primary.
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, False, &count);
    for (int i = 0; i < count; ++i) {
        XRRMonitorInfo& other = monitors[i];
        // Left alone are the monitors the server made itself and those that neither share the name
        // nor lose the primary mark. Setting RIGHT as primary while LEFT is primary takes LEFT
        // through the steps below; setting RIGHT as not primary leaves it untouched.
        if (other.automatic || (other.name != atom && !(primary && other.primary)))
            continue;
        XRRDeleteMonitor(display_, root_, other.name);
        // The monitor of the same name is not put back, as the new one takes its place.
        if (other.name == atom)
            continue;
        other.primary = False;
        XRRSetMonitor(display_, root_, &other);
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    RROutput outputs[] = {output_};
    XRRMonitorInfo monitor{};
    monitor.name = atom;
    monitor.primary = primary;
    monitor.x = area.X;
    monitor.y = area.Y;
    monitor.width = area.Width;
    monitor.height = area.Height;
    // The size in millimetres, at four pixels each: 1024 pixels become 256 mm, about 102 dots per
    // inch.
    monitor.mwidth = area.Width / 4;
    monitor.mheight = area.Height / 4;
    monitor.noutput = showsOutput ? 1 : 0;
    monitor.outputs = showsOutput ? outputs : nullptr;
    XRRSetMonitor(display_, root_, &monitor);
    XSync(display_, False);
}

void RandrMonitors::Remove(const std::string& name) {
    XRRDeleteMonitor(display_, root_, XInternAtom(display_, name.c_str(), False));
    XSync(display_, False);
}

void RandrMonitors::Announce() {
    const RROutput primary = XRRGetOutputPrimary(display_, root_);
    // The first call must differ from the present state to count as a change, so it picks none if
    // our output is primary and our output otherwise. The second restores what was there.
    XRRSetOutputPrimary(display_, root_, primary == output_ ? None : output_);
    XRRSetOutputPrimary(display_, root_, primary);
    XSync(display_, False);
}

void RandrMonitors::SetSize(int width, int height) {
    const std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
    XRRModeInfo mode{};
    mode.width = static_cast<unsigned>(width);
    mode.height = static_cast<unsigned>(height);
    // The refresh rate is the dot clock divided by both totals, so this product gives 60 Hz:
    // 47185920 for 1024 x 768.
    mode.dotClock = static_cast<unsigned long>(width) * height * 60;
    mode.hTotal = static_cast<unsigned>(width);
    mode.vTotal = static_cast<unsigned>(height);
    mode.name = const_cast<char*>(name.c_str());
    mode.nameLength = static_cast<unsigned>(name.size());
    const RRMode id = XRRCreateMode(display_, root_, &mode);
    XRRAddOutputMode(display_, output_, id);
    // 960 pixels count as 254 mm, which is 96 dots per inch.
    const int mmWidth = width * 254 / 960, mmHeight = height * 254 / 960;
    // Xlib's idea of the screen size on this connection is the one it was opened with.
    const bool grows = width > width_;
    width_ = width;
    // The server refuses a CRTC that reaches outside the screen, and a screen too small for an
    // active CRTC. Going from 1024 to 1280 wide therefore sets the screen first, going back sets
    // it last.
    if (grows)
        XRRSetScreenSize(display_, root_, width, height, mmWidth, mmHeight);
    RROutput outputs[] = {output_};
    XRRSetCrtcConfig(display_, Resources(resources_), crtc_, CurrentTime, 0, 0, id, RR_Rotate_0,
                     outputs, 1);
    if (!grows)
        XRRSetScreenSize(display_, root_, width, height, mmWidth, mmHeight);
    XSync(display_, False);
}

void RandrMonitors::SetPrimaryOutput(bool primary) {
    XRRSetOutputPrimary(display_, root_, primary ? output_ : None);
    XSync(display_, False);
}

}  // namespace testsupport
