// VariantInit's and SysStringLen's work for the stand-in's own code: the
// exported functions are reached through the procedure linkage table even
// from the library that defines them, and the DOM calls them for nearly
// every method.
#pragma once

#include <oleauto.h>

#include <cstdint>
#include <cstring>

namespace qo {

inline void ResetVariant(VARIANTARG* value) {
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->dblVal = 0;
}

// The length of a BSTR that is not null, from the byte count that stands in
// front of its text.
inline UINT BstrLength(BSTR text) {
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

}  // namespace qo
