#include "WakeUp.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "Platform.h"
#include "SystemText.h"

namespace platform {

uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

WakeUp::WakeUp() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0)
        throw Error("cannot make the program's wake-up (eventfd): " + SystemReason(errno));
}

WakeUp::~WakeUp() {
    close(fd_);
}

void WakeUp::Wake() {
    // One pending wake-up is enough; the flag is cleared as it is taken.
    if (pending_.exchange(true))
        return;
    const uint64_t one = 1;
    ssize_t ignored = write(fd_, &one, sizeof one);
    (void)ignored;
}

bool WakeUp::Sleep(int connectionFd, int timeoutMs) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {connectionFd, POLLIN, 0}};
    // A quit signal bumps the counter; any other cuts the sleep short (EINTR).
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
        return false;
    // The flags say what the counter was bumped for; a count left from a wake-up that was
    // taken already would keep the next poll from sleeping.
    if (fds[0].revents & POLLIN) {
        uint64_t counter;
        ssize_t ignored = read(fd_, &counter, sizeof counter);
        (void)ignored;
    }
    return true;
}

}  // namespace platform
