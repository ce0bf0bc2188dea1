// Every allocation that fails in the process, wherever it fails: the
// library may absorb a failure and answer with less than the document
// holds, so the tool trusts no answer made while memory ran out.
#pragma once

namespace ptpc {

// Installs the new handler that counts failed allocations for its
// lifetime, and puts back the one before it.
class MemoryWatch {
 public:
  MemoryWatch() noexcept;
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;
  ~MemoryWatch();

 private:
  void (*previous_)();
};

// Failed allocations counted so far: operator new's, and on the stand-in
// the platform's own at the C allocator.
unsigned long FailedAllocations() noexcept;

// Raises std::bad_alloc when an allocation failed since `before` was taken.
void RaiseIfMemoryRanOut(unsigned long before);

}  // namespace ptpc
