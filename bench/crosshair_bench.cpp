// One pointer move over the saver window at 1920 x 1080: erasing and drawing the crosshair,
// the new readout in the status line and its repaint, and the present of what changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "HeadlessPlatform.h"
#include "program/ProgramHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pointer positions spread over the screen above the status line, a new one each move.
TPoint PointerAt(int64_t i) {
    return {static_cast<int>(7 + (i * 37) % 1900), static_cast<int>(5 + (i * 53) % 1040)};
}

// The whole move through the message loop, present included.
void BM_MouseMove(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    program_harness::ShownProgram program(desktop);
    program_harness::StopPictureSteps();
    platform::HeadlessWindow& window = *desktop.MainWindow();
    long long presented = 0, rects = 0;
    int64_t i = 0;
    for (auto _ : state) {
        TPoint p = PointerAt(i++);
        window.ClearPresents();
        desktop.PostMouseMove(p.X, p.Y);
        Application->ProcessMessages();
        for (const std::vector<TRect>& present : window.Presents())
            for (const TRect& r : present) {
                presented += r.Area();
                ++rects;
            }
    }
    if (MouseX != PointerAt(i - 1).X || MouseY != PointerAt(i - 1).Y)
        state.SkipWithError("the moves did not reach PaintBox1");
    state.counters["presented_px"] =
        benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kAvgIterations);
    state.counters["rects"] =
        benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseMove)->Unit(benchmark::kMicrosecond);

// The same move without the present: the event's dispatch and handler (four lines and the
// caption) and, with range 1, the status line's repaint. The present follows untimed.
void BM_MouseMoveWithoutPresent(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    program_harness::ShownProgram program(desktop);
    program_harness::StopPictureSteps();
    bool repaintPanel = state.range(0) != 0;
    int64_t i = 0;
    for (auto _ : state) {
        TPoint p = PointerAt(i++);
        platform::Event move = platform::MouseEvent(platform::EventType::MouseMove, p.X, p.Y);
        Clock::time_point start = Clock::now();
        Form1->HandleEvent(move);
        if (repaintPanel)
            Form1->PaintInvalid();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        Form1->PaintInvalid();
        Form1->Present();
    }
    if (MouseX != PointerAt(i - 1).X || MouseY != PointerAt(i - 1).Y)
        state.SkipWithError("the moves did not reach PaintBox1");
}
BENCHMARK(BM_MouseMoveWithoutPresent)
    ->ArgName("panel_repaint")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
