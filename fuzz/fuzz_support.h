// Shared by the fuzz targets: COM for the fuzzing thread, a stream over the
// input, and the checks that every input must pass whatever it holds.
#pragma once

#include <QoPTPCParser.h>
#include <qo_failpoint.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qo_fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// COM stays initialised for the life of the process: inputs run one after
// another on the same thread.
inline void EnsureCom() {
  static const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) Fail("CoInitializeEx");
}

inline IStreamPtr StreamOf(const std::uint8_t* data, std::size_t size) {
  IStreamPtr stream(SHCreateMemStream(data, static_cast<UINT>(size)), false);
  if (!stream) Fail("SHCreateMemStream");
  return stream;
}

// Touches every string of the record, so that a dangling or overrun one is
// read under the sanitizers.
inline std::size_t Touch(const CString& text) {
  std::size_t sum = static_cast<std::size_t>(text.GetLength());
  for (int i = 0; i < text.GetLength(); ++i) sum += text[i];
  return sum;
}

inline std::size_t Touch(const SchemaValue& value) {
  return Touch(value.text) + static_cast<std::size_t>(value.integer) +
         static_cast<std::size_t>(value.type);
}

inline std::size_t Touch(const SchemaProperty& property) {
  std::size_t sum = Touch(property.name) + Touch(property.value);
  for (const auto& nested : property.properties) sum += Touch(nested);
  return sum;
}

inline std::size_t Touch(const SchemaOption& option) {
  std::size_t sum = Touch(option.name) + static_cast<std::size_t>(option.constraint);
  for (const auto& scored : option.scoredProperties)
    sum += Touch(scored.name) + Touch(scored.value);
  for (const auto& property : option.properties) sum += Touch(property);
  return sum;
}

template <class FeatureLike>
std::size_t TouchFeature(const FeatureLike& feature) {
  std::size_t sum = Touch(feature.name);
  for (const auto& property : feature.properties) sum += Touch(property);
  for (const auto& option : feature.options) sum += Touch(option);
  return sum;
}

inline std::size_t Touch(const PrintTicketData& ticket) {
  std::size_t sum = Touch(ticket.devmodeSnapshot) + Touch(ticket.mediaSizeName);
  for (const auto& init : ticket.parameterInits) sum += Touch(init.name) + Touch(init.value);
  for (const auto& feature : ticket.features) sum += TouchFeature(feature);
  for (const auto& property : ticket.properties) sum += Touch(property);
  return sum;
}

inline std::size_t Touch(const PrintCapabilitiesData& caps) {
  std::size_t sum = Touch(caps.customLibraryName);
  for (const auto& def : caps.parameterDefs) sum += TouchFeature(def) + Touch(def.value);
  for (const auto& feature : caps.features) sum += TouchFeature(feature);
  for (const auto& property : caps.properties) sum += Touch(property);
  for (const auto& size : caps.mediaSizes) sum += Touch(size.name) + Touch(size.displayName);
  return sum;
}

// The live counts and the stream's references from before one input's
// reads; Check() aborts when the reads left anything behind.
class Baseline {
 public:
  explicit Baseline(IStream* stream)
      : stream_(stream), objects_(QoLiveObjects()), bstrs_(QoLiveBstrs()), refs_(Refs()) {}
  void Check() const {
    SetErrorInfo(0, nullptr);  // the thread's error information is not a leak
    if (Refs() != refs_) Fail("the stream's reference count changed");
    if (QoLiveObjects() != objects_) Fail("a COM object was left alive");
    if (QoLiveBstrs() != bstrs_) Fail("a BSTR was left allocated");
  }

 private:
  ULONG Refs() const {
    stream_->AddRef();
    return stream_->Release();
  }
  IStream* stream_;
  long objects_;
  long bstrs_;
  ULONG refs_;
};

}  // namespace qo_fuzz
