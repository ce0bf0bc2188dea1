// Replaces the process's global operator new so that tests can make the nth
// allocation of a thread throw std::bad_alloc.
#include <qo_alloc_fail.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Serves the global new and delete operators from malloc, posix_memalign and free, and can make
// chosen allocations fail. Every operator new reaches Allocate, which asks ShouldFail first; the
// throwing forms turn its null into std::bad_alloc, while the nothrow forms return it. The state
// is per thread, so arming affects only the allocations of the thread that armed it.
struct AllocFailState {
  bool armed = false;
  bool persistent = false;
  unsigned long nth = 0;
  unsigned long calls = 0;
  unsigned long fired = 0;
};
thread_local AllocFailState state;

bool ShouldFail() {
  if (!state.armed) return false;
  // Counting starts at 1 after arming. With nth 3, calls 1 and 2 pass and call 3 fails; call 4
  // passes again unless persistent is set, when it and later calls fail too.
  unsigned long call = ++state.calls;
  if (call == state.nth || (state.persistent && call > state.nth)) {
    ++state.fired;
    return true;
  }
  return false;
}

// A failure calls the new handler once, as operator new does when it finds
// no memory; a handler that returns gets the failure all the same (the
// memory it would have freed is not there to take).
void CallNewHandler() {
  if (std::new_handler handler = std::get_new_handler()) handler();
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (ShouldFail()) {
    CallNewHandler();
    return nullptr;
  }
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// A handler may throw std::bad_alloc, which a nothrow allocation answers
// with null.
void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void QoAllocFailArm(unsigned long nth, bool persistent) {
  // Replacing the whole state also zeroes both counters, so each arming counts afresh.
  state = AllocFailState{true, persistent, nth, 0, 0};
}
// The counters are kept, so calls and fired can still be read after disarming.
void QoAllocFailDisarm() { state.armed = false; }
unsigned long QoAllocFailCalls() { return state.calls; }
unsigned long QoAllocFailFired() { return state.fired; }

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
