// The windowing layer's conformance suite: the same cases, written against Platform.h alone,
// run on every port. What a case needs of the desktop beneath a port (what the screen shows,
// a pointer, monitors, a quit signal) it asks of that port's driver, which knows how the
// desktop is driven and read there.
//
// Each test program links the cases with one driver and instantiates them for it. The
// driver keeps its desktop (an X server, a compositor) for the whole program, so the cases
// share one; each case makes its own platform on it, and the driver puts the desktop back as
// it was (one main monitor of MainSize, the pointer plugged in) before it hands it over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform.h"

namespace conformance {

// Pixels of a rectangle of the screen as 0x00RRGGBB, row after row.
struct ScreenPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// What ReadScreen gives where the screen has no monitor: no colour a program presents.
constexpr uint32_t NoMonitor = 0xFF000000;

// Why a port cannot do what a case asks: the case skips with it.
using Unable = std::optional<std::string>;

class PortDriver {
public:
    virtual ~PortDriver() = default;

    // The size of the main monitor at the start of each case; it lies at (0, 0) of the
    // screen, and the monitors a case adds lie beside it.
    static constexpr int MainWidth = 640;
    static constexpr int MainHeight = 480;

    // Why this port's desktop cannot run here (a program missing), or nothing: every case
    // then skips with it.
    virtual Unable WhyNoDesktop() const { return {}; }
    // Sets the desktop back to one main monitor, the pointer on it, the pointer device
    // plugged in, before a case.
    virtual void ResetDesktop() = 0;
    // A fresh platform on the desktop. It touches nothing the driver holds, so a child
    // process may call it too.
    virtual std::unique_ptr<platform::Platform> MakePlatform() = 0;

    // What the screen shows in `area` (screen coordinates) now, read from the desktop, not
    // from the platform. A port whose windows are its screen reads the topmost window there.
    virtual ScreenPixels ReadScreen(const TRect& area) = 0;
    // How a pixel presented as `rgb` reads back from this desktop's screen.
    virtual uint32_t AsShown(uint32_t rgb) const { return rgb; }

    // The pointer, as a person's mouse, in screen coordinates: moved, the left button
    // pressed and let go.
    virtual void MovePointer(int x, int y) = 0;
    virtual void Press() = 0;
    virtual void Release() = 0;
    // The pointer device goes away and comes back, as a mouse unplugged and plugged in.
    virtual Unable UnplugPointer() = 0;
    virtual void PlugPointer() = 0;

    // The main monitor takes a new size; full-screen windows follow it.
    virtual Unable ResizeMainMonitor(int width, int height) = 0;
    // A second monitor beside the main one, and its area on the screen; then it goes, and
    // what its area shows afterwards: the desktop beneath where it stays on the screen,
    // NoMonitor where it leaves it.
    virtual Unable AddMonitor(TRect& area) = 0;
    virtual Unable RemoveMonitor(uint32_t& beneath) = 0;

    // The session's quit signal (SIGTERM) sent to this process, where the port has them.
    virtual Unable WhyNoQuitSignal() const = 0;
    virtual void SendQuitSignal() = 0;

    // A fault of this port that a case has found and that is not mended yet, as the case
    // says it: the case skips with it instead of failing, so the rest of the suite still
    // holds the port to its contracts (CONFORMANCE_KNOWN_FAULTS=run runs it all the same).
    // Empty: none.
    virtual std::string KnownFault(const std::string& testName) const {
        (void)testName;
        return {};
    }
};

// A port's name and its driver, made when a case first asks for it; the suite is
// instantiated with it.
struct PortUnderTest {
    std::string Name;
    std::function<PortDriver&()> Driver;
};

inline void PrintTo(const PortUnderTest& port, std::ostream* os) {
    *os << port.Name;
}

}  // namespace conformance
