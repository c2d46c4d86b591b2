// Runs the whole program on the headless port and reads its screen back.
#pragma once

#include <cstdint>
#include <functional>

#include "HeadlessPlatform.h"
#include "Startup.h"
#include "Unit1.h"

namespace program_harness {

constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0, Lime = 0x00FF00, CrossOnBlack = 0xAF44F0;

// The unit's variables as they are when the program loads.
inline void ResetUnitState() {
    Form1 = nullptr;
    ScreenHeight = MouseX = MouseY = CrossX = CrossY = CrossDrawn = PictureCount = LabelTop = 0;
}

inline int CountColour(const platform::HeadlessWindow& window, const TRect& r, uint32_t colour) {
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            count += window.ScreenPixel(x, y) == colour;
    return count;
}

// Runs the program; `step` is called each time it waits for input, with the number of
// the wait, until it returns false, after which the program is closed with a press.
inline int RunProgramWith(platform::HeadlessPlatform& desktop, std::function<bool(int)> step) {
    ResetUnitState();
    int waits = 0;
    bool closing = false;
    desktop.OnIdle = [&] {
        if (closing)
            return;
        if (!step(++waits)) {
            closing = true;
            desktop.PostMouseDown(10, 10);
        }
    };
    return RunProgram(desktop);
}

}  // namespace program_harness
