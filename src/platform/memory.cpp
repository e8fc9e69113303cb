#include "platform/memory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvenix::platform {

namespace {
// Two arenas: the window's thread and the workers do not wait on one lock.
constexpr int kArenas = 2;
// A reply this large is a whole report or table; trimming after it costs a
// few milliseconds, after a bill's reply it would cost more than it gives.
constexpr std::size_t kLargeReplyBytes = 4u * 1024u * 1024u;
}  // namespace

void limit_heap_arenas() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kArenas);
#endif
}

void release_heap_after(std::size_t bytes) {
  if (bytes >= kLargeReplyBytes) release_heap();
}

void release_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tarvenix::platform
