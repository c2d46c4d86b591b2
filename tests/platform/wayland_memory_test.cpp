// The Wayland port's window memory on a private headless sway, whose software renderer keeps
// the buffer it shows until the next one replaces it: a whole picture costs the saver one
// screen of memory, as under X11, not one in each shared buffer too, and every present still
// reaches the screen whole, whichever buffer the compositor was holding.
#include <gtest/gtest.h>
#include <unistd.h>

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

// Resident bytes of the window's pixels and of its shared buffers: the pages of `pixels` the
// process has of its own (pagemap's present and exclusively mapped: not the zero page a read
// of untouched memory maps), and every page of the buffers' memory mapped here (smaps).
size_t PixelMemory(const uint32_t* pixels) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(pixels) / page;
    const auto last = (reinterpret_cast<uintptr_t>(pixels) + ScreenBytes - 1) / page;
    std::vector<uint64_t> entries(last - first + 1);
    std::ifstream pagemap("/proc/self/pagemap", std::ios::binary);
    pagemap.seekg(static_cast<std::streamoff>(first * sizeof(uint64_t)));
    pagemap.read(reinterpret_cast<char*>(entries.data()),
                 static_cast<std::streamsize>(entries.size() * sizeof(uint64_t)));
    size_t bytes = 0;
    for (const uint64_t entry : entries)
        if ((entry >> 63 & 1) && (entry >> 56 & 1))
            bytes += page;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool counted = false;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        fields >> range;
        if (range.find('-') != std::string::npos && range.find(':') == std::string::npos) {
            const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
            const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
            const auto at = reinterpret_cast<uintptr_t>(pixels);
            counted = line.find("window-pixels") != std::string::npos && !(at >= start && at < end);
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

// Whole pictures, one after another: each goes into the buffer sway does not hold, so both
// buffers come to hold a whole screen; of those only the window's own pixels are the saver's
// memory, not a copy of them in each buffer beside them.
TEST_F(WaylandMemoryTest, WholePicturesCostTheWindowsPixelsAlone) {
    for (const uint32_t color : {0x204080u, 0x408020u, 0x802040u}) {
        DrawAndPresent({0, 0, Width, Height}, color);
        ASSERT_TRUE(ScreenShowsWhatWasPresented());
    }
    const size_t resident = PixelMemory(surface_.Pixels);
    EXPECT_LE(resident, ScreenBytes + ScreenBytes / 10)
        << resident / 1024 << " kB resident for a screen of " << ScreenBytes / 1024 << " kB";
}

// A fresh window is black, and black it draws nothing on: its pixels cost nothing yet.
TEST_F(WaylandMemoryTest, AFreshWindowCostsNoPixelMemory) {
    ASSERT_TRUE(surface_.Blank);
    DrawAndPresent({0, 0, 16, 16}, 0xffffff);
    ASSERT_TRUE(ScreenShowsWhatWasPresented());
    const size_t resident = PixelMemory(surface_.Pixels);
    EXPECT_LE(resident, ScreenBytes / 10)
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
