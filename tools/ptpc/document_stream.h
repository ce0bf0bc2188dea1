// The bytes of one document as the tool reads them, and the stream through
// which the library reads them in place: the tool holds a document once.
#pragma once

#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ptpc {

// Bytes in blocks that are filled as they arrive, so that a document of
// unknown size (standard input) is never moved to a larger buffer: the
// memory it takes is its size and at most one block's unused end.
class DocumentBytes {
 public:
  // The first block holds `expected` bytes (a file's size as the system
  // gave it) or, for 0, kBlockSize; later blocks hold kBlockSize.
  explicit DocumentBytes(std::uint64_t expected) : expected_(expected) {}

  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Where the next bytes go: the unused end of the last block, or a new
  // block when that is full. Throws std::bad_alloc.
  std::span<BYTE> Room();
  // The first `count` bytes of the room just given now hold data.
  void Fill(std::size_t count) {
    blocks_.back().used += count;
    size_ += count;
  }
  bool LastBlockFull() const { return blocks_.empty() || blocks_.back().used == blocks_.back().capacity; }
  std::uint64_t size() const { return size_; }

  // Copies up to `count` bytes from `offset` into `out`; the number copied.
  std::size_t CopyOut(std::uint64_t offset, BYTE* out, std::size_t count) const;

 private:
  struct Block {
    std::unique_ptr<BYTE[]> data;
    std::size_t capacity;
    std::size_t used;
    std::uint64_t start;  // of its first byte in the document
  };

  std::uint64_t expected_;
  std::uint64_t size_ = 0;
  std::vector<Block> blocks_;
};

// A read-only stream over the bytes, which it owns. Null when the stream
// cannot be made (out of memory). Its one reference is the caller's.
IStream* NewDocumentStream(DocumentBytes bytes) noexcept;

}  // namespace ptpc
