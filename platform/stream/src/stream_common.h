// What the memory and the file stream share.
#pragma once

#include <objidl.h>

#include <string_view>

namespace qo {

// `base` moved by `move`; false when the result would be negative or beyond
// the largest position.
bool SeekTarget(ULONGLONG base, LONGLONG move, ULONGLONG& target);

// IStream::CopyTo through the two streams' Read and Write, so that no lock
// is held while the target runs.
HRESULT CopyStream(IStream* source, IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written);

// Fills `stat` for a stream of `size` bytes, with a copy of `name` made by
// CoTaskMemAlloc unless the flags ask for no name.
HRESULT FillStreamStat(STATSTG* stat, DWORD flags, ULONGLONG size, DWORD mode,
                       std::u16string_view name);

// The IStream methods that both streams answer alike. Writes go straight to
// the bytes or the file, so there is nothing to commit or undo, and neither
// stream locks regions.
class StreamCommon : public IStream {
 public:
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    return CopyStream(this, target, size, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD /*flags*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
};

}  // namespace qo
