/*
 * Turns test actions and questions into Xlib requests on one connection and waits for the server
 * before returning. Input goes out as XTest events followed by XSync; window lookups list ids with
 * XQueryTree and then read state through Describe and WindowName, and the waiting variants repeat
 * a lookup until a deadline. Windows belong to other programs and can vanish between two requests,
 * so reads of a given window run inside an ErrorTrap, which lets the method answer with an empty
 * result or an exception. Pixel reads are scaled to 0x00RRGGBB through the channel masks, and
 * AsShown uses the same scaling to predict them.
 */
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Catches the server's errors for requests made on one display while it exists, instead of
// Xlib's default of ending the process. Errors on other displays (the X11 port's, in the
// same process) go on to whatever handler was there before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);  // errors of earlier requests are not ours to catch
        outer_ = current_;
        current_ = this;
        previous_ = XSetErrorHandler(&ErrorTrap::Handle);
    }
    ~ErrorTrap() {
        // Errors arrive asynchronously, so requests still in flight must be answered while Handle
        // is installed. With the previous handler restored first, their errors would go to it and
        // could end the process.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        current_ = outer_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to handle everything so far; true if any of it failed.
    bool Failed() {
        XSync(display_, False);
        return code_ != 0;
    }
    int Code() const { return code_; }

private:
    static int Handle(Display* display, XErrorEvent* error) {
        // The innermost trap for the display takes the error, so an outer trap on the same display
        // does not see a failure that was caught inside.
        for (ErrorTrap* trap = current_; trap; trap = trap->outer_) {
            if (trap->display_ == display) {
                // The first error is the one Code() reports; X error codes start at 1, so 0 can
                // stand for no error.
                if (trap->code_ == 0)
                    trap->code_ = error->error_code;
                return 0;
            }
        }
        // A nested trap has Handle itself as previous_, so the walk goes outward until it meets a
        // handler that is not ours. Calling previous_ without that test could make Handle call
        // itself without end.
        for (ErrorTrap* trap = current_; trap; trap = trap->outer_)
            if (trap->previous_ && trap->previous_ != &ErrorTrap::Handle)
                return trap->previous_(display, error);
        return 0;
    }

    // The innermost trap of this thread, linked to the others through outer_. Traps have to end in
    // the reverse order of their creation, as scoped locals do, or the chain and the installed
    // handler would no longer match.
    static thread_local ErrorTrap* current_;
    Display* display_;
    ErrorTrap* outer_ = nullptr;
    XErrorHandler previous_ = nullptr;
    int code_ = 0;
};

thread_local ErrorTrap* ErrorTrap::current_ = nullptr;

// Moves a channel down to bit 0 and stretches it to 0..255, rounding to nearest through max / 2.
// With the 5-bit mask 0xF800, shift is 11 and max 31; a stored 16 becomes (16 * 255 + 15) / 31 =
// 132, and 31 becomes exactly 255. A mask of 0 has no lowest bit to count from and would divide by
// zero, hence the early return.
uint32_t ScaleChannel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint32_t>((value * 255 + max / 2) / max);
}

// Reads a property; the caller frees *data with XFree.
bool ReadProperty(Display* display, Window window, ::Atom property, ::Atom* type, int* format,
                  unsigned long* count, unsigned char** data) {
    unsigned long after = 0;
    *data = nullptr;
    // The length is counted in 32-bit units, so up to 64 MiB are read and anything beyond that is
    // cut. AnyPropertyType accepts a value of whatever type, which leaves it to the caller to
    // check the format before using the data.
    int status = XGetWindowProperty(display, window, property, 0, 1L << 24, False, AnyPropertyType,
                                    type, format, count, &after, data);
    // For a property that is not set the call still returns Success, with None as the type.
    if (status != Success || *type == None) {
        if (*data)
            XFree(*data);
        *data = nullptr;
        return false;
    }
    return true;
}

}  // namespace

XClient::XClient(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_)
        throw std::runtime_error("XClient: cannot open display " + display);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        XCloseDisplay(display_);
        throw std::runtime_error("XClient: no XTest extension on " + display);
    }
    // Our fake input must not be held back by another client's server grab.
    XTestGrabControl(display_, True);
}

XClient::~XClient() {
    if (display_)
        XCloseDisplay(display_);
}

XId XClient::Root() const {
    return DefaultRootWindow(display_);
}
int XClient::ScreenWidth() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}
int XClient::ScreenHeight() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}
int XClient::Depth() const {
    return DefaultDepth(display_, DefaultScreen(display_));
}
void XClient::Sync() {
    XSync(display_, False);
}

unsigned long XClient::InternAtom(const std::string& name) {
    return XInternAtom(display_, name.c_str(), False);
}

void XClient::MovePointer(int x, int y) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the motion happens at
    // once.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

// The button stays down on the server until ReleaseButton, so moving the pointer in between makes
// a drag.
void XClient::PressButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XClient::ReleaseButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void XClient::ClickButton(unsigned button) {
    PressButton(button);
    ReleaseButton(button);
}

void XClient::ClickAt(int x, int y, unsigned button) {
    MovePointer(x, y);
    ClickButton(button);
}

void XClient::PressKey(unsigned long keysym) {
    FakeKey(keysym, true);
}

void XClient::ReleaseKey(unsigned long keysym) {
    FakeKey(keysym, false);
}

void XClient::FakeKey(unsigned long keysym, bool press) {
    // This finds the physical key and ignores the modifiers the keysym would need: XK_a and XK_A
    // give the same key. For a capital letter the test has to hold a Shift key with PressKey
    // around the tap.
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0)
        throw std::runtime_error("XClient: no key for keysym " + std::to_string(keysym));
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void XClient::TapKey(unsigned long keysym) {
    PressKey(keysym);
    ReleaseKey(keysym);
}

std::pair<int, int> XClient::PointerPosition() {
    Window root, child;
    int rootX = 0, rootY = 0, winX, winY;
    unsigned mask;
    XQueryPointer(display_, Root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

std::string XClient::WindowName(XId window) {
    ErrorTrap trap(display_);
    ::Atom type;
    int format;
    unsigned long count;
    unsigned char* data;
    std::string name;
    if (ReadProperty(display_, window, InternAtom("_NET_WM_NAME"), &type, &format, &count, &data)) {
        // A name in another format, or an empty one, falls through to WM_NAME below.
        if (format == 8)
            name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!name.empty())
            return name;
    }
    char* plain = nullptr;
    if (XFetchName(display_, window, &plain) && plain) {
        name = plain;
        XFree(plain);
    }
    // If the window went away during the reads, the name is empty rather than half known.
    return trap.Failed() ? std::string() : name;
}

// Takes several round trips, so the window can vanish midway. The traps around the attributes and
// the position each turn that into nullopt.
std::optional<XWindowInfo> XClient::Describe(XId window) {
    XWindowAttributes attributes;
    {
        ErrorTrap trap(display_);
        if (!XGetWindowAttributes(display_, window, &attributes) || trap.Failed())
            return std::nullopt;
    }
    XWindowInfo info;
    info.Id = window;
    info.Width = attributes.width;
    info.Height = attributes.height;
    info.BorderWidth = attributes.border_width;
    // A window that is mapped under an unmapped ancestor is IsUnviewable and counts as not
    // viewable here.
    info.Viewable = attributes.map_state == IsViewable;
    info.OverrideRedirect = attributes.override_redirect;
    {
        ErrorTrap trap(display_);
        Window child;
        int x = 0, y = 0;
        // The x and y in the attributes are relative to the parent, which under a window manager
        // is a frame. Translating the window's own (0, 0) gives root coordinates instead, measured
        // at the inside of its border.
        XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
        if (trap.Failed())
            return std::nullopt;
        info.X = x;
        info.Y = y;
    }
    info.Name = WindowName(window);
    return info;
}

std::vector<XWindowInfo> XClient::TopLevelWindows() {
    std::vector<XId> ids;
    {
        ErrorTrap trap(display_);
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        // The ids are copied out and the list freed before Describe is called, which opens traps
        // of its own. If the query fails, ids stays empty and so does the result.
        if (XQueryTree(display_, Root(), &root, &parent, &children, &count))
            ids.assign(children, children + count);
        if (children)
            XFree(children);
    }
    std::vector<XWindowInfo> windows;
    for (XId id : ids)
        if (auto info = Describe(id))
            windows.push_back(*info);
    return windows;
}

std::optional<XWindowInfo> XClient::FindTopLevel(const std::string& name, bool viewableOnly) {
    auto windows = TopLevelWindows();
    // TopLevelWindows lists the bottom window first, so walking backwards meets the top-most match
    // first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->Name == name && (!viewableOnly || it->Viewable))
            return *it;
    return std::nullopt;
}

namespace {

// Asks `find` every 10 ms until it finds the window or the time is up.
template <class Find>
std::optional<XWindowInfo> PollForWindow(int timeoutMs, const Find& find) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The search comes before the clock is checked, so a timeout of 0 still looks once, and a
        // window that appears during the last sleep is still found.
        if (auto found = find())
            return found;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::optional<XWindowInfo> XClient::WaitForTopLevel(const std::string& name, int timeoutMs,
                                                    bool viewableOnly) {
    return PollForWindow(timeoutMs, [&] { return FindTopLevel(name, viewableOnly); });
}

std::vector<XWindowInfo> XClient::FindWindows(const std::string& name, bool viewableOnly,
                                              size_t most) {
    // Depth first from the top of each stacking order, so the top-most match comes first.
    std::vector<XWindowInfo> found;
    // Used as a stack: children are appended bottom to top, so the top-most is popped next. With A
    // below B under the root and C inside B, pending goes from [A, B] to [A, C] to [A], and the
    // windows are visited as B, C, A. A parent is therefore reported before its descendants.
    std::vector<XId> pending{Root()};
    while (!pending.empty() && found.size() < most) {
        const XId window = pending.back();
        pending.pop_back();
        if (window != Root() && WindowName(window) == name) {
            auto info = Describe(window);
            if (info && (!viewableOnly || info->Viewable))
                found.push_back(*info);
        }
        // The children are queued whether or not the window itself matched, since the name may
        // belong to a window deeper inside. A window that has vanished simply adds none.
        ErrorTrap trap(display_);
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count))
            pending.insert(pending.end(), children, children + count);
        if (children)
            XFree(children);
    }
    return found;
}

std::optional<XWindowInfo> XClient::FindWindow(const std::string& name, bool viewableOnly) {
    std::vector<XWindowInfo> found = FindWindows(name, viewableOnly, 1);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::optional<XWindowInfo> XClient::WaitForWindow(const std::string& name, int timeoutMs,
                                                  bool viewableOnly) {
    return PollForWindow(timeoutMs, [&] { return FindWindow(name, viewableOnly); });
}

std::vector<uint32_t> XClient::Property32(XId window, const std::string& property) {
    ErrorTrap trap(display_);
    ::Atom type;
    int format;
    unsigned long count;
    unsigned char* data;
    std::vector<uint32_t> values;
    if (ReadProperty(display_, window, InternAtom(property), &type, &format, &count, &data)) {
        if (format == 32) {
            // Xlib hands format-32 items over as longs, sign-extended on 64-bit systems.
            const long* items = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(static_cast<uint32_t>(items[i]));
        }
        XFree(data);
    }
    // A window that disappeared gives the same empty result as a property that is not set.
    if (trap.Failed())
        values.clear();
    return values;
}

std::vector<std::string> XClient::AtomListProperty(XId window, const std::string& property) {
    std::vector<std::string> names;
    for (uint32_t atom : Property32(window, property)) {
        // A value that is no valid atom makes the server answer with an error and the name come
        // back null. It is skipped, so the list can be shorter than the property.
        ErrorTrap trap(display_);
        char* name = XGetAtomName(display_, atom);
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

std::optional<XId> XClient::TransientFor(XId window) {
    ErrorTrap trap(display_);
    Window owner = None;
    if (!XGetTransientForHint(display_, window, &owner) || trap.Failed() || owner == None)
        return std::nullopt;
    return owner;
}

// The result need not be a window: it can be None (0) when nothing has the focus, or PointerRoot
// (1), as after SetFocusToPointerRoot.
XId XClient::FocusedWindow() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

XPixels XClient::GetImage(XId window, int x, int y, int width, int height) {
    XImage* image = nullptr;
    {
        // Reading outside the window is a server error (BadMatch), which by default would end the
        // process; the trap turns it into the exception below.
        ErrorTrap trap(display_);
        image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (trap.Failed() || !image) {
            if (image)
                XDestroyImage(image);
            throw std::runtime_error("XClient::GetImage: cannot read " + std::to_string(width) +
                                     "x" + std::to_string(height) + " at " + std::to_string(x) +
                                     "," + std::to_string(y));
        }
    }
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    // Where the image carries no mask for a channel, the screen's default visual supplies it.
    unsigned long red = image->red_mask ? image->red_mask : visual->red_mask;
    unsigned long green = image->green_mask ? image->green_mask : visual->green_mask;
    unsigned long blue = image->blue_mask ? image->blue_mask : visual->blue_mask;

    XPixels result;
    result.Width = width;
    result.Height = height;
    result.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // When each pixel is already a little-endian 32-bit word laid out as 0x00RRGGBB, rows can be
    // read straight from memory. All other depths and byte orders take the slower path through
    // XGetPixel and ScaleChannel.
    const bool nativeXrgb = image->bits_per_pixel == 32 && red == 0xff0000 && green == 0xff00 &&
                            blue == 0xff && image->byte_order == LSBFirst &&
                            __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    for (int row = 0; row < height; ++row) {
        uint32_t* out = &result.Pixels[static_cast<size_t>(row) * width];
        if (nativeXrgb) {
            // Rows are bytes_per_line apart, which may be more than width * 4 because of padding.
            const uint32_t* in =
                reinterpret_cast<const uint32_t*>(image->data + row * image->bytes_per_line);
            // The top byte is unused at this layout and may hold anything, so it is masked off to
            // keep colors comparable.
            for (int col = 0; col < width; ++col)
                out[col] = in[col] & 0xffffff;
        } else {
            for (int col = 0; col < width; ++col) {
                unsigned long pixel = XGetPixel(image, col, row);
                out[col] = ScaleChannel(pixel, red) << 16 | ScaleChannel(pixel, green) << 8 |
                           ScaleChannel(pixel, blue);
            }
        }
    }
    XDestroyImage(image);
    return result;
}

// Each call is a full round trip for one pixel; to look at many, take one GetImage and use At.
uint32_t XClient::GetPixel(XId window, int x, int y) {
    return GetImage(window, x, y, 1, 1).Pixels[0];
}

// Works channel by channel with the masks of the default visual. On a 5-6-5 screen 0x808080 reads
// back as 0x848284: red and blue keep 128 >> 3 = 16, which widens to 132 (0x84), while green keeps
// 128 >> 2 = 32, which widens to 130 (0x82).
uint32_t XClient::AsShown(uint32_t rgb) const {
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    uint32_t shown = 0;
    const std::pair<unsigned long, int> channels[] = {
        {visual->red_mask, 16}, {visual->green_mask, 8}, {visual->blue_mask, 0}};
    for (auto [mask, at] : channels) {
        const uint32_t value = rgb >> at & 0xFF;
        const int bits = __builtin_popcountl(mask);
        // Wider channels keep all eight bits: widened and read back they are the value again.
        const unsigned long kept =
            bits >= 8 ? value : (value >> (8 - bits)) << __builtin_ctzl(mask);
        shown |= (bits >= 8 ? value : ScaleChannel(kept, mask)) << at;
    }
    return shown;
}

void XClient::SendDeleteWindow(XId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = InternAtom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(InternAtom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap(display_);
    // With an empty event mask the server delivers the event to the client that created the
    // window. Returning without an exception means the message was sent, not that the window has
    // closed.
    XSendEvent(display_, window, False, NoEventMask, &event);
    if (trap.Failed())
        throw std::runtime_error("XClient::SendDeleteWindow: no such window");
}

void XClient::MoveResizeWindow(XId window, int x, int y, int width, int height) {
    ErrorTrap trap(display_);
    // Under a window manager the server hands this request for a top-level window to the manager,
    // which may change or ignore it. A test that depends on the new geometry should read it back
    // with Describe.
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    if (trap.Failed())
        throw std::runtime_error("XClient::MoveResizeWindow: no such window");
}

void XClient::SetFocusToPointerRoot() {
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void XClient::PaintDesktop(unsigned long pixel) {
    // The value is a raw pixel of the root's visual, not 0x00RRGGBB: full red on a 5-6-5 screen is
    // 0xF800. Setting the background does not repaint anything, so the clear is needed to make it
    // show.
    XSetWindowBackground(display_, Root(), pixel);
    XClearWindow(display_, Root());
    XSync(display_, False);
}

}  // namespace testsupport
