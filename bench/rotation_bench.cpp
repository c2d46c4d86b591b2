// One picture step at 1920 x 1080: setting the frames' visibility, the two synchronous
// repaints of the whole window (background, frames, label, crosshair paints) and the
// crosshair drawn afresh; with range 1 also the present that follows the step's message.
#include <benchmark/benchmark.h>

#include <vector>

#include "HeadlessPlatform.h"
#include "program/ProgramHarness.h"

namespace {

void BM_RotatePictures(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    program_harness::ShownProgram program(desktop);
    program_harness::StopPictureSteps();  // the worker's own steps would interleave
    platform::HeadlessWindow& window = *desktop.MainWindow();
    bool present = state.range(0) != 0;
    desktop.PostMouseMove(1700, 900);  // off the frames, as a pointer usually is
    Application->ProcessMessages();
    int before = PictureCount;
    long long presented = 0;
    for (auto _ : state) {
        Form1->RotatePictures(nullptr);
        if (present) {
            window.ClearPresents();
            Form1->Present();
            for (const std::vector<TRect>& rects : window.Presents())
                for (const TRect& r : rects)
                    presented += r.Area();
        }
    }
    if (PictureCount - before != static_cast<int>(state.iterations()))
        state.SkipWithError("not every step ran");
    state.counters["presented_px"] =
        benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RotatePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
