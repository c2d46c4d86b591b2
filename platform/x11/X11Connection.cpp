#include "X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fatal.h"
#include "Platform.h"
#include "ProcessDeadline.h"
#include "SystemText.h"

namespace platform::x11 {

namespace {

// Xlib's error handler is one for the whole process; so is the trap it fills.
struct TrapState {
    Display* Target = nullptr;
    int Error = 0;
    unsigned char Major = 0;
    unsigned char Minor = 0;
};
TrapState trap;

// Errors outside a trap are late answers about windows that are gone: dropped, where Xlib's
// own handler would end the process.
int OnXError(Display* display, XErrorEvent* error) {
    if (display == trap.Target && trap.Error == 0) {
        trap.Error = error->error_code;
        trap.Major = error->request_code;
        trap.Minor = error->minor_code;
    }
    return 0;
}

// Xlib's handler of a lost connection is one for the whole process too.
ConnectionLoss lost;

// Xlib calls this when the server is gone, from whatever call found out; it must not return.
int OnConnectionLost(Display*) {
    lost.Die();
}

// The bits of `mask` as a channel: where it starts and how wide it is.
void ChannelTable(unsigned long mask, uint32_t (&table)[256]) {
    int shift = 0;
    while (mask && !(mask & (1UL << shift)))
        ++shift;
    int bits = 0;
    while (shift + bits < 32 && (mask & (1UL << (shift + bits))))
        ++bits;
    for (uint32_t c = 0; c < 256; ++c) {
        // 8-bit channels widen by repeating their top bits, so white stays white.
        uint32_t value =
            bits >= 8 ? (c << (bits - 8)) | (bits > 8 ? c >> (16 - bits) : 0) : c >> (8 - bits);
        table[c] = value << shift;
    }
}

bool NativeIsLsbFirst() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// A server that takes the connection and never answers holds XOpenDisplay, or any round
// trip after it, without end, where nobody sees the program or can end it from the screen.
constexpr int StartDeadlineSeconds = 10;

}  // namespace

Connection::Connection(bool useSharedMemory, const std::string& programName) {
    const char* asked = std::getenv("DISPLAY");
    if (!asked)
        throw Error("cannot open the X display: DISPLAY is not set");
    name_ = asked;
    if (name_.empty())
        throw Error("cannot open the X display: DISPLAY is empty");
    const std::string program = ProgramName(programName);
    ProcessDeadline deadline(1, program + ": the X display " + QuotedText(name_) +
                                    " did not answer within " +
                                    std::to_string(StartDeadlineSeconds) + " seconds\n");
    deadline.Start(StartDeadlineSeconds * 1000);
    errno = 0;
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        // Out of descriptors, the socket to the server is what could not be had: the name is
        // not at fault, and the limit is what to raise.
        const int error = errno;
        std::string text = "cannot open the X display " + QuotedText(name_);
        if (error == EMFILE || error == ENFILE)
            text += ": " + SystemReason(error);
        throw Error(text);
    }

    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    if (!FormatOf(DefaultVisual(display_, screen), DefaultDepth(display_, screen), format_)) {
        const std::string depth = std::to_string(DefaultDepth(display_, screen));
        XCloseDisplay(display_);
        display_ = nullptr;
        throw Error("the X display " + QuotedText(name_) + " shows " + depth +
                    "-bit color, which this program cannot draw on: it needs a true-color "
                    "display of 15 bits or more");
    }
    lost = ConnectionLoss(program, "X display", name_);
    previousErrorHandler_ = XSetErrorHandler(OnXError);
    previousIoErrorHandler_ = XSetIOErrorHandler(OnConnectionLost);

    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),
                     const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_PING"),
                     const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_FULLSCREEN"),
                     const_cast<char*>("_NET_WM_STATE_ABOVE"),
                     const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_NET_WM_ICON"),
                     const_cast<char*>("_NET_WM_PID"),
                     const_cast<char*>("_MOTIF_WM_HINTS"),
                     const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                     const_cast<char*>("_NET_WM_WINDOW_TYPE_DIALOG"),
                     const_cast<char*>("_NET_WM_BYPASS_COMPOSITOR"),
                     const_cast<char*>("_NET_ACTIVE_WINDOW"),
                     const_cast<char*>("_NET_WM_USER_TIME")};
    static_assert(sizeof(Atoms) == sizeof names / sizeof names[0] * sizeof(Atom));
    XInternAtoms(display_, names, sizeof names / sizeof names[0], False,
                 reinterpret_cast<Atom*>(&atoms_));

    // The extension's event base comes with the query; its opcode, which only a failed
    // attach needs, is asked for then (ShmOpcode): one round trip less before the first frame.
    if (useSharedMemory && XShmQueryExtension(display_)) {
        sharedMemory_ = true;
        completionType_ = XShmGetEventBase(display_) + ShmCompletion;
    }

    int randrError = 0, major = 0, minor = 0;
    randr_ = XRRQueryExtension(display_, &randrEventBase_, &randrError) &&
             XRRQueryVersion(display_, &major, &minor) && (major > 1 || minor >= 5);
    if (randr_)
        XRRSelectInput(
            display_, root_,
            RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    ReadMonitors();
    // The root's children coming, going and restacked: how a full-screen window learns that
    // another one went over it.
    XSelectInput(display_, root_, SubstructureNotifyMask);
}

int Connection::ShmOpcode() {
    int event = 0, error = 0;
    if (shmOpcode_ < 0 && !XQueryExtension(display_, "MIT-SHM", &shmOpcode_, &event, &error))
        shmOpcode_ = -1;
    return shmOpcode_;
}

Time Connection::ServerTime(::Window window) {
    const Atom stamp = atoms_.NetWmPid;
    // Appending nothing changes nothing but still tells of a change, with the server's time.
    XChangeProperty(display_, window, stamp, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XSync(display_, False);
    XEvent event;
    struct Match {
        ::Window Window;
        Atom Property;
    } match{window, stamp};
    auto isStamp = [](Display*, XEvent* e, XPointer arg) -> Bool {
        const Match& m = *reinterpret_cast<Match*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == m.Window &&
               e->xproperty.atom == m.Property;
    };
    Time time = CurrentTime;
    // Events come before the reply that ended the sync: the change's is queued by now.
    while (XCheckIfEvent(display_, &event, isStamp, reinterpret_cast<XPointer>(&match)))
        time = event.xproperty.time;
    return time;
}

bool Connection::FormatOf(Visual* visual, int depth, VisualFormat& format) const {
    int bitsPerPixel = 0;
    int formatCount = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display_, &formatCount)) {
        for (int i = 0; i < formatCount; ++i)
            if (formats[i].depth == depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    if (!visual || visual->c_class != TrueColor || depth < 15 ||
        (bitsPerPixel != 16 && bitsPerPixel != 32))
        return false;
    format.TheVisual = visual;
    format.Depth = depth;
    PixelLayout& layout = format.Layout;
    layout.BitsPerPixel = bitsPerPixel;
    layout.SwapBytes = (ImageByteOrder(display_) == LSBFirst) != NativeIsLsbFirst();
    ChannelTable(visual->red_mask, layout.Red);
    ChannelTable(visual->green_mask, layout.Green);
    ChannelTable(visual->blue_mask, layout.Blue);
    layout.Direct = bitsPerPixel == 32 && !layout.SwapBytes && visual->red_mask == 0xFF0000 &&
                    visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    return true;
}

Connection::~Connection() {
    if (!display_)
        return;
    XCloseDisplay(display_);
    XSetErrorHandler(previousErrorHandler_);
    XSetIOErrorHandler(previousIoErrorHandler_);
}

void Connection::ReadMonitors() {
    const TRect screen{0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                       DisplayHeight(display_, DefaultScreen(display_))};
    std::vector<TRect> monitors;
    int primary = -1;
    int count = 0;
    XRRMonitorInfo* listed = randr_ ? XRRGetMonitors(display_, root_, True, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        monitors.push_back(Bounds(listed[i].x, listed[i].y, listed[i].width, listed[i].height));
        if (listed[i].primary && primary < 0)
            primary = i;
    }
    if (listed)
        XRRFreeMonitors(listed);
    layout_ = ArrangeMonitors(monitors, primary, screen);
}

bool Connection::HandleRandrEvent(XEvent& event, bool& changed) {
    changed = false;
    if (!randr_ || (event.type != randrEventBase_ + RRScreenChangeNotify &&
                    event.type != randrEventBase_ + RRNotify))
        return false;
    // Keeps Xlib's idea of the screen size (DisplayWidth) up to date.
    XRRUpdateConfiguration(&event);
    changed = RereadMonitors();
    return true;
}

bool Connection::RereadMonitors() {
    const MonitorLayout before = layout_;
    ReadMonitors();
    return !(before.Main == layout_.Main) || before.Covers != layout_.Covers;
}

Connection::ErrorTrap::ErrorTrap(Connection& connection) : connection_(connection) {
    trap = TrapState{connection.display_, 0, 0, 0};
}

Connection::ErrorTrap::~ErrorTrap() {
    trap = TrapState{};
}

int Connection::ErrorTrap::Sync() {
    XSync(connection_.display_, False);
    return trap.Error;
}

unsigned char Connection::ErrorTrap::FailedMajor() const {
    return trap.Major;
}

unsigned char Connection::ErrorTrap::FailedMinor() const {
    return trap.Minor;
}

std::string Connection::ErrorTrap::Describe() const {
    char text[256] = "";
    XGetErrorText(connection_.display_, trap.Error, text, sizeof text);
    return text;
}

}  // namespace platform::x11
