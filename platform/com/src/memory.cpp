// The process-wide part of the kept memory (see qo_memory.h).
#include <qo_allocation_failures.h>
#include <qo_failpoint.h>
#include <qo_memory.h>
#include <qo_thread_key.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>

namespace qo {
namespace {

constexpr std::size_t kBlockSizes =
    static_cast<std::size_t>(std::countr_zero(ArenaBlocks::kLargest / ArenaBlocks::kFirst)) + 1;
// At most one block of each smaller size, as a tree has, and this many of
// the largest: about four megabytes once the trees are gone, the blocks of a
// megabyte-sized document's tree.
constexpr unsigned kMostKeptLargest = 3;

// Everything here is trivially destructible, so that trees freed during the
// process's exit still find it.
struct Kept {
  Kept* next;
};
std::mutex storeMutex;
Kept* keptBlocks[kBlockSizes] = {};
unsigned keptCounts[kBlockSizes] = {};
bool storeClosed = false;

std::atomic<unsigned long> failedAllocations{0};

// Set once by a test that counts allocations where they are made.
std::atomic<bool> reuseStopped{false};

// Set on each thread that keeps blocks, so that its end frees them.
const ThreadKey keepingThreads(ThreadBlocks::Drain);
char keeping;

// The store's slot for a block of `bytes`, or kBlockSizes for an odd size.
std::size_t SlotOf(std::size_t bytes) {
  if (bytes < ArenaBlocks::kFirst || bytes > ArenaBlocks::kLargest || !std::has_single_bit(bytes)) {
    return kBlockSizes;
  }
  return static_cast<std::size_t>(std::countr_zero(bytes / ArenaBlocks::kFirst));
}

// Frees the kept blocks when the library is unloaded or the process ends.
struct StoreDrain {
  StoreDrain() = default;
  StoreDrain(const StoreDrain&) = delete;
  StoreDrain& operator=(const StoreDrain&) = delete;
  ~StoreDrain() {
    std::lock_guard<std::mutex> lock(storeMutex);
    storeClosed = true;
    for (std::size_t slot = 0; slot < kBlockSizes; ++slot) {
      while (Kept* block = keptBlocks[slot]) {
        keptBlocks[slot] = block->next;
        ::operator delete(block);
      }
      keptCounts[slot] = 0;
    }
  }
} storeDrain;

}  // namespace

void StringPool::Release(void* block) { std::free(block); }

void NoteFailedAllocation() noexcept { failedAllocations.fetch_add(1, std::memory_order_relaxed); }

bool ThreadBlocks::Enlist() {
  if (reuseStopped.load(std::memory_order_relaxed)) return false;
  return keepingThreads.Get() != nullptr || keepingThreads.Set(&keeping);
}

void ThreadBlocks::Drain(void*) {
  ObjectBlocks::Drain();
  StringBlocks::Drain();
}

void* ArenaBlocks::Take(std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kReuseFreedMemory || slot == kBlockSizes) return nullptr;
  std::lock_guard<std::mutex> lock(storeMutex);
  Kept* block = keptBlocks[slot];
  if (block == nullptr) return nullptr;
  keptBlocks[slot] = block->next;
  --keptCounts[slot];
  return block;
}

bool ArenaBlocks::Keep(void* block, std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kReuseFreedMemory || slot == kBlockSizes || reuseStopped.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> lock(storeMutex);
  unsigned most = slot + 1 == kBlockSizes ? kMostKeptLargest : 1;
  if (storeClosed || keptCounts[slot] >= most) return false;
  auto* kept = static_cast<Kept*>(block);
  kept->next = keptBlocks[slot];
  keptBlocks[slot] = kept;
  ++keptCounts[slot];
  return true;
}

}  // namespace qo

unsigned long QoFailedAllocations() { return qo::failedAllocations.load(std::memory_order_relaxed); }

void QoStopMemoryReuse() { qo::reuseStopped.store(true, std::memory_order_relaxed); }
