#include "X11PutCompletions.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdint>

#include "EventWait.h"
#include "SignalledWait.h"
#include "X11Connection.h"

namespace platform::x11 {

namespace {

// How long drawing waits for the server to have read the last shared-memory puts. A live
// local server answers within a millisecond; a put that failed never answers.
constexpr int PatienceMs = 1000;

}  // namespace

PutCompletions::PutCompletions(Connection& connection, SignalledWait& loop)
    : connection_(connection), loop_(loop) {}

void PutCompletions::Sent(Drawable drawable) {
    for (InFlight& entry : inFlight_)
        if (entry.Target == drawable) {
            ++entry.Count;
            return;
        }
    inFlight_.push_back({drawable, 1});
}

bool PutCompletions::Note(const XEvent& event) {
    if (connection_.CompletionType() < 0 || event.type != connection_.CompletionType())
        return false;
    const auto& completion = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (InFlight& entry : inFlight_)
        if (entry.Target == completion.drawable)
            entry.Count = std::max(0, entry.Count - 1);
    return true;
}

void PutCompletions::Forget(Drawable drawable) {
    inFlight_.erase(std::remove_if(inFlight_.begin(), inFlight_.end(),
                                   [&](const InFlight& entry) { return entry.Target == drawable; }),
                    inFlight_.end());
}

bool PutCompletions::Pending() const {
    return std::any_of(inFlight_.begin(), inFlight_.end(),
                       [](const InFlight& entry) { return entry.Count > 0; });
}

void PutCompletions::Await() {
    Display* display = connection_.Raw();
    XEvent event;
    const Deadline giveUp(loop_.NowMs(), PatienceMs);
    while (Pending()) {
        if (XCheckTypedEvent(display, connection_.CompletionType(), &event)) {
            Note(event);
            continue;
        }
        if (loop_.QuitPending())
            return;
        const int left = giveUp.LeftMs(loop_.NowMs());
        if (left == 0) {
            // A put that failed (its window gone before we heard of it) sends no completion.
            for (InFlight& entry : inFlight_)
                entry.Count = 0;
            return;
        }
        if (!loop_.Sleep(connection_.Fd(), left))
            return;
    }
}

}  // namespace platform::x11
