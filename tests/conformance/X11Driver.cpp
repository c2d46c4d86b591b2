// The suite on the X11 port: a private Xvfb for the whole program, read back with
// XGetImage on a connection of the test's own, driven with XTest, its monitors RandR's,
// set as a settings tool sets them. It brings in Xlib, whose macros clash with GoogleTest's
// names: included after it.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "Conformance.h"
#include "QuitSignal.h"
#include "RandrMonitors.h"
#include "X11Platform.h"
#include "XClient.h"
#include "Xvfb.h"

namespace conformance {
namespace {

using testsupport::MonitorArea;

class X11Driver : public PortDriver {
public:
    X11Driver()
        : xvfb_(ScreenWidth, ScreenHeight),
          display_("DISPLAY", xvfb_.Display()),
          x_(xvfb_.Display()),
          randr_(x_) {
        x_.PaintDesktop(Desktop);
    }

    void ResetDesktop() override {
        uint32_t beneath = 0;
        RemoveMonitor(beneath);
        randr_.Set("MAIN", {0, 0, MainWidth, MainHeight}, true, /*showsOutput=*/true);
        x_.MovePointer(MainWidth / 2, MainHeight / 2);
    }

    std::unique_ptr<platform::Platform> MakePlatform() override {
        return std::make_unique<platform::X11Platform>();
    }

    ScreenPixels ReadScreen(const TRect& area) override {
        const testsupport::XPixels shot =
            x_.GetImage(x_.Root(), area.Left, area.Top, area.Width(), area.Height());
        return {shot.Width, shot.Height, shot.Pixels};
    }
    uint32_t AsShown(uint32_t rgb) const override { return x_.AsShown(rgb); }

    void MovePointer(int x, int y) override { x_.MovePointer(x, y); }
    void Press() override { x_.PressButton(1); }
    void Release() override { x_.ReleaseButton(1); }
    Unable UnplugPointer() override {
        return "the X server's XTest pointer is always there: it cannot go and come back, so "
               "nothing here would be held to the case";
    }
    void PlugPointer() override {}

    Unable ResizeMainMonitor(int width, int height) override {
        randr_.Set("MAIN", {0, 0, width, height}, true, /*showsOutput=*/true);
        randr_.Announce();
        return {};
    }
    Unable AddMonitor(TRect& area) override {
        area = {MainWidth, 0, ScreenWidth, MainHeight};
        randr_.Set("SIDE", {area.Left, area.Top, area.Width(), area.Height()}, false);
        randr_.Announce();
        side_ = true;
        return {};
    }
    Unable RemoveMonitor(uint32_t& beneath) override {
        // The server refuses to remove a monitor it does not have.
        if (side_)
            randr_.Remove("SIDE");
        side_ = false;
        randr_.Announce();
        // The area stays on the one screen Xvfb has, with the desktop beneath.
        beneath = Desktop;
        return {};
    }

    Unable WhyNoQuitSignal() const override { return {}; }
    void SendQuitSignal() override { RaiseQuitSignal(); }

private:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;
    static constexpr uint32_t Desktop = 0x404040;

    testsupport::Xvfb xvfb_;
    testsupport::ScopedEnv display_;
    mutable testsupport::XClient x_;
    testsupport::RandrMonitors randr_;
    bool side_ = false;
};

PortDriver& X11() {
    static X11Driver driver;
    return driver;
}

INSTANTIATE_TEST_SUITE_P(X11, Conformance, ::testing::Values(PortUnderTest{"X11", X11}), PortName);

}  // namespace
}  // namespace conformance
