// The saver with a fault laid over it, so end-to-end tests and the soak script can meet its
// error box on a real X server. Built with the tests only and never installed; the product
// reads none of this. The environment picks the fault:
//   SAVER_TEST_PICTURE=broken  Image1's picture record claims more bytes than the form holds:
//                              the window cannot be made, the box comes up alone, and OK ends
//                              the program.
//   SAVER_TEST_BOXES=N         once the worker has made its first picture step, N error boxes
//                              one after the other over the running saver.
//   SAVER_TEST_PAUSE_MS=N      the worker's pause between steps instead of three seconds, so
//                              its hand-overs keep waking the loop while a box is up.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Application.h"
#include "DesktopRun.h"
#include "Resources.h"
#include "Thread.h"
#include "support/PictureRecords.h"

namespace {

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void ShowBoxes(int count) {
    for (int i = 1; i <= count; ++i) {
        Exception error("Test box " + std::to_string(i) + " of " + std::to_string(count));
        Application->ShowException(&error);
    }
}

}  // namespace

int main() {
    // Lives until the program has ended: the registry points into it.
    std::vector<uint8_t> form;
    TResourceEntry formEntry{};
    if (const char* picture = std::getenv("SAVER_TEST_PICTURE")) {
        TResourceData data = FindResourceData("RCDATA", "TFORM1");
        form.assign(data.Data, data.Data + data.Size);
        const size_t count = testsupport::PictureCountOffsets(form).at(0);
        if (std::strcmp(picture, "broken") != 0) {
            std::fprintf(stderr, "SAVER_TEST_PICTURE: only \"broken\", not %s\n", picture);
            return 2;
        }
        testsupport::SetPictureCount(form, count, 0x7FFFFFFF);
        formEntry = {"RCDATA", "TFORM1", 0, form.data(), form.size()};
        RegisterResources(&formEntry, 1);
    }

    const int boxes = EnvNumber("SAVER_TEST_BOXES", 0);
    const int pause = EnvNumber("SAVER_TEST_PAUSE_MS", -1);
    if (boxes > 0 || pause >= 0) {
        // Called by the worker each time it pauses, so first after its first step: the
        // window is up and the loop runs.
        SystemHooks::PauseLength = [boxes, pause](unsigned asked) {
            static std::atomic<bool> handedOver{false};
            if (boxes > 0 && !handedOver.exchange(true))
                TThread::Queue([boxes] { ShowBoxes(boxes); });
            return pause >= 0 ? static_cast<unsigned>(pause) : asked;
        };
    }

    return RunOnDesktop();
}
