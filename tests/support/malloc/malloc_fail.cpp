/*
 * Replaces the C allocation functions with wrappers that first ask whether this call must fail and
 * otherwise pass it to glibc, keeping a count of live blocks. The failure plan belongs to the
 * calling thread, while the live count is shared by all threads. Arm starts a plan from zero and
 * Disarm ends it and reports its failures.
 */
#include "malloc_fail.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Trivially destructible and constant-initialised: touching them allocates
// nothing, so they serve inside malloc itself.
struct Armed {
  bool armed;
  bool persistent;
  unsigned long nth;
  unsigned long calls;
  unsigned long fired;
};
// The initial-exec model reaches the variable without a lookup call that might itself allocate and
// re-enter malloc.
__attribute__((tls_model("initial-exec"))) thread_local Armed state{};
std::atomic<long> live{0};

// Calls are numbered from 1. With nth 3, calls 1 and 2 succeed and call 3 fails; call 4 fails only
// if persistent.
bool Fails() {
  if (!state.armed) return false;
  unsigned long call = ++state.calls;
  if (call != state.nth && !(state.persistent && call > state.nth)) return false;
  ++state.fired;
  return true;
}

void* Counted(void* block) {
  if (block != nullptr) live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Counted(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  // A refused realloc leaves the old block valid and still counted.
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // A bad alignment is refused before memalign, so it does not use up a numbered call.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void free(void* block) {
  if (block == nullptr) return;
  live.fetch_sub(1, std::memory_order_relaxed);
  __libc_free(block);
}

}  // extern "C"

namespace qo_malloc {

void Arm(unsigned long nth, bool persistent) { state = {true, persistent, nth, 0, 0}; }

unsigned long Disarm() {
  state.armed = false;
  return state.fired;
}

long Live() { return live.load(std::memory_order_relaxed); }

}  // namespace qo_malloc
