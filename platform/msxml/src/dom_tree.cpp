/*
 * Supplies the slower paths of the arena and the walks over the node tree that it holds. Small
 * pieces come from a current block that cursor_ moves through; when it is full, AllocateSlow
 * chains another, and the destructor hands back the whole chain. Siblings are found through the
 * parent's array, so index must match a node's place there.
 */
#include "dom_tree.h"

#include <algorithm>

namespace qo::dom {
namespace {

constexpr std::size_t kFirstBlock = qo::ArenaBlocks::kFirst;
constexpr std::size_t kLargestBlock = qo::ArenaBlocks::kLargest;

}  // namespace

Arena::~Arena() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    if (!qo::ArenaBlocks::Keep(blocks_, blocks_->bytes)) ::operator delete(blocks_);
    blocks_ = next;
  }
}

Arena::Block* Arena::NewBlock(std::size_t bytes) {
  void* memory = qo::ArenaBlocks::Take(bytes);
  auto* block = static_cast<Block*>(memory != nullptr ? memory : ::operator new(bytes));
  block->next = blocks_;
  block->bytes = bytes;
  blocks_ = block;
  return block;
}

void* Arena::AllocateSlow(std::size_t bytes, std::size_t align) {
  std::size_t header = sizeof(Block) + alignof(std::max_align_t);
  // The size advances on each slow call, even one that then gets a block of its own.
  nextBlockSize_ = nextBlockSize_ == 0 ? kFirstBlock : std::min(nextBlockSize_ * 2, kLargestBlock);
  // A large piece gets a block of its own, so that the space left in the
  // current block stays in use.
  if (bytes + align > nextBlockSize_ / 4) {
    Block* block = NewBlock(header + bytes + align);
    // The cursor stays where it was, so a later Shrink of this piece gives nothing back.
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
  // Attributes have no parent and so report no siblings.
  if (parent == nullptr || index + 1 >= parent->ChildCount()) return nullptr;
  return parent->children[index + 1];
}

Tree::Tree() : document_{} { document_.type = NODE_DOCUMENT; }

Tree* Tree::Create() { return new (std::nothrow) Tree(); }

Node* Tree::Root() const {
  for (std::uint32_t i = 0; i < document_.ChildCount(); ++i) {
    if (document_.children[i]->type == NODE_ELEMENT) return document_.children[i];
  }
  return nullptr;
}

}  // namespace qo::dom
