// Memory that is about to be written whole, backed by the system in one call instead of a
// page fault per page as it is first touched: on a virtual machine those faults cost more
// than the writing. Best effort: where the system has no such call (Linux before 5.14, other
// systems) the pages come as they are touched.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

inline void BackAtOnce(void* memory, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || !memory || size == 0)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = start & ~static_cast<uintptr_t>(pageSize - 1);
    madvise(reinterpret_cast<void*>(first), start + size - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)size;
#endif
}

}  // namespace platform
