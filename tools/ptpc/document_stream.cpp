#include "document_stream.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "com_object.h"

namespace ptpc {

std::span<BYTE> DocumentBytes::Room() {
  if (LastBlockFull()) {
    std::size_t capacity = blocks_.empty() && expected_ != 0 ? static_cast<std::size_t>(expected_) : kBlockSize;
    blocks_.reserve(blocks_.size() + 1);  // so that a failure leaves no block without its data
    blocks_.push_back({std::make_unique_for_overwrite<BYTE[]>(capacity), capacity, 0, size_});
  }
  Block& last = blocks_.back();
  return {last.data.get() + last.used, last.capacity - last.used};
}

std::size_t DocumentBytes::CopyOut(std::uint64_t offset, BYTE* out, std::size_t count) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                [](std::uint64_t at, const Block& block) { return at < block.start; });
  std::size_t copied = 0;
  for (auto block = after == blocks_.begin() ? after : after - 1; block != blocks_.end() && copied < count; ++block) {
    std::uint64_t from = offset + copied - block->start;
    if (from >= block->used) break;
    std::size_t n = std::min<std::uint64_t>(count - copied, block->used - from);
    std::memcpy(out + copied, block->data.get() + from, n);
    copied += n;
  }
  return copied;
}

namespace {

class DocumentStream final : public ComObject<IStream> {
 public:
  explicit DocumentStream(DocumentBytes bytes) : bytes_(std::move(bytes)) {}

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::size_t n = bytes_.CopyOut(position_, static_cast<BYTE*>(buffer), size);
    position_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

  // The document is only read.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~DocumentStream() override = default;
  bool Offers(REFIID riid) const override {
    return IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream);
  }

  DocumentBytes bytes_;
  std::uint64_t position_ = 0;
};

HRESULT DocumentStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  std::uint64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = position_; break;
    case STREAM_SEEK_END: base = bytes_.size(); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  // The document is far smaller than 2^63 bytes, so the sum cannot wrap.
  if (move.QuadPart < 0 && static_cast<std::uint64_t>(-(move.QuadPart + 1)) >= base) return STG_E_INVALIDFUNCTION;
  position_ = base + static_cast<std::uint64_t>(move.QuadPart);
  if (newPosition != nullptr) newPosition->QuadPart = position_;
  return S_OK;
}

HRESULT DocumentStream::Stat(STATSTG* stat, DWORD) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};  // no name: the tool names its files itself
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = bytes_.size();
  stat->grfMode = STGM_READ;
  return S_OK;
}

}  // namespace

IStream* NewDocumentStream(DocumentBytes bytes) noexcept {
  return new (std::nothrow) DocumentStream(std::move(bytes));
}

}  // namespace ptpc
