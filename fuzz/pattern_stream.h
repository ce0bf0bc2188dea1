// A host's stream over borrowed bytes whose Reads hand out at most the next
// size of a cycling pattern: an empty pattern gives whatever is asked for, a
// pattern of {1} one byte a Read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host_stream.h"

namespace qo_fuzz {

class PatternStream final : public qo_host::ReadOnlyStream {
 public:
  PatternStream(const std::uint8_t* data, std::size_t size, std::vector<ULONG> pattern)
      : ReadOnlyStream(size), data_(data), pattern_(std::move(pattern)) {}

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::uint64_t left = position() < this->size() ? this->size() - position() : 0;
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
    if (!pattern_.empty()) n = std::min<std::size_t>(n, pattern_[next_++ % pattern_.size()]);
    if (n != 0) std::memcpy(buffer, data_ + position(), n);
    Advance(n);
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }

 private:
  ~PatternStream() override = default;

  const std::uint8_t* data_;
  std::vector<ULONG> pattern_;
  std::size_t next_ = 0;
};

}  // namespace qo_fuzz
