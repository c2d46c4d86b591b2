// Runs the whole program on the headless port and reads its screen back.
#pragma once

#include <iconv.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "HeadlessPlatform.h"
#include "Screen.h"
#include "StandardClasses.h"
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

// UTF-8 text as the code page 950 bytes the program uses, converted by the C library.
inline std::string Cp950(const std::string& utf8) {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP950 conversion");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t toLeft = out.size();
    size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0)
        throw std::runtime_error("not convertible to CP950: " + utf8);
    out.resize(out.size() - toLeft);
    return out;
}

// Everything presented so far, row after row.
inline std::vector<uint32_t> ScreenShot(const platform::HeadlessWindow& window) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(window.Width()) * window.Height());
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x)
            pixels.push_back(window.ScreenPixel(x, y));
    return pixels;
}

// The program set up as its entry point does it, its window shown and first painted, for
// code that drives the message loop itself (Application->ProcessMessages, desktop.Advance).
class ShownProgram {
public:
    explicit ShownProgram(platform::HeadlessPlatform& desktop) {
        ResetUnitState();
        RegisterStandardClasses();
        Screen = new TScreen(desktop);
        Application = new TApplication(desktop);
        Application->Title = "TavroSaver01";
        Application->CreateForm(__classid(TForm1), &Form1);
        Form1->Show();
        Application->ProcessMessages();
    }
    ~ShownProgram() {
        delete Application;
        Application = nullptr;
        delete Screen;
        Screen = nullptr;
        Form1 = nullptr;
    }
    ShownProgram(const ShownProgram&) = delete;
    ShownProgram& operator=(const ShownProgram&) = delete;
};

// For measurements on a ShownProgram: lets the worker's first picture step run (waiting at
// most two seconds for it), then runs the window's OnClose handler as a close would, which
// stops the worker and Timer1 without closing the window. Callers that want the message to
// move enable Timer1 again.
inline void StopPictureSteps() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (PictureCount == 0 && std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TCloseAction action = caHide;
    if (Form1->OnClose)
        Form1->OnClose(Form1, action);
    Application->ProcessMessages();
}

}  // namespace program_harness
