// The software raster against plain memory operations on a 1920 x 1080 surface.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/DirtyRects.h"
#include "gfx/Raster.h"

namespace {

constexpr int Width = 1920, Height = 1080;

struct Surface {
    // Filling the vector writes every page before the timing starts, so the loops do not pay for
    // first touches.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(Width * Height, 0x123456);
    // The view points into the vector and owns nothing, so it must not outlive the Surface. Rows
    // follow each other without padding.
    platform::PixelBuffer Buffer() { return {pixels.data(), Width, Height, Width}; }
};

// The whole-window black fill that every full repaint starts with.
void BM_FillRectFullScreen(benchmark::State& state) {
    Surface surface;
    for (auto _ : state) {
        FillRect(surface.Buffer(), {0, 0, Width, Height}, 0);
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    // 1920 * 1080 * 4 = 8,294,400 bytes an iteration, the same amount as the memset below, so the
    // two rates compare directly.
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_FillRectFullScreen);

// The yardstick: memset of the same buffer.
void BM_MemsetFullScreen(benchmark::State& state) {
    Surface surface;
    for (auto _ : state) {
        std::memset(surface.pixels.data(), 0, surface.pixels.size() * 4);
        // Together with the clobber this makes the stores count as seen; otherwise the compiler
        // could drop a memset that repeats the last one.
        benchmark::DoNotOptimize(surface.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height * 4);
}
BENCHMARK(BM_MemsetFullScreen);

// The four inverting lines of one crosshair move.
void BM_FourInvertingLines(benchmark::State& state) {
    Surface surface;
    for (auto _ : state) {
        // Right and bottom are exclusive, so this is row 300 alone, 1500 pixels long. The four
        // lines touch 2 * 1500 + 2 * 1080 = 5160 pixels, and a second round of inverting restores
        // the first.
        ApplyRect(surface.Buffer(), {0, 300, 1500, 301}, 0x50BB0F, TRasterMode::NotXor);
        ApplyRect(surface.Buffer(), {400, 0, 401, 1080}, 0x50BB0F, TRasterMode::NotXor);
        ApplyRect(surface.Buffer(), {0, 302, 1500, 303}, 0x50BB0F, TRasterMode::NotXor);
        ApplyRect(surface.Buffer(), {402, 0, 403, 1080}, 0x50BB0F, TRasterMode::NotXor);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FourInvertingLines);

void BM_MergeDirtyRects(benchmark::State& state) {
    for (auto _ : state) {
        // Starts empty each round, so every merge sees the same five rectangles.
        TDirtyRects dirty;
        dirty.Add({0, 300, 1500, 301});
        dirty.Add({400, 0, 401, 1080});
        dirty.Add({0, 302, 1500, 303});
        dirty.Add({402, 0, 403, 1080});
        // The status line's place: 449 x 25, centered on the bottom edge, as (1920 - 449) / 2 =
        // 735.
        dirty.Add({735, 1055, 1184, 1080});
        benchmark::DoNotOptimize(dirty.Take({0, 0, Width, Height}));
    }
}
BENCHMARK(BM_MergeDirtyRects);

}  // namespace

BENCHMARK_MAIN();
