#pragma once

namespace quorvi::platform {

// Gives memory the allocator holds freed back to the system, so that what a large piece of
// work no longer needs stops counting as the process's own. Does nothing where the C library
// offers no way to.
void returnFreedMemory();

// From now on, what any thread frees goes back to the system as a trim can give it: the
// allocator keeps its thresholds where they are instead of raising them as large blocks come
// and go, so that the free top of a worker thread's arena (which no trim reaches) stays small
// and blocks of many megabytes are mapped for themselves. For a process whose threads take
// and free large buffers once (a load, an encoding). Does nothing where the C library offers
// no such setting.
void keepFreedMemoryReturnable();

} // namespace quorvi::platform
