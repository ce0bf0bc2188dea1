// A host's stream over borrowed bytes whose Reads hand out at most the next
// size of a cycling pattern: an empty pattern gives whatever is asked for, a
// pattern of {1} one byte a Read. It lives on the caller's stack: its count
// of references only tells whether someone kept one.
#pragma once

#include <objidl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qo_fuzz {

// Serves a fixed range of bytes as a read-only COM stream, so that one document can be parsed
// under many ways of splitting it into Reads. Read and Seek share the position, while Read alone
// advances through the size pattern, which Seek does not rewind. Write and SetSize are refused,
// and Commit and Revert succeed because nothing is ever pending. The caller must keep both the
// bytes and this object alive until the last user is done.
class PatternStream final : public IStream {
 public:
  PatternStream(const std::uint8_t* data, std::size_t size, std::vector<ULONG> pattern)
      : data_(data), size_(size), pattern_(std::move(pattern)) {}
  PatternStream(const PatternStream&) = delete;
  PatternStream& operator=(const PatternStream&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISequentialStream) &&
        !IsEqualIID(riid, IID_IStream)) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  // The count is not atomic and nothing is destroyed when it reaches zero, so the stream suits one
  // thread at a time.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    // A position past the end gives 0 here, where the bare unsigned subtraction would wrap to a
    // huge length.
    std::size_t n = std::min<std::size_t>(size, position_ < size_ ? size_ - position_ : 0);
    // Each Read that gets here uses up one pattern entry, even at the end of the data. With 10
    // bytes, the pattern {3, 5} and requests of 8, the Reads give 3, 5, 2 and then 0. A zero entry
    // would look like the end too early.
    if (!pattern_.empty()) n = std::min<std::size_t>(n, pattern_[next_++ % pattern_.size()]);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                    : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position_)
                    : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(size_)
                                                : -1;
    // An unknown origin arrives as -1. From position 4 a move of -4 reaches 0, while -5 is refused
    // and leaves the position as it was; a target past the end is accepted.
    if (base < 0 || move.QuadPart < -base) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(base + move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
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
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

  // Back at 1, its starting value, once every AddRef has been matched by a Release.
  ULONG refs() const { return refs_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::vector<ULONG> pattern_;
  std::size_t next_ = 0;
  std::size_t position_ = 0;
  ULONG refs_ = 1;
};

}  // namespace qo_fuzz
