#pragma once
// The C library's heap, kept small. Each thread that allocates gets an arena
// of its own, and an arena keeps what its thread freed: the worker threads
// that read a large report each kept their tens of megabytes, and the
// process grew with every round of reports although nothing leaked.
#include <cstddef>

namespace tarvenix::platform {

// Bounds the heap to a few arenas for the whole process. Call first in
// main, before any thread starts. A MALLOC_ARENA_MAX set in the environment
// is left to decide.
void limit_heap_arenas();

// After a reply of `bytes` has been handed over and freed: when it was a
// large one, gives the heap's free pages back to the system.
void release_heap_after(std::size_t bytes);

// Gives the heap's free pages back to the system: after a large piece of
// work (a backup, a restore) whose buffers of the whole file are now freed.
void release_heap();

}  // namespace tarvenix::platform
