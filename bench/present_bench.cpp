// What Present costs on a 1920x1080 24-bit Xvfb: a full frame against the thin lines the
// saver mostly draws. Prints the peak resident size once the window is up and a frame has
// been shown, and the ratio of each small update to the full frame at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "X11Platform.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

struct Screen {
    Screen() : xvfb(ScreenWidth, ScreenHeight, 24), display("DISPLAY", xvfb.Display()) {
        x11.emplace();
        platform::WindowOptions options;
        options.Title = "present bench";
        options.FullScreen = true;
        window = x11->CreateWindow(options);
        window->Show();
        testsupport::XClient x(xvfb.Display());
        if (!x.WaitForTopLevel(options.Title, 10000))
            throw std::runtime_error("the window never appeared");
        buffer = window->Surface();
        for (int y = 0; y < buffer.Height; ++y)
            for (int x = 0; x < buffer.Width; ++x)
                buffer.Row(y)[x] = (x * 7) ^ (y * 13);
        window->Present({TRect{0, 0, ScreenWidth, ScreenHeight}});
    }

    testsupport::Xvfb xvfb;
    testsupport::ScopedEnv display;
    std::optional<platform::X11Platform> x11;
    std::unique_ptr<platform::Window> window;
    platform::PixelBuffer buffer;
};

Screen* activeScreen = nullptr;

// Changes the pixels a present will copy, so every round ships new content.
void Touch(const std::vector<TRect>& rects, uint32_t value) {
    for (const TRect& r : rects) {
        activeScreen->buffer.Row(r.Top)[r.Left] = value;
        activeScreen->buffer.Row(r.Bottom - 1)[r.Right - 1] = value;
    }
}

void RunPresent(benchmark::State& state, const std::vector<TRect>& rects) {
    long long pixels = 0;
    for (const TRect& r : rects)
        pixels += r.Area();
    uint32_t value = 0;
    for (auto _ : state) {
        Touch(rects, ++value);
        activeScreen->window->Present(rects);
        // The loop's next wait takes the server's word that it has read the pixels.
        platform::Event event;
        while (activeScreen->x11->WaitEvent(event, 0)) {
        }
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_PresentFullFrame(benchmark::State& state) {
    RunPresent(state, {TRect{0, 0, ScreenWidth, ScreenHeight}});
}

void BM_PresentOneRow(benchmark::State& state) {
    RunPresent(state, {Bounds(0, ScreenHeight / 2, ScreenWidth, 1)});
}

void BM_PresentFourLines(benchmark::State& state) {
    RunPresent(state, {Bounds(0, 100, ScreenWidth, 1), Bounds(0, 900, ScreenWidth, 1),
                       Bounds(300, 0, 1, ScreenHeight), Bounds(1500, 0, 1, ScreenHeight)});
}

BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresentOneRow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PresentFourLines)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps each benchmark's time per iteration (the median when repeated) so the ratios can be
// printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                singles_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Real time per iteration, 0 if the benchmark did not run.
    double Time(const std::string& name) const {
        for (const auto* times : {&medians_, &singles_}) {
            auto it = times->find(name);
            if (it != times->end())
                return it->second;
        }
        return 0;
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Screen screen;
    activeScreen = &screen;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS after the window is up and one full frame shown: %.1f MB\n",
                usage.ru_maxrss / 1024.0);
    std::printf("window pixels shared with the server: %s\n",
                screen.x11->SharesMemory() ? "yes" : "no");

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double full = reporter.Time("BM_PresentFullFrame");
    for (const char* name : {"BM_PresentOneRow", "BM_PresentFourLines"}) {
        const double part = reporter.Time(name);
        if (full > 0 && part > 0)
            std::printf("%s / full frame: %.3f\n", name, part / full);
    }
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS at the end: %.1f MB\n", usage.ru_maxrss / 1024.0);
    activeScreen = nullptr;
    return 0;
}
