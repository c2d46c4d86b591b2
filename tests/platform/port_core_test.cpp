// What every desktop port shares, checked without a desktop: where a window goes, what
// covers the other monitors and how the covers follow them, how a desktop's modifier bits
// read as ours, and the wait's account of its timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CoverSet.h"
#include "EventWait.h"
#include "ModifierFlags.h"
#include "MonitorLayout.h"
#include "WindowPlacement.h"

// Found by the test's printer next to TRect, which lives outside any namespace.
void PrintTo(const TRect& rect, std::ostream* os) {
    *os << "{" << rect.Left << ", " << rect.Top << ", " << rect.Right << ", " << rect.Bottom << "}";
}

namespace {

using platform::AltKey;
using platform::CtrlKey;
using platform::Event;
using platform::EventType;
using platform::FlagMapping;
using platform::LeftButton;
using platform::MiddleButton;
using platform::RightButton;
using platform::ShiftKey;
using platform::WindowOptions;

// A window asked for, the monitor it goes on, and the client area it must get.
struct PlacementCase {
    const char* Name;
    bool FullScreen;
    bool Dialog;
    TRect Asked;
    TRect Monitor;
    TRect Expected;
};

void PrintTo(const PlacementCase& place, std::ostream* os) {
    *os << place.Name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, ClientAreaLandsWhereTheWindowBelongs) {
    const PlacementCase& place = GetParam();
    WindowOptions options;
    options.FullScreen = place.FullScreen;
    options.Dialog = place.Dialog;
    options.Bounds = place.Asked;
    EXPECT_EQ(platform::ClientPlacement(options, place.Monitor), place.Expected);
}

// A second monitor to the right of a 1920-wide one, and one above and left of the origin.
constexpr TRect Primary{0, 0, 1920, 1080};
constexpr TRect Right{1920, 0, 3200, 1024};
constexpr TRect AboveLeft{-1280, -1024, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        // Full screen covers the monitor whole, wherever it lies, whatever was asked.
        PlacementCase{"FullScreenOnThePrimary", true, false, {10, 10, 50, 50}, Primary, Primary},
        PlacementCase{"FullScreenOnAnOffsetMonitor", true, false, {}, Right, Right},
        PlacementCase{"FullScreenAboveAndLeft", true, false, {}, AboveLeft, AboveLeft},
        PlacementCase{"FullScreenDialogStillCovers", true, true, {0, 0, 300, 100}, Right, Right},
        // A dialog's client area sits in the monitor's middle, rounding toward the top left.
        PlacementCase{
            "DialogCentered", false, true, {0, 0, 320, 180}, Primary, {800, 450, 1120, 630}},
        PlacementCase{
            "DialogOddSizes", false, true, {5, 7, 306, 108}, Primary, {809, 489, 1110, 590}},
        PlacementCase{"DialogOnAnOffsetMonitor",
                      false,
                      true,
                      {0, 0, 400, 200},
                      Right,
                      {2360, 412, 2760, 612}},
        PlacementCase{"DialogAboveAndLeft",
                      false,
                      true,
                      {0, 0, 281, 101},
                      AboveLeft,
                      {-781, -563, -500, -462}},
        PlacementCase{"DialogLargerThanTheMonitor",
                      false,
                      true,
                      {0, 0, 2000, 1200},
                      Primary,
                      {-40, -60, 1960, 1140}},
        // Any other window goes where it asked, at least a pixel a side.
        PlacementCase{
            "WindowWhereItAsked", false, false, {30, 40, 670, 520}, Right, {30, 40, 670, 520}},
        PlacementCase{
            "EmptyWindowGetsAPixel", false, false, {30, 40, 30, 40}, Primary, {30, 40, 31, 41}},
        PlacementCase{
            "InsideOutWindowGetsAPixel", false, false, {30, 40, 20, 10}, Primary, {30, 40, 31, 41}},
        PlacementCase{
            "EmptyDialogGetsAPixelInTheMiddle", false, true, {}, Primary, {959, 539, 960, 540}}),
    [](const auto& info) { return info.param.Name; });

// The monitors a desktop lists, the one it calls primary, and what the full-screen window and
// its covers must take.
struct MonitorCase {
    const char* Name;
    std::vector<TRect> Monitors;
    int Primary;
    TRect ExpectedMain;
    std::vector<TRect> ExpectedCovers;
};

void PrintTo(const MonitorCase& monitors, std::ostream* os) {
    *os << monitors.Name;
}

class MonitorLayoutTest : public ::testing::TestWithParam<MonitorCase> {};

constexpr TRect WholeScreen{0, 0, 3200, 1080};

TEST_P(MonitorLayoutTest, WindowOnTheMainMonitorAndACoverOnEachOther) {
    const MonitorCase& given = GetParam();
    const platform::MonitorLayout layout =
        platform::ArrangeMonitors(given.Monitors, given.Primary, WholeScreen);
    EXPECT_EQ(layout.Main, given.ExpectedMain);
    EXPECT_EQ(layout.Covers, given.ExpectedCovers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorLayoutTest,
    ::testing::Values(
        MonitorCase{"OneMonitor", {Primary}, 0, Primary, {}},
        MonitorCase{"PrimaryFirst", {Primary, Right}, 0, Primary, {Right}},
        MonitorCase{"PrimaryLast", {Right, AboveLeft, Primary}, 2, Primary, {Right, AboveLeft}},
        MonitorCase{"NoPrimaryTakesTheFirst", {Right, Primary}, -1, Right, {Primary}},
        MonitorCase{"PrimaryOutOfRangeTakesTheFirst", {Right, Primary}, 5, Right, {Primary}},
        MonitorCase{
            "EmptyPrimaryTakesTheFirstUsable", {{0, 0, 0, 0}, Right, Primary}, 0, Right, {Primary}},
        MonitorCase{
            "EmptyMonitorsGetNoCover", {Primary, {5, 5, 5, 900}, Right}, 0, Primary, {Right}},
        MonitorCase{"AMirrorIsCoveredOnce", {Primary, Right, Right}, 0, Primary, {Right}},
        MonitorCase{"AMirrorOfTheMainNeedsNoCover", {Primary, Primary, Right}, 1, Primary, {Right}},
        MonitorCase{"ASmallerCloneInsideTheMainNeedsNoCover",
                    {Primary, {0, 0, 1280, 1024}},
                    0,
                    Primary,
                    {}},
        // A larger clone shows more than the main monitor: it is covered, and the window stays
        // above its cover.
        MonitorCase{"ALargerCloneIsCovered",
                    {{0, 0, 1280, 1024}, Primary},
                    0,
                    {0, 0, 1280, 1024},
                    {Primary}},
        MonitorCase{"NoMonitorsTakesTheScreen", {}, -1, WholeScreen, {}},
        MonitorCase{"OnlyEmptyMonitorsTakesTheScreen", {{0, 0, 0, 0}}, 0, WholeScreen, {}}),
    [](const auto& info) { return info.param.Name; });

// A host's window on the screen, the main monitor, and where the hosted program draws, in the
// window's own coordinates.
struct HostedCase {
    const char* Name;
    TRect Window;
    TRect Main;
    TRect Expected;
};

void PrintTo(const HostedCase& hosted, std::ostream* os) {
    *os << hosted.Name;
}

class HostedAreaTest : public ::testing::TestWithParam<HostedCase> {};

TEST_P(HostedAreaTest, DrawsOnThePartOnTheMainMonitor) {
    const HostedCase& given = GetParam();
    EXPECT_EQ(platform::HostedArea(given.Window, given.Main), given.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostedAreaTest,
    ::testing::Values(
        HostedCase{"WindowIsTheMonitor", Primary, Primary, {0, 0, 1920, 1080}},
        HostedCase{"SpansTwoPrimaryLeft", {0, 0, 3200, 1080}, Primary, {0, 0, 1920, 1080}},
        HostedCase{"SpansTwoPrimaryRight", {0, 0, 3200, 1080}, Right, {1920, 0, 3200, 1024}},
        HostedCase{
            "SpansFromAboveLeft", {-1280, -1024, 1920, 1080}, Primary, {1280, 1024, 3200, 2104}},
        HostedCase{"PreviewInsideTheMonitor", {100, 200, 500, 500}, Primary, {0, 0, 400, 300}},
        HostedCase{"HalfOnTheMonitor", {1800, 100, 2100, 400}, Primary, {0, 0, 120, 300}},
        HostedCase{"OffTheMonitorDrawsWhole", {2000, 100, 2300, 400}, Primary, {0, 0, 300, 300}}),
    [](const auto& info) { return info.param.Name; });

// The covers a window has, the covers its monitors now ask for, and what must be done to
// the covers: each is named by the number it was made with, the first ones 1, 2, ... in the
// order of `Before`, the new ones from 100 on. `Refused` is a place the desktop gives no
// cover for.
struct CoverCase {
    const char* Name;
    std::vector<TRect> Before;
    std::vector<TRect> After;
    std::vector<std::pair<int, TRect>> Expected;
    int Made;
    int Moved;
    int Destroyed;
    TRect Refused{};
};

void PrintTo(const CoverCase& covers, std::ostream* os) {
    *os << covers.Name;
}

// The desktop's side of the cover set: which covers exist and where, and what was done.
struct FakeCovers {
    std::vector<std::pair<int, TRect>> Live;
    int NextId = 1;
    int Made = 0;
    int Moved = 0;
    int Destroyed = 0;
    TRect Refused{};

    void Reconcile(platform::CoverSet<int>& set, const std::vector<TRect>& places) {
        set.Reconcile(
            places,
            [&](const TRect& place) -> std::optional<int> {
                if (!Refused.IsEmpty() && place == Refused)
                    return std::nullopt;
                ++Made;
                Live.emplace_back(NextId, place);
                return NextId++;
            },
            [&](int cover, const TRect& place) {
                ++Moved;
                Find(cover)->second = place;
            },
            [&](int cover) {
                ++Destroyed;
                Live.erase(Find(cover));
            });
    }

    std::vector<std::pair<int, TRect>>::iterator Find(int cover) {
        auto found = std::find_if(Live.begin(), Live.end(),
                                  [&](const auto& live) { return live.first == cover; });
        if (found == Live.end())
            throw std::logic_error("a cover that does not exist was used");
        return found;
    }
};

class CoverSetTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverSetTest, KeepsWhatStayedAndChangesOnlyTheRest) {
    const CoverCase& given = GetParam();
    platform::CoverSet<int> set;
    FakeCovers desktop;
    desktop.Reconcile(set, given.Before);
    desktop = FakeCovers{desktop.Live, 100, 0, 0, 0, given.Refused};
    desktop.Reconcile(set, given.After);

    EXPECT_EQ(desktop.Made, given.Made);
    EXPECT_EQ(desktop.Moved, given.Moved);
    EXPECT_EQ(desktop.Destroyed, given.Destroyed);
    std::vector<std::pair<int, TRect>> kept;
    for (const auto& entry : set.Entries())
        kept.emplace_back(entry.Handle, entry.Place);
    EXPECT_EQ(kept, given.Expected);
    // The set holds exactly the covers that exist, each where it really is.
    auto live = desktop.Live;
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(live.begin(), live.end(), byId);
    std::sort(kept.begin(), kept.end(), byId);
    EXPECT_EQ(kept, live);
}

constexpr TRect Third{3200, 0, 4480, 1024};
constexpr TRect RightLarger{1920, 0, 3840, 1080};

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverSetTest,
    ::testing::Values(
        CoverCase{"FirstCovers", {}, {Right, AboveLeft}, {{100, Right}, {101, AboveLeft}}, 2, 0, 0},
        CoverCase{"NothingChanged",
                  {Right, AboveLeft},
                  {Right, AboveLeft},
                  {{1, Right}, {2, AboveLeft}},
                  0,
                  0,
                  0},
        CoverCase{"OneAdded", {Right}, {Right, Third}, {{1, Right}, {100, Third}}, 1, 0, 0},
        CoverCase{
            "OneAddedFirst", {Right}, {AboveLeft, Right}, {{100, AboveLeft}, {1, Right}}, 1, 0, 0},
        CoverCase{"MiddleRemoved",
                  {Right, AboveLeft, Third},
                  {Right, Third},
                  {{1, Right}, {3, Third}},
                  0,
                  0,
                  1},
        CoverCase{"OneMoved",
                  {Right, AboveLeft},
                  {RightLarger, AboveLeft},
                  {{1, RightLarger}, {2, AboveLeft}},
                  0,
                  1,
                  0},
        CoverCase{"Reordered",
                  {Right, AboveLeft, Third},
                  {Third, Right, AboveLeft},
                  {{3, Third}, {1, Right}, {2, AboveLeft}},
                  0,
                  0,
                  0},
        CoverCase{
            "OneGoneAnotherMoved", {Right, AboveLeft}, {RightLarger}, {{1, RightLarger}}, 0, 1, 1},
        CoverCase{"MirrorsEachKeepTheirOwn",
                  {Right, Right},
                  {Right, Right},
                  {{1, Right}, {2, Right}},
                  0,
                  0,
                  0},
        CoverCase{"AMirrorGone", {Right, Right}, {Right}, {{1, Right}}, 0, 0, 1},
        CoverCase{"AMirrorCame", {Right}, {Right, Right}, {{1, Right}, {100, Right}}, 1, 0, 0},
        CoverCase{"NoneLeft", {Right, AboveLeft}, {}, {}, 0, 0, 2},
        CoverCase{"NoneBeforeNorAfter", {}, {}, {}, 0, 0, 0},
        CoverCase{"ARefusedCoverIsLeftOut", {Right}, {Right, Third}, {{1, Right}}, 0, 0, 0, Third}),
    [](const auto& info) { return info.param.Name; });

TEST(CoverSetLifeTest, ACoverRefusedOnceIsMadeOnTheNextChange) {
    platform::CoverSet<int> set;
    FakeCovers desktop;
    desktop.Refused = Third;
    desktop.Reconcile(set, {Right, Third});
    ASSERT_EQ(set.Entries().size(), 1u);
    desktop.Refused = {};
    desktop.Reconcile(set, {Right, Third});
    ASSERT_EQ(set.Entries().size(), 2u);
    EXPECT_EQ(set.Entries()[1].Place, Third);
    EXPECT_EQ(desktop.Made, 2);
    EXPECT_EQ(desktop.Destroyed, 0);
}

TEST(CoverSetLifeTest, ClearDestroysEveryCover) {
    platform::CoverSet<int> set;
    FakeCovers desktop;
    desktop.Reconcile(set, {Right, AboveLeft});
    set.Clear([&](int cover) { desktop.Live.erase(desktop.Find(cover)); });
    EXPECT_TRUE(set.Empty());
    EXPECT_TRUE(desktop.Live.empty());
}

// A desktop whose bits come in another order than our flags, with one far up in a 64-bit
// word and bits of its own that mean nothing to us (lock keys, other buttons).
constexpr FlagMapping DesktopBits[] = {
    {0x1, ShiftKey},     {0x8, AltKey},         {0x4, CtrlKey},
    {0x100, LeftButton}, {0x200, MiddleButton}, {1UL << 40, RightButton},
};

struct BitsCase {
    const char* Name;
    unsigned long State;
    unsigned Expected;
};

void PrintTo(const BitsCase& bits, std::ostream* os) {
    *os << bits.Name;
}

class ModifierBitsTest : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ModifierBitsTest, EachBitSetGivesItsFlag) {
    EXPECT_EQ(platform::FlagsOfBits(GetParam().State, DesktopBits), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierBitsTest,
    ::testing::Values(BitsCase{"Nothing", 0, 0}, BitsCase{"ShiftAlone", 0x1, ShiftKey},
                      BitsCase{"AltAlone", 0x8, AltKey}, BitsCase{"CtrlAlone", 0x4, CtrlKey},
                      BitsCase{"ControlAndAlt", 0xC, CtrlKey | AltKey},
                      BitsCase{"MiddleButton", 0x200, MiddleButton},
                      BitsCase{"HighBitButton", 1UL << 40, RightButton},
                      BitsCase{"OtherBitsMeanNothing", 0x2 | 0x10 | 0x400 | (1UL << 41), 0},
                      BitsCase{"OtherBitsBesideShift", 0x2 | 0x1 | 0x1000, ShiftKey},
                      BitsCase{
                          "Everything", ~0UL,
                          ShiftKey | AltKey | CtrlKey | LeftButton | MiddleButton | RightButton}),
    [](const auto& info) { return info.param.Name; });

// Keys asked one by one, as a desktop that reports each key's state on its own.
TEST(ModifierKeysTest, EachHeldKeyGivesItsFlag) {
    constexpr FlagMapping keys[] = {{16, ShiftKey}, {17, CtrlKey}, {18, AltKey}};
    const struct {
        std::vector<unsigned long> Held;
        unsigned Expected;
    } cases[] = {
        {{}, 0},
        {{16}, ShiftKey},
        {{18}, AltKey},
        {{17, 18}, CtrlKey | AltKey},
        {{16, 17, 18}, ShiftKey | CtrlKey | AltKey},
        {{20, 91}, 0},
    };
    for (const auto& c : cases) {
        auto held = [&](unsigned long key) {
            return std::find(c.Held.begin(), c.Held.end(), key) != c.Held.end();
        };
        EXPECT_EQ(platform::FlagsWhere(keys, held), c.Expected) << c.Held.size() << " keys held";
    }
}

// What is left of a timeout, at each moment of it.
TEST(TimeLeftTest, CountsFromTheStart) {
    const struct {
        uint64_t Start, Now;
        int Timeout, Left;
    } cases[] = {
        {1000, 1000, -1, -1},   {1000, 900000, -1, -1}, {1000, 1000, 0, 0},
        {1000, 1000, 250, 250}, {1000, 1001, 250, 249}, {1000, 1249, 250, 1},
        {1000, 1250, 250, 0},   {1000, 5000, 250, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::TimeLeftMs(c.Start, c.Now, c.Timeout), c.Left)
            << "started " << c.Start << ", now " << c.Now << ", timeout " << c.Timeout;
}

// What reaches a port while it waits.
enum class Arrival {
    PassedOver,  // something the port takes and passes over (a reply, an event for no window)
    Input,       // an event for the caller
    Wake,        // another thread's Wake
};

// A port on a virtual clock whose desktop delivers what the script says at the times it
// says (counted from the start of the wait, 0: ready before it).
class FakePort {
public:
    static constexpr uint64_t Start = 70000;

    explicit FakePort(std::vector<std::pair<int, Arrival>> script) {
        for (const auto& [at, what] : script)
            script_.push_back({Start + static_cast<uint64_t>(at), what});
        Deliver();
    }

    bool Wait(Event& event, int timeoutMs) {
        return platform::WaitForEvent(
            event, timeoutMs, [this] { return now_; }, [this] { return std::exchange(wake_, 0); },
            [this](Event& e) { return TakePending(e); }, [this](int ms) { Block(ms); });
    }

    uint64_t Elapsed() const { return now_ - Start; }
    const std::vector<int>& Blocks() const { return blocks_; }
    int PassedOver() const { return passedOver_; }

private:
    struct Scripted {
        uint64_t At;
        Arrival What;
    };

    // Everything due by now.
    void Deliver() {
        while (!script_.empty() && script_.front().At <= now_) {
            switch (script_.front().What) {
                case Arrival::PassedOver:
                    pending_.push_back(0);
                    break;
                case Arrival::Input:
                    pending_.push_back(1);
                    break;
                case Arrival::Wake:
                    wake_ = 1;
                    break;
            }
            script_.pop_front();
        }
    }

    bool TakePending(Event& event) {
        while (!pending_.empty()) {
            const bool input = pending_.front() == 1;
            pending_.pop_front();
            if (input) {
                event = Event{};
                event.Type = EventType::KeyDown;
                return true;
            }
            ++passedOver_;
        }
        return false;
    }

    // Sleeps until the next arrival or the end of the time asked for, whichever is first.
    void Block(int ms) {
        blocks_.push_back(ms);
        if (blocks_.size() > 50)
            throw std::runtime_error("the wait keeps blocking");
        if (!script_.empty() && (ms < 0 || script_.front().At <= now_ + static_cast<uint64_t>(ms)))
            now_ = std::max(now_, script_.front().At);
        else if (ms < 0)
            throw std::runtime_error("the wait blocks for ever on nothing");
        else
            now_ += static_cast<uint64_t>(ms);
        Deliver();
    }

    uint64_t now_ = Start;
    std::deque<Scripted> script_;
    std::deque<int> pending_;  // 1: input, 0: passed over
    int wake_ = 0;
    std::vector<int> blocks_;
    int passedOver_ = 0;
};

enum class Outcome { TimedOut, Woken, GotInput };

struct WaitCase {
    const char* Name;
    int TimeoutMs;
    std::vector<std::pair<int, Arrival>> Script;
    Outcome Expected;
    std::vector<int> Blocks;  // the time asked of each block, in order
    uint64_t ElapsedMs;       // on the port's clock when the wait returns
};

void PrintTo(const WaitCase& wait, std::ostream* os) {
    *os << wait.Name;
}

class WaitLoopTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitLoopTest, ReturnsWhatCameAndKeepsTheDeadline) {
    const WaitCase& wait = GetParam();
    FakePort port(wait.Script);
    Event event;
    event.Type = EventType::MouseMove;
    const bool got = port.Wait(event, wait.TimeoutMs);
    Outcome outcome = Outcome::TimedOut;
    if (got)
        outcome = event.Type == EventType::Wake ? Outcome::Woken : Outcome::GotInput;
    if (got && outcome == Outcome::GotInput) {
        EXPECT_EQ(event.Type, EventType::KeyDown);
    }
    EXPECT_EQ(outcome, wait.Expected);
    EXPECT_EQ(port.Blocks(), wait.Blocks);
    EXPECT_EQ(port.Elapsed(), wait.ElapsedMs);
}

using A = Arrival;
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitLoopTest,
    ::testing::Values(
        WaitCase{"QuietWaitEndsAtTheTimeout", 100, {}, Outcome::TimedOut, {100}, 100},
        WaitCase{"ZeroTimeoutNeverBlocks", 0, {}, Outcome::TimedOut, {}, 0},
        WaitCase{"ReadyInputNeedsNoBlock", 100, {{0, A::Input}}, Outcome::GotInput, {}, 0},
        WaitCase{"ReadyInputWithAZeroTimeout", 0, {{0, A::Input}}, Outcome::GotInput, {}, 0},
        WaitCase{"PassedOverEventsKeepTheDeadline",
                 100,
                 {{30, A::PassedOver}, {60, A::PassedOver}, {90, A::PassedOver}},
                 Outcome::TimedOut,
                 {100, 70, 40, 10},
                 100},
        WaitCase{"InputAfterPassedOverEvents",
                 100,
                 {{30, A::PassedOver}, {50, A::Input}},
                 Outcome::GotInput,
                 {100, 70},
                 50},
        WaitCase{"InputAfterTheTimeoutIsNotWaitedFor",
                 100,
                 {{40, A::PassedOver}, {150, A::Input}},
                 Outcome::TimedOut,
                 {100, 60},
                 100},
        WaitCase{"WakeEndsTheWait", 100, {{20, A::Wake}}, Outcome::Woken, {100}, 20},
        WaitCase{"WakeGoesBeforeInputReadyWithIt",
                 100,
                 {{0, A::Input}, {0, A::Wake}},
                 Outcome::Woken,
                 {},
                 0},
        WaitCase{"WakeGoesBeforeInputThatCameWithIt",
                 100,
                 {{20, A::Input}, {20, A::Wake}},
                 Outcome::Woken,
                 {100},
                 20},
        WaitCase{"NoLimitWaitsPastPassedOverEvents",
                 -1,
                 {{500, A::PassedOver}, {100000, A::Input}},
                 Outcome::GotInput,
                 {-1, -1},
                 100000}),
    [](const auto& info) { return info.param.Name; });

// Input that came with a wake-up is not lost: the next wait takes it without blocking.
TEST(WaitLoopOrderTest, InputBehindAWakeComesNext) {
    FakePort port({{0, Arrival::Input}, {0, Arrival::Wake}, {0, Arrival::PassedOver}});
    Event event;
    ASSERT_TRUE(port.Wait(event, -1));
    EXPECT_EQ(event.Type, EventType::Wake);
    ASSERT_TRUE(port.Wait(event, -1));
    EXPECT_EQ(event.Type, EventType::KeyDown);
    EXPECT_FALSE(port.Wait(event, 0));
    EXPECT_EQ(port.PassedOver(), 1);
    EXPECT_TRUE(port.Blocks().empty());
}

}  // namespace
