/*
 * Asks Windows for the monitors afresh on each call and keeps nothing between calls. ListMonitor
 * fills a listing on the stack of Monitors, and the shared geometry code then decides from plain
 * rectangles what goes where.
 */
#include "Win32Monitors.h"

#include <vector>

namespace platform::win32 {

namespace {

// The monitors in the order the system lists them, and which of them it calls primary.
struct MonitorListing {
    std::vector<TRect> Monitors;
    int Primary = -1;
};

BOOL CALLBACK ListMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto listing = reinterpret_cast<MonitorListing*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor that cannot be read is left out; TRUE keeps the enumeration going.
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    // Must come before the push: the size is then the index this monitor gets, 1 when one is
    // already listed.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        listing->Primary = static_cast<int>(listing->Monitors.size());
    const RECT& r = info.rcMonitor;
    listing->Monitors.push_back({r.left, r.top, r.right, r.bottom});
    return TRUE;
}

}  // namespace

TRect PrimaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

MonitorLayout Monitors() {
    MonitorListing listing;
    EnumDisplayMonitors(nullptr, nullptr, ListMonitor, reinterpret_cast<LPARAM>(&listing));
    return ArrangeMonitors(listing.Monitors, listing.Primary, PrimaryMonitor());
}

TRect PreviewArea(HWND host) {
    RECT client{};
    // A client rectangle starts at 0,0, so its right and bottom serve as width and height below.
    GetClientRect(host, &client);
    POINT corner{0, 0};
    ClientToScreen(host, &corner);
    return HostedArea(Bounds(corner.x, corner.y, client.right, client.bottom), PrimaryMonitor());
}

}  // namespace platform::win32
