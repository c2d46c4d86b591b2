// The modal error box: caption, stop icon, message and an OK button, drawn by the class
// library itself so code page 950 text shows as it should. While it is up, the other
// windows get no input but keep painting and ticking. OK, Enter, Space, Escape, a close
// request and the session's quit request dismiss it.
#pragma once

#include <memory>
#include <vector>

#include "Canvas.h"
#include "DesktopWindow.h"
#include "Platform.h"

class TApplication;

class TMessageBox : private TCanvasHost {
public:
    TMessageBox(TApplication& application, const AnsiString& caption, const AnsiString& text);
    ~TMessageBox() override;
    TMessageBox(const TMessageBox&) = delete;
    TMessageBox& operator=(const TMessageBox&) = delete;

    void ShowModal();

    // Layout, in box coordinates.
    static constexpr int CaptionHeight = 20;
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 23;
    TRect ButtonRect() const;
    TRect IconRect() const;

private:
    bool GetDrawContext(TDrawContext& context) override;
    void Layout();
    void Draw();
    void DrawStopIcon(const TRect& area);
    void DrawButton(bool pressed);
    void HandleEvent(const platform::Event& event);

    TApplication& application_;
    AnsiString caption_;
    std::vector<AnsiString> lines_;
    int width_ = 0, height_ = 0, textWidth_ = 0;
    std::unique_ptr<TDesktopWindow> window_;
    platform::PixelBuffer surface_;
    TDirtyRects dirty_;
    bool buttonDown_ = false;
    bool done_ = false;
    bool quitRequested_ = false;
};
