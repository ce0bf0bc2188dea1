#include "memory_watch.h"

#include <atomic>
#include <new>

#ifndef _WIN32
#include <qo_allocation_failures.h>
#endif

namespace ptpc {
namespace {

#ifdef _WIN32
// The system's allocators tell no one of their failures: what the tool
// counts is operator new's.
unsigned long PlatformFailures() noexcept { return 0; }
#else
// The stand-in's BSTRs, task memory and libxml2's blocks come from the C
// allocator, where no new handler sees them fail.
unsigned long PlatformFailures() noexcept { return QoFailedAllocations(); }
#endif

std::atomic<unsigned long> failures{0};

// Called by operator new when it finds no memory; the allocation then fails
// as it would without a handler.
void CountFailure() {
  failures.fetch_add(1, std::memory_order_relaxed);
  throw std::bad_alloc();
}

}  // namespace

MemoryWatch::MemoryWatch() noexcept : previous_(std::set_new_handler(CountFailure)) {}

MemoryWatch::~MemoryWatch() { std::set_new_handler(previous_); }

unsigned long FailedAllocations() noexcept {
  return failures.load(std::memory_order_relaxed) + PlatformFailures();
}

void RaiseIfMemoryRanOut(unsigned long before) {
  if (FailedAllocations() != before) throw std::bad_alloc();
}

}  // namespace ptpc
