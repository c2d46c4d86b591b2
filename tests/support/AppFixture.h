// A class-library application on the headless port, for tests that build forms in code.
#pragma once

#include <gtest/gtest.h>

#include "Application.h"
#include "CustomForm.h"
#include "HeadlessPlatform.h"
#include "Screen.h"
#include "StandardClasses.h"
#include "support/Deadline.h"

// Handles the application's messages until `done` holds (true), or until `timeoutMs` of
// real time have passed (false): for waits on other threads.
inline bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::WaitUntil(
        [&] {
            Application->ProcessMessages();
            return done();
        },
        timeoutMs, 1);
}

class AppFixture : public ::testing::Test {
protected:
    explicit AppFixture(int width = 640, int height = 480) : desktop(width, height) {}

    void SetUp() override {
        RegisterStandardClasses();
        Screen = new TScreen(desktop);
        Application = new TApplication(desktop);
    }
    void TearDown() override {
        delete Application;
        Application = nullptr;
        delete Screen;
        Screen = nullptr;
    }

    // A black borderless full-screen form, shown, with its first paint done.
    TForm* ShowBlackForm() {
        TForm* form = new TForm(Application);
        form->BorderStyle = bsNone;
        form->WindowState = wsMaximized;
        form->Color = clBlack;
        if (!Application->MainForm)
            Application->MainForm = form;
        form->Show();
        Settle();
        return form;
    }

    // Handles every waiting message, paints included.
    void Settle() { Application->ProcessMessages(); }

    platform::HeadlessWindow& Window() { return *desktop.MainWindow(); }
    uint32_t Pixel(int x, int y) { return Window().SurfacePixel(x, y); }

    platform::HeadlessPlatform desktop;
};
