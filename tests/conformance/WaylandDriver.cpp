// The suite on the Wayland port: a private headless sway for the whole program, read back
// with grim, driven with a virtual pointer; its monitors are sway's outputs. A headless
// sway can add an output but not take one away, so the outputs a case adds stay, right of
// the main one, for the cases after it. Where sway cannot start, every case skips with the
// reason.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <stdexcept>

#include "Conformance.h"
#include "QuitSignal.h"
#include "Sway.h"
#include "VirtualPointer.h"
#include "WaylandPlatform.h"
#include "Xvfb.h"

namespace conformance {
namespace {

class WaylandDriver : public PortDriver {
public:
    WaylandDriver() {
        if ((missing_ = testsupport::Sway::Unavailable()))
            return;
        try {
            // The cursor is drawn into the outputs' pixels grim reads: it hides once the
            // pointer rests, so the screen reads back as the program presented it.
            sway_.emplace(std::vector<std::pair<int, int>>{{MainWidth, MainHeight}},
                          std::vector<std::string>{"seat * hide_cursor 100"});
        } catch (const std::runtime_error& e) {
            missing_ = std::string("sway does not start here: ") + e.what();
            return;
        }
        for (const auto& [name, value] : sway_->Environment())
            environment_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
    }

    Unable WhyNoDesktop() const override { return missing_; }

    void ResetDesktop() override {
        if (mainSize_.X != MainWidth || mainSize_.Y != MainHeight)
            ResizeMainMonitor(MainWidth, MainHeight);
        PlugPointer();
        pointer_->MoveTo(MainWidth / 2, MainHeight / 2);
    }

    std::unique_ptr<platform::Platform> MakePlatform() override {
        return std::make_unique<platform::WaylandPlatform>(platform::WaylandPlatform::Options{});
    }

    ScreenPixels ReadScreen(const TRect& area) override {
        const testsupport::Shot shot = sway_->Screenshot("");
        ScreenPixels pixels{area.Width(), area.Height(), {}};
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                // Outside every output nothing is shown: no colour a case expects.
                pixels.Pixels.push_back(x < shot.Width && y < shot.Height ? shot.At(x, y)
                                                                          : NoMonitor);
        return pixels;
    }

    void MovePointer(int x, int y) override { pointer_->MoveTo(x, y); }
    // The virtual pointer presses and lets go in one.
    void Press() override { pointer_->Click(); }
    void Release() override {}
    Unable UnplugPointer() override {
        // The seat loses its pointer capability with its only pointer.
        pointer_.reset();
        return {};
    }
    void PlugPointer() override {
        if (!pointer_)
            pointer_ = std::make_unique<testsupport::VirtualPointer>(sway_->Environment(),
                                                                     LayoutWidth(), LayoutHeight());
    }

    Unable ResizeMainMonitor(int width, int height) override {
        if (!sway_->Command({"output", "HEADLESS-1", "mode",
                             std::to_string(width) + "x" + std::to_string(height)}))
            return "sway refused the main output's new mode";
        mainSize_ = {width, height};
        NewLayout();
        return {};
    }
    Unable AddMonitor(TRect& area) override {
        // Each a new output, right of the last: the ones before it stay.
        const std::string name = "HEADLESS-" + std::to_string(2 + sides_);
        const int left = mainSize_.X + SideWidth * sides_;
        if (!sway_->Command({"create_output"}) ||
            !sway_->Command({"output", name, "mode", std::to_string(SideWidth) + "x480", "position",
                             std::to_string(left), "0"}))
            return "sway made no further output";
        ++sides_;
        area = {left, 0, left + SideWidth, 480};
        NewLayout();
        return {};
    }
    Unable RemoveMonitor(uint32_t&) override {
        return "a headless sway cannot take an output away (switched off it stays in the "
               "layout), and one on an X display has input devices of its own, which the "
               "pointer's case needs gone";
    }

    Unable WhyNoQuitSignal() const override { return {}; }
    void SendQuitSignal() override { RaiseQuitSignal(); }

private:
    static constexpr int SideWidth = 384;
    int LayoutWidth() const { return mainSize_.X + SideWidth * sides_; }
    int LayoutHeight() const { return std::max(mainSize_.Y, sides_ ? 480 : 0); }
    // The virtual pointer's motion is in the extent of the layout it was made for.
    void NewLayout() {
        if (pointer_) {
            pointer_.reset();
            PlugPointer();
        }
    }

    Unable missing_;
    std::optional<testsupport::Sway> sway_;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> environment_;
    std::unique_ptr<testsupport::VirtualPointer> pointer_;
    TPoint mainSize_{MainWidth, MainHeight};
    int sides_ = 0;  // outputs made beside the main one
};

PortDriver& Wayland() {
    static WaylandDriver driver;
    return driver;
}

INSTANTIATE_TEST_SUITE_P(Wayland, Conformance, ::testing::Values(PortUnderTest{"Wayland", Wayland}),
                         PortName);

}  // namespace
}  // namespace conformance
