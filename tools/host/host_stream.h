// A host's stream that is only read, over a document of a known size:
// every IStream method but Read, which each stream hands its bytes out by.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstdint>

#include "host_com_object.h"

namespace qo_host {

// Serves a document of fixed size as a COM stream that can be read and moved in but not changed. A
// derived class gives the size at construction and supplies Read, which takes its place from
// position() and reports what it handed out through Advance; Seek moves that same position. Seek
// does not stop at the end, so position() can exceed size() and Read must compare the two before
// subtracting.
class ReadOnlyStream : public ComObject<IStream> {
 public:
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* newPosition) override {
    std::uint64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = position_;
        break;
      case STREAM_SEEK_END:
        base = size_;
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // A document is far smaller than 2^63 bytes, so the sum cannot wrap.
    if (move.QuadPart < 0 && static_cast<std::uint64_t>(-(move.QuadPart + 1)) >= base) {
      // Adding 1 before negating keeps the smallest 64-bit number from overflowing. From base 5, a
      // move of -5 gives 4, which is below 5, and reaches 0; -6 gives 5 and is refused. The
      // position stays as it was.
      return STG_E_INVALIDFUNCTION;
    }
    // A negative move wraps when cast, and the unsigned sum wraps back: 5 and -3 give 2.
    position_ = base + static_cast<std::uint64_t>(move.QuadPart);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};  // no name: a host names its documents itself
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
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
    // The caller's pointer is cleared so that it holds no stale value after the failure.
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

 protected:
  explicit ReadOnlyStream(std::uint64_t size) : size_(size) {}
  ~ReadOnlyStream() override = default;

  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return size_; }
  // The count is not checked against size_; it must be the bytes really handed out.
  void Advance(std::uint64_t count) { position_ += count; }

 private:
  bool Offers(REFIID riid) const override {
    // IStream derives from ISequentialStream, so the one pointer serves for both.
    return IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream);
  }

  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace qo_host
