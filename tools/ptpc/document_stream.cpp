/*
 * Keeps a document as a growing list of blocks and serves it through a read-only stream. A reader
 * asks for room, fills it and repeats; the finished bytes are then moved into the stream, whose
 * reads gather from the blocks at the current position.
 */
#include "document_stream.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "host_stream.h"

namespace ptpc {

std::span<BYTE> DocumentBytes::Room() {
  if (LastBlockFull()) {
    std::size_t capacity =
        blocks_.empty() && expected_ != 0 ? static_cast<std::size_t>(expected_) : kBlockSize;
    blocks_.reserve(blocks_.size() + 1);  // so that a failure leaves no block without its data
    blocks_.push_back({std::make_unique_for_overwrite<BYTE[]>(capacity), capacity, 0, size_});
  }
  Block& last = blocks_.back();
  return {last.data.get() + last.used, last.capacity - last.used};
}

std::size_t DocumentBytes::CopyOut(std::uint64_t offset, BYTE* out, std::size_t count) const {
  // Finds the first block that starts after the offset, so the one before it holds the offset:
  // with starts 0 and 1048576, offset 1048580 steps back to the second block, at byte 4.
  auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                       [](std::uint64_t at, const Block& block) { return at < block.start; });
  std::size_t copied = 0;
  for (auto block = after == blocks_.begin() ? after : after - 1;
       block != blocks_.end() && copied < count; ++block) {
    std::uint64_t from = offset + copied - block->start;
    // An offset at or past the end of the data stops here, with what was copied so far.
    if (from >= block->used) break;
    std::size_t n = std::min<std::uint64_t>(count - copied, block->used - from);
    std::memcpy(out + copied, block->data.get() + from, n);
    copied += n;
  }
  return copied;
}

namespace {

class DocumentStream final : public qo_host::ReadOnlyStream {
 public:
  explicit DocumentStream(DocumentBytes bytes)
      : ReadOnlyStream(bytes.size()), bytes_(std::move(bytes)) {}

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // Set before the pointer check, so that a refused call also leaves a defined count.
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::size_t n = bytes_.CopyOut(position(), static_cast<BYTE*>(buffer), size);
    Advance(n);
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }

 private:
  ~DocumentStream() override = default;

  DocumentBytes bytes_;
};

}  // namespace

IStream* NewDocumentStream(DocumentBytes bytes) noexcept {
  return new (std::nothrow) DocumentStream(std::move(bytes));
}

}  // namespace ptpc
