#include "memory_watch.h"

#include <atomic>
#include <new>

namespace ptpc {
namespace {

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

unsigned long FailedAllocations() noexcept { return failures.load(std::memory_order_relaxed); }

void RaiseIfMemoryRanOut(unsigned long before) {
  if (FailedAllocations() != before) throw std::bad_alloc();
}

}  // namespace ptpc
