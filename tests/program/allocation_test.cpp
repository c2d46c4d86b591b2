// The whole program at 1920 x 1080 on the headless port, counting heap allocations: once a
// path has run and its buffers have grown to their working size, running it again must not
// allocate. This file replaces the global operator new, so it builds into an executable of
// its own. The worker is stopped: the steps it would hand over are run here directly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <malloc.h>
#endif

#include "Application.h"
#include "HeadlessPlatform.h"
#include "Unit1.h"
#include "program/ProgramHarness.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) noexcept {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    auto align = static_cast<std::size_t>(alignment);
#ifdef _WIN32
    // Windows' C library has no aligned_alloc: its aligned blocks come from _aligned_malloc
    // and must go back through _aligned_free.
    return _aligned_malloc(size ? size : 1, align);
#else
    return std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
}

void FreeAligned(void* p) noexcept {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* OrThrow(void* p) {
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    FreeAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    FreeAligned(p);
}

namespace {

using namespace program_harness;

constexpr int Width = 1920, Height = 1080;
// Steps run before counting: enough for every buffer on the path to reach its size.
constexpr int WarmUp = 5;
// Steps counted after the warm-up.
constexpr int Counted = 20;

// Runs `work` and returns how many allocations it made.
template <class TWork>
long Allocations(const TWork& work) {
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

// The program shown and painted, its worker stopped, no present recorded.
class AllocationTest : public ::testing::Test {
protected:
    AllocationTest() : desktop_(Width, Height), program_(desktop_) {
        desktop_.RecordPresents = false;
        StopPictureSteps();
    }

    // Runs `step(i)` for the warm-up and then for the counted steps, each returning the
    // number of allocations it made itself; returns those of the counted steps.
    template <class TStep>
    long CountSteps(const TStep& step) {
        for (int i = 0; i < WarmUp; ++i)
            step(i);
        long total = 0;
        for (int i = WarmUp; i < WarmUp + Counted; ++i)
            total += step(i);
        return total;
    }

    platform::HeadlessWindow& Window() { return *desktop_.MainWindow(); }

    // Pixels drawn on the surface but not presented.
    int Unpresented() {
        int count = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                count += Window().ScreenPixel(x, y) != Window().SurfacePixel(x, y);
        return count;
    }

    platform::HeadlessPlatform desktop_;
    ShownProgram program_;
};

TEST_F(AllocationTest, LabelTicksAllocateNothing) {
    ASSERT_TRUE(program_.FirstStepRan);
    Form1->Timer1->Enabled = true;
    LabelTop = Form1->Label1->Top = 600;  // the whole message on screen, clear of the status line
    Application->ProcessMessages();
    std::vector<uint32_t> before = ScreenShot(Window());
    long counted = CountSteps([&](int) {
        desktop_.Advance(200);
        return Allocations([] { Application->ProcessMessages(); });
    });
    EXPECT_EQ(counted, 0) << "allocations in " << Counted << " ticks";
    EXPECT_EQ(LabelTop, 600 - 3 * (WarmUp + Counted));
    EXPECT_EQ(Form1->Label1->Top, LabelTop);
    // The ticks were presented: the message is on screen at its new place, and moved.
    TRect label = Form1->Label1->BoundsRect();
    EXPECT_GT(CountColor(Window(), label, Lime), 0);
    EXPECT_TRUE(ScreenShot(Window()) != before);
    EXPECT_EQ(Unpresented(), 0);
}

TEST_F(AllocationTest, MouseMovesAllocateOnlyTheReadoutText) {
    ASSERT_TRUE(program_.FirstStepRan);
    // The warm-up shows the longest readouts there are, with every digit, so the caption
    // has grown to its size.
    const TPoint warmUp[WarmUp] = {{1234, 24}, {1789, 70}, {1905, 5}, {1000, 60}, {1500, 33}};
    auto at = [&](int i) {
        return i < WarmUp ? warmUp[i] : TPoint{(i * 37) % 1900, (i * 53) % 1040};
    };
    std::vector<uint32_t> before = ScreenShot(Window());
    long counted = CountSteps([&](int i) {
        desktop_.PostMouseMove(at(i).X, at(i).Y);  // the script's queue, not the program
        return Allocations([] { Application->ProcessMessages(); });
    });
    // The handler composes the readout with string arithmetic of its own: the one buffer
    // that holds the finished text is the only allocation a move may make.
    EXPECT_EQ(counted, Counted) << "allocations in " << Counted << " moves";
    TPoint last = at(WarmUp + Counted - 1);
    EXPECT_EQ(MouseX, last.X);
    EXPECT_EQ(MouseY, last.Y);
    EXPECT_EQ(AnsiString(Form1->Panel1->Caption),
              Cp950("座標：") + std::to_string(last.X) + "," + std::to_string(Height - last.Y) +
                  Cp950("  ... 按下滑鼠左鍵即可結束...    powered by Tavro Message"));
    EXPECT_GT(CountColor(Window(), Form1->Panel1->BoundsRect(), Silver), 0);
    EXPECT_TRUE(ScreenShot(Window()) != before);
    EXPECT_EQ(Unpresented(), 0);
}

TEST_F(AllocationTest, PictureStepsAllocateNothing) {
    ASSERT_TRUE(program_.FirstStepRan);
    desktop_.PostMouseMove(1700, 900);
    Application->ProcessMessages();
    int first = PictureCount;
    // The warm-up runs the five phases of the cycle once, and the counted steps run it four
    // times more: the screen ends as it began, having changed in between.
    static_assert(WarmUp == 5 && Counted % 5 == 0, "whole cycles");
    std::vector<uint32_t> cycleStart, midCycle;
    long counted = CountSteps([&](int i) {
        if (i == WarmUp)
            cycleStart = ScreenShot(Window());
        if (i == WarmUp + 2)
            midCycle = ScreenShot(Window());
        return Allocations([] {
            Form1->RotatePictures(nullptr);
            Form1->Present();
        });
    });
    EXPECT_EQ(counted, 0) << "allocations in " << Counted << " picture steps";
    EXPECT_EQ(PictureCount, first + WarmUp + Counted);
    EXPECT_TRUE(ScreenShot(Window()) == cycleStart);
    EXPECT_TRUE(midCycle != cycleStart);
    EXPECT_EQ(Unpresented(), 0);
}

TEST_F(AllocationTest, WholeWindowRefreshesAllocateNothing) {
    ASSERT_TRUE(program_.FirstStepRan);
    TCanvas* canvas = Form1->PaintBox1->Canvas;
    const TColor brush = canvas->Brush->Color;
    long counted = CountSteps([&](int i) {
        // A pixel of a color the program never draws, drawn straight to the screen on the
        // background: the refresh must paint over it and present it.
        canvas->Brush->Color = clFuchsia;
        canvas->FillRect(Bounds(1800, 10 + i, 1, 1));
        canvas->Brush->Color = brush;
        return Allocations([] {
            Form1->Refresh();
            Form1->Present();
        });
    });
    EXPECT_EQ(counted, 0) << "allocations in " << Counted << " refreshes";
    for (int i = 0; i < WarmUp + Counted; ++i)
        EXPECT_EQ(Window().ScreenPixel(1800, 10 + i), Black) << "row " << 10 + i;
    EXPECT_EQ(Unpresented(), 0);
}

}  // namespace
