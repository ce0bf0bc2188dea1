// Freed memory that the stand-in keeps for reuse rather than giving it back
// to the system allocator, all of it in one place.
//
// Reading a document makes and frees an object or a string for nearly every
// call, and a tree's large blocks, once given back, come again as fresh pages
// that fault one by one. What is kept, and for how long:
//
// - Per thread, until the thread ends: freed blocks of COM objects
//   (ObjectBlocks) and of BSTRs (StringBlocks) of up to 256 bytes, at most
//   32 in each 32-byte size class. A block freed on another thread than the
//   one that allocated it joins the freeing thread's store.
// - Per thread, until the thread ends: the blocks of freed DOM trees'
//   arenas, at most one of each size from 8 KB to 512 KB and three of 1 MB
//   (ArenaBlocks). A call builds and frees its tree on its own thread, so
//   no lock is taken on the call path; a tree freed on another thread
//   gives its blocks to that thread's store.
// - Per loaded tree, until the tree is freed: the memory of the node, list
//   and map objects that it handed out and that were released, taken again
//   by the next one (Tree::TakeObject).
//
// kReuseFreedMemory turns all of it off at once: under the address
// sanitizer, whose use-after-free and leak reports a kept block would hide,
// or when QO_NO_MEMORY_REUSE is defined (the build's QOPTPC_NO_MEMORY_REUSE,
// for every source that sees this header). QoStopMemoryReuse (qo_failpoint.h)
// turns off the per-thread and per-process stores while the process runs,
// for a test that counts allocations where the system allocator makes them;
// its check is on the paths that start keeping, not on those that reuse.
//
// A thread's end is learnt through a POSIX key (ThreadBlocks), not a
// thread_local destructor, whose registration allocates and ends the
// process when it cannot.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QO_ADDRESS_SANITIZER 1
#endif
#endif

namespace qo {

#if defined(QO_ADDRESS_SANITIZER) || defined(QO_NO_MEMORY_REUSE)
inline constexpr bool kReuseFreedMemory = false;
#else
inline constexpr bool kReuseFreedMemory = true;
#endif

// Has the blocks that a thread keeps freed when it ends, and says whether
// blocks are kept at all.
struct ThreadBlocks {
  // Notes that the calling thread keeps blocks; false when they are not to
  // be kept.
  static bool Enlist();
  // The thread's end: every cache frees its blocks.
  static void Drain(void*);
};

// Freed blocks of up to kClasses * kGranule bytes, kept per thread for the
// next allocation of their size class. Pool::Release(block) frees a block
// for good; each Pool has blocks of its own.
template <class Pool, std::size_t kGranule, std::size_t kClasses, unsigned kMostKept>
class BlockCache {
 public:
  // What to allocate for `bytes`, so that the block can serve any later
  // request of its class.
  static std::size_t BlockSize(std::size_t bytes) {
    std::size_t sizeClass = ClassOf(bytes);
    return sizeClass < kClasses ? (sizeClass + 1) * kGranule : bytes;
  }

  // A kept block for `bytes`, or null.
  static void* Take(std::size_t bytes) {
    if constexpr (!kReuseFreedMemory) return nullptr;
    std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass >= kClasses) return nullptr;
    Kept* block = state_.first[sizeClass];
    if (block == nullptr) return nullptr;
    state_.first[sizeClass] = block->next;
    --state_.count[sizeClass];
    return block;
  }

  // Keeps a block that was allocated for `bytes`, or frees it with
  // Pool::Release. The thread's first block goes out of line (GiveFirst):
  // inline, it makes every block given dearer, by 1.5% of the own
  // instructions of a call on a 1 MB document (scripts/measure-instructions).
  static void Give(void* block, std::size_t bytes) {
    if constexpr (!kReuseFreedMemory) return Pool::Release(block);
    std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass >= kClasses || state_.count[sizeClass] >= kMostKept) return Pool::Release(block);
    if (__builtin_expect(state_.phase != Phase::kKeeping, 0)) return GiveFirst(block, sizeClass);
    Push(block, sizeClass);
  }

 private:
  struct Kept {
    Kept* next;
  };
  enum class Phase : unsigned char { kIdle, kKeeping, kEnded };
  struct State {
    Kept* first[kClasses];
    unsigned count[kClasses];
    Phase phase;
  };
  // Frees the thread's blocks, when the thread ends; later blocks are not
  // kept.
  static void Drain() {
    state_.phase = Phase::kEnded;
    for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
      while (Kept* block = state_.first[sizeClass]) {
        state_.first[sizeClass] = block->next;
        Pool::Release(block);
      }
      state_.count[sizeClass] = 0;
    }
  }
  friend struct ThreadBlocks;

  static std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGranule; }

  static void Push(void* block, std::size_t sizeClass) {
    auto* kept = static_cast<Kept*>(block);
    kept->next = state_.first[sizeClass];
    state_.first[sizeClass] = kept;
    ++state_.count[sizeClass];
  }

  // Give's first block of the thread, or one given while the thread ends.
  __attribute__((noinline)) static void GiveFirst(void* block, std::size_t sizeClass) {
    if (!Start()) return Pool::Release(block);
    Push(block, sizeClass);
  }

  // The thread's first kept block; false once the thread is ending, or
  // when its end could not be told to free the blocks.
  __attribute__((noinline)) static bool Start() {
    if (state_.phase == Phase::kEnded || !ThreadBlocks::Enlist()) return false;
    state_.phase = Phase::kKeeping;
    return true;
  }

  // Constant-initialised and in the initial-exec model, so that reaching it
  // costs no call into the dynamic loader's thread-local lookup.
  __attribute__((tls_model("initial-exec"))) static inline thread_local State state_{};
};

// The memory of COM objects.
struct ObjectPool {
  static void Release(void* block) { ::operator delete(block); }
};
using ObjectBlocks = BlockCache<ObjectPool, 32, 8, 32>;

// The memory of BSTRs, which the platform allocates with malloc.
struct StringPool {
  static void Release(void* block);
};
using StringBlocks = BlockCache<StringPool, 32, 8, 32>;

// Arena blocks of freed trees, by size; blocks of other sizes than the
// arena's growing ones are neither kept nor given.
struct ArenaBlocks {
  static constexpr std::size_t kFirst = 8 * 1024;
  static constexpr std::size_t kLargest = 1024 * 1024;
  // A kept block of exactly `bytes`, or null.
  static void* Take(std::size_t bytes);
  // Keeps a block of `bytes` made with ::operator new; false when the caller
  // is to free it.
  static bool Keep(void* block, std::size_t bytes);
};

// Counts an allocation that the stand-in could not make, for
// QoFailedAllocations (qo_allocation_failures.h); on the failure path only.
void NoteFailedAllocation() noexcept;

}  // namespace qo
