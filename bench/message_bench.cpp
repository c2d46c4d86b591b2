// The rising message at 1920 x 1080: one tick of Timer1 through the message loop (the move,
// the repaint of the label's old and new places, the present), and composing and laying
// out the message.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "program/ProgramHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A tick while the whole label is on screen, above the status line; the label is put back
// low, untimed, before it reaches the top.
void BM_MessageTick(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    desktop.DeadlineMs = UINT64_MAX;  // the virtual clock runs 200 ms a tick, for long
    program_harness::ShownProgram program(desktop);
    program_harness::StopPictureSteps();
    Form1->Timer1->Enabled = true;
    platform::HeadlessWindow& window = *desktop.MainWindow();
    long long presented = 0, ticks = 0;
    for (auto _ : state) {
        if (LabelTop < 100) {
            LabelTop = 700;
            Form1->Label1->Top = 700;
            Application->ProcessMessages();
        }
        window.ClearPresents();
        int before = LabelTop;
        desktop.Advance(200);
        Clock::time_point start = Clock::now();
        Application->ProcessMessages();
        state.SetIterationTime(Seconds(start));
        ticks += LabelTop != before;
        for (const std::vector<TRect>& present : window.Presents())
            for (const TRect& r : present)
                presented += r.Area();
    }
    if (ticks != static_cast<long long>(state.iterations()))
        state.SkipWithError("a tick did not move the label");
    state.counters["presented_px"] =
        benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MessageTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The fourteen pieces, cut from the program's own message by their lengths.
std::vector<AnsiString> Pieces(const AnsiString& message) {
    const size_t lengths[] = {23, 29, 4, 30, 33, 19, 11, 26, 26, 16, 20, 13, 20, 13};
    std::vector<AnsiString> pieces;
    size_t at = 0;
    for (size_t length : lengths) {
        pieces.push_back(message.substr(at, length));
        at += length;
    }
    return pieces;
}

// Composing the message by appending its pieces one at a time, then setting it as the
// caption: decoding, splitting into lines, measuring, resizing. The label lies below the
// bottom edge, as when the window is created, so nothing is repainted.
void BM_ComposeAndLayOutMessage(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    program_harness::ShownProgram program(desktop);
    program_harness::StopPictureSteps();
    TLabel* label = Form1->Label1;
    std::vector<AnsiString> pieces = Pieces(label->Caption);
    bool layOut = state.range(0) != 0;
    for (auto _ : state) {
        label->Caption = "";
        Clock::time_point start = Clock::now();
        AnsiString message = pieces[0];
        for (size_t i = 1; i < pieces.size(); ++i)
            message = message + pieces[i];
        if (layOut)
            label->Caption = message;
        benchmark::DoNotOptimize(message.data());
        state.SetIterationTime(Seconds(start));
    }
    if (layOut && label->Height != 299)
        state.SkipWithError("the message was not laid out in 23 lines");
}
BENCHMARK(BM_ComposeAndLayOutMessage)
    ->ArgName("layout")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
