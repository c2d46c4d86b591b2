// Runs the whole program on the headless port and reads its screen back.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "HeadlessPlatform.h"
#include "Screen.h"
#include "StandardClasses.h"
#include "Startup.h"
#include "Thread.h"
#include "Unit1.h"
#include "support/CodePage.h"
#include "support/ThreadStartGate.h"

namespace program_harness {

constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0, Lime = 0x00FF00, CrossOnBlack = 0xAF44F0;

// The unit's variables as they are when the program loads.
inline void ResetUnitState() {
    Form1 = nullptr;
    ScreenHeight = MouseX = MouseY = CrossX = CrossY = CrossDrawn = PictureCount = LabelTop = 0;
}

inline int CountColor(const platform::HeadlessWindow& window, const TRect& r, uint32_t color) {
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            count += window.ScreenPixel(x, y) == color;
    return count;
}

// The worker's first picture step comes right after activation, at a moment of real time,
// before or after the window's first paint and the events that follow its showing; the
// next comes 3 s later. Tests run on the virtual clock, so while one of these is alive:
// - the worker's thread waits at its start until Release(), which the helpers below call
//   once the window has been shown and painted and the loop has nothing left to do;
// - the pause after a step lasts until the program ends (unless the test set its own).
// A test therefore sees the first step at a fixed point and no step it did not ask for.
class HeldPictureSteps {
public:
    HeldPictureSteps() : ownPause_(!SystemHooks::PauseLength) {
        if (ownPause_)
            SystemHooks::PauseLength = [](unsigned) { return 24u * 3600 * 1000; };
        testsupport::ThreadStartGate::Close();
        SystemHooks::CreateThread = testsupport::ThreadStartGate::Create;
    }
    ~HeldPictureSteps() {
        Release();
        SystemHooks::CreateThread = pthread_create;
        if (ownPause_)
            SystemHooks::PauseLength = nullptr;
    }
    HeldPictureSteps(const HeldPictureSteps&) = delete;
    HeldPictureSteps& operator=(const HeldPictureSteps&) = delete;

    // Lets threads created meanwhile start.
    static void Release() { testsupport::ThreadStartGate::Open(); }

private:
    bool ownPause_;
};

// On the UI thread, once the loop has nothing left to do: lets the worker start and
// handles messages until its first step has run (real time, at most ten seconds). False if
// it never came.
inline bool WaitForFirstPictureStep() {
    HeldPictureSteps::Release();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PictureCount == 0 && std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return PictureCount > 0;
}

// Runs the program; once its first picture step has run, `step` is called each time it
// waits for input, with the number of the wait, until it returns false, after which the
// program is closed with a press. A program that ends before that press, while the script
// still runs, fails the test: the script's checks would otherwise stop unseen.
inline int RunProgramWith(platform::HeadlessPlatform& desktop, std::function<bool(int)> step) {
    ResetUnitState();
    HeldPictureSteps held;
    int waits = 0;
    bool closing = false, started = false, firstStepRan = false;
    desktop.OnIdle = [&] {
        if (closing)
            return;
        if (!started) {
            started = true;
            firstStepRan = WaitForFirstPictureStep();
        }
        if (!step(++waits)) {
            closing = true;
            desktop.PostMouseDown(10, 10);
        }
    };
    int result = RunProgram(desktop);
    if (started && !firstStepRan)
        throw std::runtime_error("no picture step came after activation");
    if (!closing)
        throw std::runtime_error("the program ended before its script did, after wait " +
                                 std::to_string(waits));
    return result;
}

using testsupport::Cp950;

// Everything presented so far, row after row.
inline std::vector<uint32_t> ScreenShot(const platform::HeadlessWindow& window) {
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(window.Width()) * window.Height());
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x)
            pixels.push_back(window.ScreenPixel(x, y));
    return pixels;
}

// The program's objects set up as its entry point makes them, the window created but not
// shown, for code that drives the program itself; they go with this object.
class CreatedProgram {
public:
    explicit CreatedProgram(platform::HeadlessPlatform& desktop) {
        ResetUnitState();
        RegisterStandardClasses();
        Screen = new TScreen(desktop);
        Application = new TApplication(desktop);
        Application->Title = "TavroSaver01";
        Application->CreateForm(__classid(TForm1), &Form1);
    }
    ~CreatedProgram() {
        delete Application;
        Application = nullptr;
        delete Screen;
        Screen = nullptr;
        Form1 = nullptr;
    }
    CreatedProgram(const CreatedProgram&) = delete;
    CreatedProgram& operator=(const CreatedProgram&) = delete;
};

// The program with its window shown and first painted and its first picture step run, for
// code that drives the message loop itself (Application->ProcessMessages, desktop.Advance).
class ShownProgram {
public:
    explicit ShownProgram(platform::HeadlessPlatform& desktop) : program_(desktop) {
        Form1->Show();
        Application->ProcessMessages();
        FirstStepRan = WaitForFirstPictureStep();
    }

    bool FirstStepRan = false;

private:
    // Declared first: the worker is held from before the window shows until after the
    // program's objects, and with them the worker, are gone.
    HeldPictureSteps held_;
    CreatedProgram program_;
};

// For measurements on a ShownProgram: runs the window's OnClose handler as a close would,
// which stops the worker and Timer1 without closing the window. Callers that want the
// message to move enable Timer1 again.
inline void StopPictureSteps() {
    TCloseAction action = caHide;
    if (Form1->OnClose)
        Form1->OnClose(Form1, action);
    Application->ProcessMessages();
}

}  // namespace program_harness
