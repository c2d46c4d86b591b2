// The suite on the headless port: its screen is the windows' own presented pixels, its
// input is scripted. It has no devices, no monitors beside the one screen and no signals,
// and says so where a case needs them.
#include <gtest/gtest.h>

#include "Conformance.h"
#include "HeadlessPlatform.h"

namespace conformance {
namespace {

using platform::EventType;
using platform::HeadlessPlatform;
using platform::HeadlessWindow;

class HeadlessDriver : public PortDriver {
public:
    void ResetDesktop() override {}

    std::unique_ptr<platform::Platform> MakePlatform() override {
        auto port = std::make_unique<HeadlessPlatform>(MainWidth, MainHeight);
        port_ = port.get();
        pointer_ = {MainWidth / 2, MainHeight / 2};
        return port;
    }

    ScreenPixels ReadScreen(const TRect& area) override {
        ScreenPixels shot{area.Width(), area.Height(), {}};
        shot.Pixels.reserve(static_cast<size_t>(shot.Width) * shot.Height);
        const std::vector<HeadlessWindow*> windows = port_->Windows();
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                HeadlessWindow* window = At(windows, x, y);
                shot.Pixels.push_back(
                    window ? window->ScreenPixel(x - Left(*window), y - Top(*window)) : Desktop);
            }
        return shot;
    }

    void MovePointer(int x, int y) override {
        pointer_ = {x, y};
        Post(EventType::MouseMove);
    }
    void Press() override { Post(EventType::MouseDown); }
    void Release() override { Post(EventType::MouseUp); }
    Unable UnplugPointer() override {
        return "the headless port's input is a script, with no device to go and come back";
    }
    void PlugPointer() override {}

    Unable ResizeMainMonitor(int width, int height) override {
        port_->SetScreenSize(width, height);
        return {};
    }
    Unable AddMonitor(TRect&) override {
        return "the headless port has one screen and no monitors beside it";
    }
    Unable RemoveMonitor(uint32_t&) override { return "the headless port has no monitors"; }

    Unable WhyNoQuitSignal() const override {
        return "the headless port takes no signals: a test scripts the session's Quit";
    }
    void SendQuitSignal() override {}

private:
    static constexpr uint32_t Desktop = 0x303030;

    // A window lies where its options put it; a full-screen one over all of the screen.
    static int Left(const HeadlessWindow& w) {
        return w.Options().FullScreen ? 0 : w.Options().Bounds.Left;
    }
    static int Top(const HeadlessWindow& w) {
        return w.Options().FullScreen ? 0 : w.Options().Bounds.Top;
    }
    // The topmost shown window at a point of the screen, as the desktop would find it.
    static HeadlessWindow* At(const std::vector<HeadlessWindow*>& windows, int x, int y) {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            HeadlessWindow* w = *it;
            if (w->Shown() && x >= Left(*w) && x < Left(*w) + w->Width() && y >= Top(*w) &&
                y < Top(*w) + w->Height())
                return w;
        }
        return nullptr;
    }
    // The pointer's event goes to the window under it when it happens, as a desktop sends it.
    void Post(EventType type) {
        HeadlessWindow* window = At(port_->Windows(), pointer_.X, pointer_.Y);
        if (!window)
            return;
        port_->Post(platform::MouseEvent(type, pointer_.X - Left(*window),
                                         pointer_.Y - Top(*window), platform::Button::Left, 0,
                                         window));
    }

    HeadlessPlatform* port_ = nullptr;
    TPoint pointer_;
};

PortDriver& Headless() {
    static HeadlessDriver driver;
    return driver;
}

INSTANTIATE_TEST_SUITE_P(Headless, Conformance,
                         ::testing::Values(PortUnderTest{"Headless", Headless}), PortName);

}  // namespace
}  // namespace conformance
