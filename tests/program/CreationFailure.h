// Runs the program with a replaced form stream, for failures while its window is created.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Resources.h"
#include "program/ProgramHarness.h"

namespace program_harness {

// Replaces the program's form stream for one test.
class FormStreamOverride {
public:
    explicit FormStreamOverride(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        entry_ = {"RCDATA", "TFORM1", 0, bytes_.data(), bytes_.size()};
        RegisterResources(&entry_, 1);
    }
    ~FormStreamOverride() { UnregisterResources(&entry_); }

private:
    std::vector<uint8_t> bytes_;
    TResourceEntry entry_;
};

inline std::vector<uint8_t> RealFormStream() {
    TResourceData data = FindResourceData("RCDATA", "TFORM1");
    return std::vector<uint8_t>(data.Data, data.Data + data.Size);
}

// Runs the program expecting one error box; returns the box's black text pixels and keeps
// the whole box in `boxPixels` when given.
inline int RunExpectingOneErrorBox(platform::HeadlessPlatform& desktop,
                                   std::vector<uint32_t>* boxPixels = nullptr) {
    ResetUnitState();
    int boxes = 0, textPixels = 0;
    desktop.OnIdle = [&] {
        ASSERT_EQ(desktop.Windows().size(), 1u);
        platform::HeadlessWindow& box = *desktop.Windows()[0];
        ++boxes;
        EXPECT_TRUE(box.Options().Dialog);
        EXPECT_EQ(box.Title(), "TavroSaver01");
        textPixels = CountColor(box, {62, 36, box.Width() - 16, 68}, Black);
        if (boxPixels)
            *boxPixels = ScreenShot(box);
        desktop.PostKey(13);
    };
    EXPECT_EQ(RunProgram(desktop), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(desktop.WindowsCreated(), 1) << "the saver window must never appear";
    return textPixels;
}

// The error box the program shows for `message`, drawn on a screen of the given size.
inline std::vector<uint32_t> ErrorBoxFor(const AnsiString& message, int width, int height) {
    platform::HeadlessPlatform desktop(width, height);
    Screen = new TScreen(desktop);
    Application = new TApplication(desktop);
    Application->Title = "TavroSaver01";
    std::vector<uint32_t> pixels;
    desktop.OnIdle = [&] {
        pixels = ScreenShot(*desktop.Windows()[0]);
        desktop.PostKey(13);
    };
    Exception error(message);
    Application->ShowException(&error);
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    return pixels;
}

}  // namespace program_harness
