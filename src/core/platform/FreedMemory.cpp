#include "core/platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvi::platform {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void keepFreedMemoryReturnable()
{
#if defined(__GLIBC__)
    // Setting them turns the raising off (glibc raises both up to 32 and 64 MiB as mapped
    // blocks are freed, after which every thread's arena keeps that much free at its top).
    // Blocks from 4 MiB on are mapped for themselves and unmapped when freed; an arena keeps
    // at most glibc's own starting 128 KiB free at its top.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
}

} // namespace quorvi::platform
