// The host's memory stream over a Python buffer, which the library reads in
// place: the bytes stay the caller's, held (and so not resized) for as long
// as the caller keeps its Py_buffer.
#pragma once

#include <algorithm>
#include <cstring>

#include "host_stream.h"

namespace qo_python {

class BufferStream final : public qo_host::ReadOnlyStream {
 public:
  static IStream* Over(const void* bytes, std::uint64_t size) {
    return new BufferStream(static_cast<const BYTE*>(bytes), size);
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::uint64_t left = position() < this->size() ? this->size() - position() : 0;
    auto n = static_cast<ULONG>(std::min<std::uint64_t>(size, left));
    if (n != 0) std::memcpy(buffer, bytes_ + position(), n);
    Advance(n);
    if (read != nullptr) *read = n;
    return S_OK;
  }

 private:
  BufferStream(const BYTE* bytes, std::uint64_t size) : ReadOnlyStream(size), bytes_(bytes) {}
  ~BufferStream() override = default;

  const BYTE* bytes_;
};

}  // namespace qo_python
