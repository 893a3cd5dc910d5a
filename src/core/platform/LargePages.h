#pragma once

#include <cstddef>

namespace quorvi::platform {

// Memory of `bytes` mapped directly from the system and asked for huge pages, so that first
// writes fault in a few large pages instead of thousands of small ones; pages become resident
// as they are first written. Null where the system offers no such mapping (or the mapping
// failed): the caller then takes ordinary memory. Given back with unmapLargePages().
void* mapLargePages(size_t bytes);
void unmapLargePages(void* memory, size_t bytes);

} // namespace quorvi::platform
