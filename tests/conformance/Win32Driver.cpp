// The suite on the Win32 port, run under Wine on a private X server (scripts/windows_test.sh):
// the screen read back through GDI from the screen's device context, the pointer driven with
// SendInput, as a person's mouse. Wine takes its monitors from the X server as it starts and
// Windows has no quit signals, so those cases skip.
#include <gtest/gtest.h>

#include "Conformance.h"
#include "Win32Platform.h"

namespace conformance {
namespace {

// Drives and reads the Windows desktop for the shared cases. A case moves the pointer and clicks
// through the system's input calls, then compares what ReadScreen copies off the screen with what
// it presented. The driver has no fields, so nothing carries over between cases except the
// desktop's own state.
class Win32Driver : public PortDriver {
public:
    // No monitor is ever changed here, so centring the pointer, at (320, 240), is the whole reset.
    void ResetDesktop() override { MovePointer(MainWidth / 2, MainHeight / 2); }

    std::unique_ptr<platform::Platform> MakePlatform() override {
        return std::make_unique<platform::Win32Platform>();
    }

    ScreenPixels ReadScreen(const TRect& area) override {
        ScreenPixels shot{area.Width(), area.Height(), {}};
        // Stays as the answer if a GDI step below fails; the mask on copied pixels keeps them from
        // ever equalling it.
        shot.Pixels.assign(static_cast<size_t>(shot.Width) * shot.Height, NoMonitor);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = shot.Width;
        info.bmiHeader.biHeight = -shot.Height;  // top row first
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a row needs no padding, so the bitmap can be copied as one run of Width *
        // Height values.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (screen && memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, shot.Width, shot.Height, screen, area.Left, area.Top,
                       SRCCOPY)) {
                // GDI may batch drawing calls; the copy must be finished before its memory is read
                // directly.
                GdiFlush();
                const auto* pixels = static_cast<const uint32_t*>(bits);
                for (size_t i = 0; i < shot.Pixels.size(); ++i)
                    shot.Pixels[i] = pixels[i] & 0xFFFFFF;
            }
            // A bitmap cannot be deleted while it is selected into a device context.
            SelectObject(memory, old);
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        if (screen)
            ReleaseDC(nullptr, screen);
        return shot;
    }

    void MovePointer(int x, int y) override { SetCursorPos(x, y); }
    void Press() override { Send(MOUSEEVENTF_LEFTDOWN); }
    void Release() override { Send(MOUSEEVENTF_LEFTUP); }
    Unable UnplugPointer() override {
        return "Windows' pointer is the system's, whatever the devices: nothing to go and "
               "come back";
    }
    void PlugPointer() override {}

    Unable ResizeMainMonitor(int, int) override {
        return "Wine takes the monitors' modes from the X server as it starts";
    }
    Unable AddMonitor(TRect&) override {
        return "Wine takes the monitors from the X server as it starts";
    }
    Unable RemoveMonitor(uint32_t&) override {
        return "Wine takes the monitors from the X server as it starts";
    }

    Unable WhyNoQuitSignal() const override {
        return "Windows has no quit signals: the session ends a program with its messages";
    }
    void SendQuitSignal() override {}

private:
    // With no move flag the event carries no position: the button acts wherever MovePointer last
    // left the pointer.
    static void Send(DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof input);
    }
};

// Built on the first call, so registering the suite below stores only the function.
PortDriver& Win32() {
    static Win32Driver driver;
    return driver;
}

INSTANTIATE_TEST_SUITE_P(Win32, Conformance, ::testing::Values(PortUnderTest{"Win32", Win32}),
                         PortName);

}  // namespace
}  // namespace conformance
