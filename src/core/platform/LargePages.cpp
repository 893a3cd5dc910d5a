#include "core/platform/LargePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvi::platform {

void* mapLargePages(size_t bytes)
{
#if defined(__linux__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
#else
    (void)bytes;
    return nullptr;
#endif
}

void unmapLargePages(void* memory, size_t bytes)
{
#if defined(__linux__)
    ::munmap(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

} // namespace quorvi::platform
