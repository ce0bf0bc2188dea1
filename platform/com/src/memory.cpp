// The out-of-line part of the kept memory (see qo_memory.h).
#include <qo_allocation_failures.h>
#include <qo_failpoint.h>
#include <qo_memory.h>
#include <qo_thread_key.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>

namespace qo {
namespace {

constexpr std::size_t kBlockSizes =
    static_cast<std::size_t>(std::countr_zero(ArenaBlocks::kLargest / ArenaBlocks::kFirst)) + 1;
// At most one block of each smaller size, as a tree has, and this many of
// the largest: about four megabytes once the trees are gone, the blocks of a
// megabyte-sized document's tree.
constexpr unsigned kMostKeptLargest = 3;

// Each thread's own arena blocks: a call builds its tree and frees it on
// its thread, so taking and keeping them needs no lock. Trivially
// destructible, so that trees freed during the thread's or the process's
// end still find it.
struct Kept {
  Kept* next;
};
struct ArenaStore {
  Kept* blocks[kBlockSizes];
  unsigned counts[kBlockSizes];
};
__attribute__((tls_model("initial-exec"))) thread_local ArenaStore arenaStore{};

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

// Gives the calling thread's arena blocks back to the system.
void DrainArenaStore() {
  ArenaStore& store = arenaStore;
  for (std::size_t slot = 0; slot < kBlockSizes; ++slot) {
    while (Kept* block = store.blocks[slot]) {
      store.blocks[slot] = block->next;
      ::operator delete(block);
    }
    store.counts[slot] = 0;
  }
}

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
  DrainArenaStore();
}

void* ArenaBlocks::Take(std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kReuseFreedMemory || slot == kBlockSizes) return nullptr;
  ArenaStore& store = arenaStore;
  Kept* block = store.blocks[slot];
  if (block == nullptr) return nullptr;
  store.blocks[slot] = block->next;
  --store.counts[slot];
  return block;
}

// A thread keeps blocks only once it is enlisted, so that its end, or the
// module's unloading, gives them back.
bool ArenaBlocks::Keep(void* block, std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kReuseFreedMemory || slot == kBlockSizes || !ThreadBlocks::Enlist()) return false;
  ArenaStore& store = arenaStore;
  unsigned most = slot + 1 == kBlockSizes ? kMostKeptLargest : 1;
  if (store.counts[slot] >= most) return false;
  auto* kept = static_cast<Kept*>(block);
  kept->next = store.blocks[slot];
  store.blocks[slot] = kept;
  ++store.counts[slot];
  return true;
}

}  // namespace qo

unsigned long QoFailedAllocations() { return qo::failedAllocations.load(std::memory_order_relaxed); }

void QoStopMemoryReuse() { qo::reuseStopped.store(true, std::memory_order_relaxed); }
