#include "dom_tree.h"

#include <qo_com_object.h>

#include <algorithm>
#include <bit>
#include <mutex>

namespace qo::dom {
namespace {

constexpr std::size_t kFirstBlock = 8 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;
constexpr std::size_t kBlockSizes = std::countr_zero(kLargestBlock / kFirstBlock) + 1;
// The store holds at most one block of each smaller size, as a tree has, and
// this many of the largest: about four megabytes once the trees are gone,
// the blocks of a megabyte-sized document's tree.
constexpr unsigned kMostKeptLargest = 3;

// Freed blocks of the growing sizes, kept for the next trees. The system
// takes a large block back when it is freed and then gives fresh memory a
// page fault per page; without the store those faults cost a large document
// a sixth of its load. Shared by all threads, as a tree is often freed on
// another thread than the one that built it. Everything here is trivially
// destructible, so that trees freed during the process's exit still find it.
struct Kept {
  Kept* next;
};
std::mutex storeMutex;
Kept* keptBlocks[kBlockSizes] = {};
unsigned keptCounts[kBlockSizes] = {};
bool storeClosed = false;

// The store's slot for a block of `bytes`, or kBlockSizes for an odd size.
std::size_t SlotOf(std::size_t bytes) {
  if (bytes < kFirstBlock || bytes > kLargestBlock || !std::has_single_bit(bytes)) {
    return kBlockSizes;
  }
  return static_cast<std::size_t>(std::countr_zero(bytes / kFirstBlock));
}

void* TakeKept(std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kKeepFreedBlocks || slot == kBlockSizes) return nullptr;
  std::lock_guard<std::mutex> lock(storeMutex);
  Kept* block = keptBlocks[slot];
  if (block == nullptr) return nullptr;
  keptBlocks[slot] = block->next;
  --keptCounts[slot];
  return block;
}

bool Keep(void* block, std::size_t bytes) {
  std::size_t slot = SlotOf(bytes);
  if (!kKeepFreedBlocks || slot == kBlockSizes) return false;
  std::lock_guard<std::mutex> lock(storeMutex);
  unsigned most = slot + 1 == kBlockSizes ? kMostKeptLargest : 1;
  if (storeClosed || keptCounts[slot] >= most) return false;
  auto* kept = static_cast<Kept*>(block);
  kept->next = keptBlocks[slot];
  keptBlocks[slot] = kept;
  ++keptCounts[slot];
  return true;
}

// Frees the kept blocks when the library is unloaded or the process ends.
struct StoreDrain {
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

Arena::~Arena() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    if (!Keep(blocks_, blocks_->bytes)) ::operator delete(blocks_);
    blocks_ = next;
  }
}

Arena::Block* Arena::NewBlock(std::size_t bytes) {
  void* memory = TakeKept(bytes);
  auto* block = static_cast<Block*>(memory != nullptr ? memory : ::operator new(bytes));
  block->next = blocks_;
  block->bytes = bytes;
  blocks_ = block;
  return block;
}

void* Arena::AllocateSlow(std::size_t bytes, std::size_t align) {
  std::size_t header = sizeof(Block) + alignof(std::max_align_t);
  nextBlockSize_ = nextBlockSize_ == 0 ? kFirstBlock : std::min(nextBlockSize_ * 2, kLargestBlock);
  // A large piece gets a block of its own, so that the space left in the
  // current block stays in use.
  if (bytes + align > nextBlockSize_ / 4) {
    Block* block = NewBlock(header + bytes + align);
    return AlignUp(reinterpret_cast<char*>(block + 1), align);
  }
  Block* block = NewBlock(nextBlockSize_);
  blockStart_ = reinterpret_cast<char*>(block + 1);
  cursor_ = blockStart_;
  end_ = reinterpret_cast<char*>(block) + nextBlockSize_;
  char* start = AlignUp(cursor_, align);
  cursor_ = start + bytes;
  return start;
}

void Arena::Shrink(void* last, std::size_t usedBytes) {
  char* start = static_cast<char*>(last);
  // Only the current block's last piece can give space back.
  if (start >= blockStart_ && start <= cursor_ && usedBytes <= static_cast<std::size_t>(cursor_ - start)) {
    cursor_ = start + usedBytes;
  }
}

Node* Node::PreviousSibling() const {
  if (parent == nullptr || index == 0) return nullptr;
  return parent->children[index - 1];
}

Node* Node::NextSibling() const {
  if (parent == nullptr || index + 1 >= parent->count) return nullptr;
  return parent->children[index + 1];
}

Tree::Tree() : document_{} { document_.type = NODE_DOCUMENT; }

Tree* Tree::Create() { return new (std::nothrow) Tree(); }

Node* Tree::Root() const {
  for (std::uint32_t i = 0; i < document_.count; ++i) {
    if (document_.children[i]->type == NODE_ELEMENT) return document_.children[i];
  }
  return nullptr;
}

}  // namespace qo::dom
