// The saver beside the X server's own idle handling.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <string>

#include "Deadline.h"
#include "SaverProcess.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

// While the saver runs the server's screen saver (and with it the monitor's power saving)
// still comes on at its timeout: the saver does not suspend it or reset its timer.
TEST(IdleTest, TheServersScreenSaverStillComesOnWhileTheSaverRuns) {
    testsupport::Xvfb xvfb(800, 600);
    testsupport::XClient x(xvfb.Display());
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XScreenSaverQueryExtension(x.Raw(), &eventBase, &errorBase));
    XSetScreenSaver(x.Raw(), 2, 0, DefaultBlanking, DefaultExposures);
    x.Sync();

    SaverProcess saver(SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display()));
    ASSERT_TRUE(x.WaitForTopLevel("TavroSaver01", 15000));
    x.MovePointer(400, 300);  // activity: the server's timer starts again from here

    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    auto serverSaverOn = [&] {
        return XScreenSaverQueryInfo(x.Raw(), x.Root(), info) && info->state == ScreenSaverOn;
    };
    EXPECT_TRUE(WaitUntil(serverSaverOn, 15000, 50))
        << "the server's screen saver never came on while the saver ran";
    XFree(info);

    EXPECT_TRUE(saver.Running());
    x.ClickButton(1);
    const auto status = saver.Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end on a press";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

}  // namespace
