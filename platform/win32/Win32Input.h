// How a window's mouse and key messages read as the windowing layer's events, and what a
// preview, whose input belongs to the settings dialog, does with them instead. Private to the
// Win32 port; the UI thread's.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <optional>

#include "Platform.h"

namespace platform::win32 {

// What the window procedure does with a message TranslateInput has read.
struct InputTranslation {
    // A mouse or key message at all; the window procedure handles the others itself.
    bool Input = false;
    // Answered with Result; otherwise Windows still has its own say (Alt+F4, unreported keys).
    bool Handled = false;
    LRESULT Result = 0;
    // The event it means, for the caller to aim at its window and queue.
    std::optional<Event> Out;
};

// Reads one message of `window`. A press captures the mouse, so the moves and the release
// still reach a window the pointer left while pressed, and the release of the last button
// held lets it go.
InputTranslation TranslateInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A preview only shows: the mouse and the keys are the dialog's, and a press never activates
// it. True, with the answer in `result`, for such a message.
bool SwallowPreviewInput(UINT message, LRESULT& result);

}  // namespace platform::win32
