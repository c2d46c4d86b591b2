// The picture cycle and its worker on the headless port: which frames a step shows, the
// crosshair after a step, the first step, stopping the worker, a step that fails, and
// closing while the worker pauses. The worker is a real thread: every wait has a deadline,
// and its pause is replaced where a test would otherwise wait three seconds per step.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Application.h"
#include "Classes.h"
#include "HeadlessPlatform.h"
#include "Startup.h"
#include "Unit1.h"
#include "program/ProgramHarness.h"
#include "support/AppFixture.h"
#include "support/Deadline.h"

namespace {

using namespace program_harness;
using testsupport::WaitUntil;
using testsupport::Watchdog;

constexpr int Deadline = 5000;
constexpr unsigned AnHour = 60 * 60 * 1000;
constexpr int Width = 1024, Height = 768;

// The headless desktop, counting the wake-ups that hand-overs send to the loop.
class CountingDesktop : public platform::HeadlessPlatform {
public:
    CountingDesktop() : HeadlessPlatform(Width, Height) {}
    void Wake() override {
        ++Wakes;
        HeadlessPlatform::Wake();
    }
    std::atomic<int> Wakes{0};
};

// The worker's pause, run by the test: each pause is counted, and it lasts until the test
// lets it end (Held), ends at once (Instant) or lasts an hour (AnHourLong).
class TestPause {
public:
    enum Kind { Held, Instant, AnHourLong };
    explicit TestPause(Kind kind) : kind_(kind) {
        SystemHooks::PauseLength = [this](unsigned asked) -> unsigned {
            EXPECT_EQ(asked, 3000u);
            std::unique_lock<std::mutex> guard(lock_);
            ++begun_;
            changed_.notify_all();
            if (kind_ == AnHourLong)
                return AnHour;
            changed_.wait(
                guard, [&] { return kind_ == Instant || released_ >= begun_; });
            return 0;
        };
    }
    ~TestPause() {
        ReleaseAll();
        SystemHooks::PauseLength = nullptr;
    }
    // Waits (real time, bounded) until `count` pauses have begun.
    bool WaitForPause(int count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(Deadline),
                                 [&] { return begun_ >= count; });
    }
    void EndPause() {
        std::lock_guard<std::mutex> guard(lock_);
        ++released_;
        changed_.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard<std::mutex> guard(lock_);
        kind_ = Instant;
        changed_.notify_all();
    }
    int Begun() {
        std::lock_guard<std::mutex> guard(lock_);
        return begun_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    Kind kind_;
    int begun_ = 0;
    int released_ = 0;
};

// The program set up as its entry does it and its window shown, so FormActivate has
// started the worker; the test drives the loop itself.
class RotationTest : public ::testing::Test {
protected:
    void Start() {
        program.emplace(desktop);
        Form1->Show();
    }
    void TearDown() override {
        if (pause)
            pause->ReleaseAll();
        program.reset();
    }
    bool PumpUntil(const std::function<bool()>& done) { return PumpMessagesUntil(done, Deadline); }
    void Pump() { Application->ProcessMessages(); }
    TSaverThread& Worker() { return *Form1->SaverThread; }
    platform::HeadlessWindow& Window() { return *desktop.MainWindow(); }

    CountingDesktop desktop;
    std::unique_ptr<TestPause> pause;
    std::optional<CreatedProgram> program;
};

// Where each frame shows and no other frame does.
const TRect OwnArea[3] = {{10, 40, 250, 190}, {262, 254, 500, 360}, {10, 420, 250, 580}};

bool Shown(const TImage* image) {
    return image->Visible;
}

// Expects exactly one crosshair, at (MouseX, MouseY), on the black parts of the screen:
// outside the frames, the label and the status line every pixel is black except the two
// lines, whose crossing is inverted twice.
void ExpectOneCrosshair(const platform::HeadlessWindow& window) {
    TRect panel = Form1->Panel1->BoundsRect();
    TRect label = Form1->Label1->BoundsRect();
    int wrong = 0;
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x) {
            bool inFrame = false;
            for (TImage* image : {Form1->Image1, Form1->Image2, Form1->Image3})
                inFrame = inFrame || (image->Visible && image->BoundsRect().Contains(x, y));
            if (inFrame || panel.Contains(x, y) || label.Contains(x, y))
                continue;
            int lines = (y == MouseY && x < 1500) + (x == MouseX && y < 1300);
            uint32_t want = lines == 1 ? CrossOnBlack : Black;
            wrong += window.ScreenPixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0) << "the screen is not black with one crosshair at " << MouseX << ","
                        << MouseY;
    EXPECT_EQ(CrossDrawn, 1);
    EXPECT_EQ(CrossX, MouseX);
    EXPECT_EQ(CrossY, MouseY);
}

TEST_F(RotationTest, TheFirstStepNeedsNoPauseAndTheFramesFollowTheFiveStepCycle) {
    pause = std::make_unique<TestPause>(TestPause::AnHourLong);
    Start();
    // Off the frames, so the frames' areas hold pictures only.
    desktop.PostMouseMove(700, 650);
    Pump();
    // With an hour's pause, only the first step can come, and it comes at once.
    ASSERT_TRUE(PumpUntil([] { return PictureCount == 1; }));
    ASSERT_TRUE(pause->WaitForPause(1));
    std::vector<uint32_t> allShown = ScreenShot(Window());

    // Steps 2 to 10 handed over by hand; hidden frames in phase order 1, 2, 3, 4, 0.
    const struct {
        bool Image1, Image2, Image3;
    } table[10] = {{1, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1},
                   {1, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    for (int step = 1; step <= 10; ++step) {
        if (step > 1) {
            Form1->RotatePictures(nullptr);
            Pump();
        }
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(PictureCount, step);
        const bool shown[3] = {table[step - 1].Image1, table[step - 1].Image2,
                               table[step - 1].Image3};
        const TImage* images[3] = {Form1->Image1, Form1->Image2, Form1->Image3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Shown(images[i]), shown[i]) << "Image" << i + 1;
            // A shown frame looks as in step 1; a hidden one leaves its area black.
            const TRect& r = OwnArea[i];
            int differs = 0, black = CountColor(Window(), r, Black);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    differs += Window().ScreenPixel(x, y) != allShown[y * Width + x];
            if (shown[i])
                EXPECT_EQ(differs, 0) << "Image" << i + 1 << " is not as it was shown";
            else
                EXPECT_EQ(black, r.Area()) << "Image" << i + 1 << " still shows";
        }
        ExpectOneCrosshair(Window());
    }
    EXPECT_EQ(pause->Begun(), 1) << "the worker asked for a second step";
}

// Whatever the screen shows before a step, afterwards exactly one crosshair shows.
struct Before {
    const char* Name;
    std::function<void(platform::HeadlessPlatform&)> Make;
};

void PrintTo(const Before& before, std::ostream* os) {
    *os << before.Name;
}

class CrosshairAfterAStepTest : public RotationTest,
                                public ::testing::WithParamInterface<Before> {};

TEST_P(CrosshairAfterAStepTest, ExactlyOneCrosshairShowsAfterAStep) {
    pause = std::make_unique<TestPause>(TestPause::AnHourLong);
    Start();
    ASSERT_TRUE(PumpUntil([] { return PictureCount == 1; }));
    GetParam().Make(desktop);
    Pump();
    Form1->RotatePictures(nullptr);
    Pump();
    ExpectOneCrosshair(Window());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CrosshairAfterAStepTest,
    ::testing::Values(
        Before{"NothingMoved", [](auto&) {}},
        Before{"SeveralMoves",
               [](auto& d) {
                   d.PostMouseMove(100, 700);
                   d.PostMouseMove(900, 20);
                   d.PostMouseMove(640, 660);
               }},
        // A full repaint draws the lines twice over, so none shows while CrossDrawn is 1.
        Before{"AWholeRepaintAfterAMove",
               [](auto& d) {
                   d.PostMouseMove(700, 650);
                   platform::Event exposed{platform::EventType::Exposed};
                   d.Post(exposed);
               }},
        // A partial repaint leaves pieces of the old lines outside the repainted area.
        Before{"APartialRepaintAfterAMove",
               [](auto& d) {
                   d.PostMouseMove(700, 650);
                   Form1->Label1->Top = 600;
                   d.PostMouseMove(800, 690);
               }}),
    [](const auto& info) { return info.param.Name; });

TEST_F(RotationTest, TerminateWhilePausingEndsTheWorkerWithoutAnotherStep) {
    pause = std::make_unique<TestPause>(TestPause::Held);
    Start();
    ASSERT_TRUE(PumpUntil([] { return PictureCount == 1; }));
    ASSERT_TRUE(pause->WaitForPause(1));
    Worker().Terminate();
    pause->EndPause();
    ASSERT_TRUE(PumpUntil([&] { return Worker().Finished(); }));
    Pump();
    EXPECT_EQ(PictureCount, 1);
    EXPECT_EQ(pause->Begun(), 1);
    EXPECT_FALSE(Worker().GetFatalException());
}

TEST_F(RotationTest, TerminateWhileWaitingForAHandOverLetsThatStepRunAndNoOther) {
    pause = std::make_unique<TestPause>(TestPause::Held);
    Start();
    ASSERT_TRUE(PumpUntil([] { return PictureCount == 1; }));
    ASSERT_TRUE(pause->WaitForPause(1));
    int wakes = desktop.Wakes;
    pause->EndPause();
    // The second step is handed over; the loop has not run it yet.
    ASSERT_TRUE(WaitUntil([&] { return desktop.Wakes > wakes; }, Deadline));
    Worker().Terminate();
    EXPECT_EQ(PictureCount, 1);
    ASSERT_TRUE(PumpUntil([] { return PictureCount == 2; }));
    // One more pause follows the step, then the worker ends.
    ASSERT_TRUE(pause->WaitForPause(2));
    pause->EndPause();
    ASSERT_TRUE(PumpUntil([&] { return Worker().Finished(); }));
    Pump();
    EXPECT_EQ(PictureCount, 2);
    EXPECT_EQ(pause->Begun(), 2);
}

TEST_F(RotationTest, AStepThatFailsEndsTheWorkerSilentlyAndTheWindowGoesOn) {
    pause = std::make_unique<TestPause>(TestPause::Instant);
    Start();
    // The third step's repaint fails, once, after it has hidden Image2.
    TNotifyEvent paint = Form1->PaintBox1->OnPaint;
    bool failed = false;
    Form1->PaintBox1->OnPaint = [&](TObject* sender) {
        if (PictureCount == 3 && !failed) {
            failed = true;
            throw EReadError("a frame cannot be drawn");
        }
        paint(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return Worker().Finished(); }));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(PictureCount, 3) << "the cycle went on after the failure";
    ASSERT_TRUE(Worker().GetFatalException());
    EXPECT_THROW(std::rethrow_exception(Worker().GetFatalException()), EReadError);
    EXPECT_EQ(desktop.WindowsCreated(), 1) << "the failure was shown";
    EXPECT_TRUE(Form1->Image1->Visible);
    EXPECT_FALSE(Form1->Image2->Visible);
    EXPECT_TRUE(Form1->Image3->Visible);

    // The window still works: the crosshair follows the pointer, the message moves.
    desktop.PostMouseMove(700, 650);
    Pump();
    EXPECT_EQ(Window().ScreenPixel(700, 100), CrossOnBlack);
    EXPECT_EQ(Window().ScreenPixel(900, 650), CrossOnBlack);
    int top = Form1->Label1->Top;
    desktop.Advance(200);
    Pump();
    EXPECT_EQ(Form1->Label1->Top, top - 3);
}

TEST_F(RotationTest, ClosingDuringThePauseEndsTheProgramWithoutWaitingForIt) {
    // An hour's pause: a program that waited for it would be stopped by the watchdog.
    TestPause longPause(TestPause::AnHourLong);
    TSaverThread* worker = nullptr;
    int result = -1;
    {
        Watchdog hang(30000);
        result = RunProgramWith(desktop, [&](int) {
            if (PictureCount == 1 && longPause.Begun() == 1) {
                worker = Form1->SaverThread;
                return false;  // a press closes the window while the worker pauses
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    }
    EXPECT_EQ(result, 0);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->Finished) << "the worker outlived the program";
    EXPECT_EQ(PictureCount, 1) << "a step ran after the close";
    EXPECT_EQ(longPause.Begun(), 1);
}

TEST_F(RotationTest, WithoutAWorkerTheErrorIsShownAndClosingStillWorks) {
    auto real = SystemHooks::CreateThread;
    SystemHooks::CreateThread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
        return EAGAIN;
    };
    int boxes = 0;
    bool pressed = false;
    desktop.OnIdle = [&] {
        if (desktop.Windows().size() == 2) {  // the error box over the window
            ++boxes;
            EXPECT_EQ(desktop.Windows()[1]->Title(), "TavroSaver01");
            desktop.PostKey(13);
        } else if (!pressed) {
            pressed = true;
            desktop.PostMouseDown(400, 300);
        }
    };
    ResetUnitState();
    EXPECT_EQ(RunProgram(desktop), 0);
    SystemHooks::CreateThread = real;
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(PictureCount, 0);
}

}  // namespace
