// Prints the system's DPI as a Windows program sees it, for the Wine test: a display-scale
// case first makes sure Wine has taken the scale it set, so the case never passes on a
// prefix still at 100 %. Built for Windows only.
#include <windows.h>

#include <cstdio>

int main() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 1;
    std::printf("%d\n", GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    return 0;
}
