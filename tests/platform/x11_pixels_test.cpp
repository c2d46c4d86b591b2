// What the X11 port puts on the screen: the presented rectangles and nothing else, in the
// server's colors at every depth, through shared memory or requests, on a surface that
// follows the window's size.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "X11Session.h"

namespace platformtest {
namespace {

enum class PixelPath { SharedMemory, OptionOff, ServerWithoutSharedMemory };

struct PixelCase {
    PixelPath Path;
    int Depth;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    const char* path[] = {"SharedMemory", "SharedMemoryOptionOff", "ServerWithoutSharedMemory"};
    *os << path[static_cast<int>(c.Path)] << "_depth" << c.Depth;
}

class PresentPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PresentPixels, OnlyThePresentedRectanglesReachTheScreenInTheServersColors) {
    const PixelCase c = GetParam();
    std::vector<std::string> extra;
    if (c.Path == PixelPath::ServerWithoutSharedMemory)
        extra = {"-extension", "MIT-SHM"};
    X11Platform::Options options;
    options.SharedMemory = c.Path != PixelPath::OptionOff;
    // Large enough that the whole window is put straight from the shared image.
    Session s(ServerOptions(640, 480, c.Depth, extra), options);
    const bool shared = c.Path == PixelPath::SharedMemory;
    EXPECT_EQ(s.Platform().SharesMemory(), shared);

    // A lit desktop, which a shown window hides behind black before anything is presented.
    s.x.PaintDesktop(ServerPixel(0x808080, c.Depth));
    auto window = s.Platform().CreateWindow(FullScreenOptions("pixels"));
    XWindowInfo info = ShowAndWait(s, *window, "pixels");
    EXPECT_EQ(static_cast<X11Window&>(*window).SharesMemory(), shared);
    const TRect all{0, 0, 640, 480};
    std::string wrong;
    EXPECT_TRUE(ShowsRaw(
        s.x, s.x.Root(), all, [](int, int) { return 0UL; }, wrong))
        << "not black before anything was presented:\n"
        << wrong;

    platform::PixelBuffer buffer = window->Surface();
    ASSERT_NE(buffer.Pixels, nullptr);
    EXPECT_TRUE(buffer.Blank);

    // Colors whose channels differ in every bit the server keeps, so a swapped channel, a
    // shift off by one or a lost low bit shows.
    constexpr uint32_t Base = 0x123456, InA = 0xFEDCBA, InB = 0x80FF01, Later = 0x01807F;
    const int depth = c.Depth;
    auto server = [depth](uint32_t rgb) { return ServerPixel(rgb, depth); };
    Fill(buffer, Base);
    window->Present({all});
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, all, [&](int, int) { return server(Base); }, wrong))
        << wrong;
    // Waiting for an event takes the server's word that it has read the shared image, so
    // that it may be drawn on again.
    Drain(s.Platform(), 20);

    // Draw everywhere, present two rectangles (one sticking out of the window), one wholly
    // outside and one empty.
    Fill(buffer, InA);
    FillRect(buffer, TRect{620, 460, 640, 480}, InB);
    const TRect a{10, 20, 50, 30};
    const TRect b{620, 460, 720, 560};
    window->Present({a, b, TRect{700, 500, 800, 600}, TRect{5, 5, 5, 50}});
    const TRect bClipped = b.Intersect(all);
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, all,
        [&](int x, int y) {
            return server(a.Contains(x, y) ? InA : bClipped.Contains(x, y) ? InB : Base);
        },
        wrong))
        << wrong;
    Drain(s.Platform(), 20);

    // Nothing presented, nothing changes: no request went out that a later read could miss.
    Fill(buffer, Later);
    window->Present({});
    const TRect probe{100, 100, 102, 101};
    EXPECT_EQ(RawPixels(s.x, info.Id, probe),
              (std::vector<unsigned long>{server(Base), server(Base)}));
    window->Present({TRect{100, 100, 101, 101}});
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, probe, [&](int x, int) { return server(x == 100 ? Later : Base); }, wrong))
        << wrong;
}

INSTANTIATE_TEST_SUITE_P(PathsAndDepths, PresentPixels,
                         ::testing::Values(PixelCase{PixelPath::SharedMemory, 24},
                                           PixelCase{PixelPath::SharedMemory, 16},
                                           PixelCase{PixelPath::SharedMemory, 30},
                                           PixelCase{PixelPath::OptionOff, 24},
                                           PixelCase{PixelPath::OptionOff, 16},
                                           PixelCase{PixelPath::OptionOff, 30},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 24},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 16},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 30}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(X11PlatformWindow, ResizeIsReportedAndTheSurfaceFollows) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(PlainOptions("resizable", Bounds(10, 10, 200, 100)));
    XWindowInfo info = ShowAndWait(s, *window, "resizable");
    EXPECT_EQ(info.Width, 200);
    EXPECT_EQ(info.Height, 100);
    ASSERT_EQ(window->Surface().Width, 200);

    s.x.MoveResizeWindow(info.Id, 10, 10, 300, 150);
    auto resized = NextEvent(s.Platform(), [&](const Event& e) {
        return e.Type == EventType::Resized && e.Target == window.get();
    });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->Width, 300);
    EXPECT_EQ(resized->Height, 150);
    // The new surface has the new size and shows, to its far corner.
    platform::PixelBuffer buffer = window->Surface();
    EXPECT_EQ(buffer.Width, 300);
    EXPECT_EQ(buffer.Height, 150);
    Fill(buffer, 0x123456);
    window->Present({TRect{0, 0, 300, 150}});
    EXPECT_TRUE(ShowsPixel(s.x, info.X + 299, info.Y + 149, 0x123456));
    EXPECT_TRUE(ShowsPixel(s.x, info.X, info.Y, 0x123456));
}

// Whether the thread `tid` of this process sleeps in poll(2), as a wait on the connection does.
bool SleepsInPoll(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number;
    if (!(file >> number) || number == "running")
        return false;
    const long call = std::stol(number);
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

// A wake-up from another thread is answered by drawing too (the worker's pictures): the event
// it brings must not come back while the server has yet to read the last shared put, or what
// is drawn next reaches the screen in that put's place. The server is held by another client
// until the platform sleeps waiting for the put, so it cannot have read it by chance.
TEST(X11PlatformWindow, NoEventComesBackWhileTheServerHasYetToReadAPut) {
    Session s(640, 480);
    ASSERT_TRUE(s.Platform().SharesMemory());
    auto window = s.Platform().CreateWindow(FullScreenOptions("unread"));
    XWindowInfo info = ShowAndWait(s, *window, "unread");
    platform::PixelBuffer buffer = window->Surface();
    const TRect all{0, 0, 640, 480};
    constexpr uint32_t Presented = 0x20C040, DrawnAfter = 0x4020C0;
    std::string wrong;

    Fill(buffer, Presented);
    const pid_t ui = static_cast<pid_t>(syscall(SYS_gettid));
    XGrabServer(s.x.Raw());
    XSync(s.x.Raw(), False);
    // The whole window: too large to travel in the request.
    window->Present({all});
    s.Platform().Wake();
    std::atomic<bool> drawn{false};
    std::thread holder([&] {
        WaitUntil([&] { return drawn.load() || SleepsInPoll(ui); }, DeadlineMs, 1);
        XUngrabServer(s.x.Raw());
        XFlush(s.x.Raw());
    });
    Event event;
    const bool taken = s.Platform().WaitEvent(event, DeadlineMs);
    Fill(buffer, DrawnAfter);
    drawn = true;
    holder.join();
    ASSERT_TRUE(taken);
    EXPECT_EQ(event.Type, EventType::Wake);
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, all, [](int, int) { return ServerPixel(Presented, 24); }, wrong))
        << "what was drawn after the wake-up reached the screen in the put's place:\n"
        << wrong;
}

// What this process has written to files and sockets so far.
uint64_t WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    ADD_FAILURE() << "no wchar in /proc/self/io";
    return 0;
}

// Presents `strip` `count` times, each in a color of its own, and waits each time until the
// server shows it, looking on our own connection: the platform's hears nothing of it.
bool PresentEachUntilShown(Session& s, platform::Window& window, XId id, const TRect& strip,
                           int count, std::string& wrong, int depth = 24) {
    const platform::PixelBuffer buffer = window.Surface();
    for (int i = 0; i < count; ++i) {
        const uint32_t color = (0x030201U * static_cast<uint32_t>(i + 1) ^ 0x0050A0U) & 0xFFFFFF;
        FillRect(buffer, strip, color);
        window.Present({strip});
        if (!ShowsRaw(
                s.x, id, strip, [&](int, int) { return ServerPixel(color, depth); }, wrong)) {
            wrong = "present " + std::to_string(i) + ":\n" + wrong;
            return false;
        }
    }
    return true;
}

// A steady tick's strip is copied out of the surface and put from shared memory. With nobody
// at the machine nothing comes back from the server, and yet the room the copies take must be
// known free again once the server has read them: else, after a few seconds' worth, every
// strip travels through the socket, and the write waits for the server on most ticks. At
// every depth: the server's word is a pixel of its own size.
class StagedPresents : public ::testing::TestWithParam<int> {};

TEST_P(StagedPresents, StayInSharedMemoryWithNothingComingBack) {
    const int depth = GetParam();
    Session s(640, 480, depth);
    ASSERT_TRUE(s.Platform().SharesMemory());
    auto window = s.Platform().CreateWindow(FullScreenOptions("steady"));
    XWindowInfo info = ShowAndWait(s, *window, "steady");
    // 16 KB a present, three times the room the copies have in all.
    const TRect strip{0, 0, depth == 16 ? 256 : 128, 32};
    constexpr int Presents = 192;
    constexpr uint64_t StripBytes = 16 * 1024;
    const uint64_t before = WrittenBytes();
    std::string wrong;
    ASSERT_TRUE(PresentEachUntilShown(s, *window, info.Id, strip, Presents, wrong, depth)) << wrong;
    const uint64_t written = WrittenBytes() - before;
    EXPECT_LT(written, Presents * StripBytes / 8)
        << "the strips went through the socket: " << written << " bytes written";
}

INSTANTIATE_TEST_SUITE_P(Depths, StagedPresents, ::testing::Values(24, 16, 30),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

// Small presents are copied out of the surface as they go, so the surface may be drawn on at
// once. While the server reads none of them (held by another client), a megabyte of them
// fills the room the copies have; those after it must not be copied over the first ones, and
// every one must reach the screen in its own colors. The server has read many copies before,
// so what it left to tell of them must not pass for word of the new ones.
TEST(X11PlatformWindow, SmallPresentsTheServerHasNotReadKeepTheirOwnPixels) {
    Session s(640, 480);
    ASSERT_TRUE(s.Platform().SharesMemory());
    auto window = s.Platform().CreateWindow(FullScreenOptions("small"));
    XWindowInfo info = ShowAndWait(s, *window, "small");
    std::string wrong;
    ASSERT_TRUE(PresentEachUntilShown(s, *window, info.Id, Bounds(0, 470, 4, 1), 100, wrong))
        << wrong;
    platform::PixelBuffer buffer = window->Surface();
    // 64 of 16 KB, then a few that travel in requests, small enough for the socket to take
    // while the server holds off.
    std::vector<TRect> presents;
    for (int i = 0; i < 64; ++i)
        presents.push_back(Bounds(i % 10 * 64, i / 10 * 64, 64, 64));
    for (int i = 0; i < 4; ++i)
        presents.push_back(Bounds(i * 16, 450, 8, 8));
    auto colorOf = [](size_t i) { return 0x010203U * static_cast<uint32_t>(i + 1) ^ 0x00A05000U; };
    XGrabServer(s.x.Raw());
    XSync(s.x.Raw(), False);
    for (size_t i = 0; i < presents.size(); ++i) {
        FillRect(buffer, presents[i], colorOf(i));
        window->Present({presents[i]});
    }
    // Nothing presented after this may show.
    Fill(buffer, 0xFFFFFF);
    XUngrabServer(s.x.Raw());
    XFlush(s.x.Raw());
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, {0, 0, 640, 460},
        [&](int x, int y) {
            for (size_t i = 0; i < presents.size(); ++i)
                if (presents[i].Contains(x, y))
                    return ServerPixel(colorOf(i), 24);
            return 0UL;
        },
        wrong))
        << wrong;
}

}  // namespace
}  // namespace platformtest
