// The Wayland port's window memory on a private headless sway, whose software renderer keeps
// the buffer it shows until the next one replaces it: the saver's pixels cost one screen of
// memory, as under X11, and every present still reaches the screen whole, whichever buffer
// the compositor was holding when the program drew.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "Sway.h"
#include "WaylandPlatform.h"
#include "Xvfb.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr size_t ScreenBytes = static_cast<size_t>(Width) * Height * 4;

// Resident bytes of the window's pixels and of its shared buffers: the mapping that holds
// `pixels`, and every mapping of the buffers' memory.
size_t PixelMemory(const uint32_t* pixels) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool counted = false;
    size_t bytes = 0;
    const auto at = reinterpret_cast<uintptr_t>(pixels);
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        fields >> range;
        const size_t dash = range.find('-');
        if (dash != std::string::npos && range.find(':') == std::string::npos &&
            line.find("kB") == std::string::npos) {
            const uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
            const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
            counted = (at >= start && at < end) || line.find("window-pixels") != std::string::npos;
        } else if (counted && range == "Rss:") {
            size_t kb = 0;
            fields >> kb;
            bytes += kb * 1024;
        }
    }
    return bytes;
}

class WaylandMemoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if ((missing_ = testsupport::Sway::Unavailable()))
            return;
        try {
            sway_ = new testsupport::Sway({{Width, Height}});
        } catch (const std::runtime_error& e) {
            missing_ = std::string("sway does not start here: ") + e.what();
        }
    }
    static void TearDownTestSuite() {
        delete sway_;
        sway_ = nullptr;
    }

    void SetUp() override {
        if (missing_)
            GTEST_SKIP() << *missing_;
        for (const auto& [name, value] : sway_->Environment())
            environment_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
        platform_ =
            std::make_unique<platform::WaylandPlatform>(platform::WaylandPlatform::Options{});
        platform::WindowOptions options;
        options.Title = "memory";
        options.FullScreen = true;
        window_ = platform_->CreateWindow(options);
        window_->Show();
        surface_ = window_->Surface();
        ASSERT_EQ(surface_.Width, Width);
        ASSERT_EQ(surface_.Height, Height);
        shown_.assign(static_cast<size_t>(Width) * Height, 0);
    }

    void TearDown() override {
        window_.reset();
        platform_.reset();
    }

    // Draws `color` over `part` and presents it, as the class library does: what it drew,
    // it presents.
    void DrawAndPresent(const TRect& part, uint32_t color) {
        for (int y = part.Top; y < part.Bottom; ++y)
            for (int x = part.Left; x < part.Right; ++x) {
                surface_.Row(y)[x] = color;
                shown_[static_cast<size_t>(y) * Width + x] = color;
            }
        window_->Present({part});
    }

    // One WaitEvent: until it times out, or at once after a wake-up, when the compositor
    // has likely not yet answered the last commit.
    void Wait(bool woken) {
        platform::Event event;
        if (woken)
            platform_->Wake();
        platform_->WaitEvent(event, woken ? 0 : 30);
    }

    // Whether the output comes to show every pixel presented, within the deadline; the port
    // runs meanwhile, as it must to hear the compositor's releases.
    ::testing::AssertionResult ScreenShowsWhatWasPresented() {
        size_t wrong = 0;
        const bool same = testsupport::WaitUntil(
            [&] {
                Wait(false);
                const testsupport::Shot shot = sway_->Screenshot("");
                if (shot.Width != Width || shot.Height != Height)
                    return false;
                wrong = 0;
                for (size_t i = 0; i < shown_.size(); ++i)
                    wrong += (shot.Pixels[i] & 0xffffff) != shown_[i];
                return wrong == 0;
            },
            10000, 1);
        if (same)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels differ from what was presented";
    }

    static inline std::optional<std::string> missing_;
    static inline testsupport::Sway* sway_ = nullptr;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> environment_;
    std::unique_ptr<platform::WaylandPlatform> platform_;
    std::unique_ptr<platform::Window> window_;
    platform::PixelBuffer surface_;
    std::vector<uint32_t> shown_;
};

// Strips in new places each tick, after a whole screen drawn: the compositor holds one buffer
// while the next is drawn, so the pixels move between two buffers; the pages under the
// window's pixels are one screen's at most, not a private copy beside two shared ones.
TEST_F(WaylandMemoryTest, TheWindowsPixelsCostOneScreenOfMemory) {
    DrawAndPresent({0, 0, Width, Height}, 0x204080);
    ASSERT_TRUE(ScreenShowsWhatWasPresented());
    for (int tick = 0; tick < 12; ++tick) {
        DrawAndPresent({tick * 40, tick * 30, tick * 40 + 100, tick * 30 + 40},
                       0x101010u * static_cast<uint32_t>(tick + 1));
        Wait(false);
    }
    ASSERT_TRUE(ScreenShowsWhatWasPresented());
    const size_t resident = PixelMemory(surface_.Pixels);
    EXPECT_LE(resident, ScreenBytes + ScreenBytes / 10)
        << resident / 1024 << " kB resident for a screen of " << ScreenBytes / 1024 << " kB";
}

// A present whichever way the wait before it went: the compositor still holding both
// buffers (a wake-up right after a commit), one of them, or neither; presents back to back.
TEST_F(WaylandMemoryTest, EveryPresentReachesTheScreenWhicheverBufferWasHeld) {
    struct Step {
        TRect Part;
        uint32_t Color;
        enum { Timeout, Woken, None } Then;
    };
    const Step steps[] = {
        {{0, 0, Width, Height}, 0xff0000, Step::Timeout},
        {{10, 10, 200, 60}, 0x00ff00, Step::Woken},
        {{100, 40, 300, 200}, 0x0000ff, Step::Woken},
        {{0, 300, Width, 340}, 0xffff00, Step::None},
        {{50, 320, 90, 480}, 0x00ffff, Step::Timeout},
        {{20, 20, 620, 460}, 0x808080, Step::Woken},
        {{300, 100, 310, 110}, 0xff00ff, Step::Timeout},
    };
    for (const Step& step : steps) {
        DrawAndPresent(step.Part, step.Color);
        if (step.Then != Step::None)
            Wait(step.Then == Step::Woken);
    }
    EXPECT_TRUE(ScreenShowsWhatWasPresented());
}

}  // namespace
