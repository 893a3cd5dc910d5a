#pragma once

namespace quorvi::platform {

// Gives memory the allocator holds freed back to the system, so that what a large piece of
// work no longer needs stops counting as the process's own. Does nothing where the C library
// offers no way to.
void returnFreedMemory();

} // namespace quorvi::platform
