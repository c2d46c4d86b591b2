/*
 * Default hooks: threads come from pthread_create, and the two empty functions leave pauses
 * unchanged and waits unreported.
 */
#include "SystemHooks.h"

namespace SystemHooks {
int (*CreateThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = pthread_create;
std::function<unsigned(unsigned)> PauseLength;
std::function<void(TThreadWait)> ThreadWaits;

void ReportWait(TThreadWait place) {
    if (ThreadWaits)
        ThreadWaits(place);
}
}  // namespace SystemHooks
