// A stream whose bytes are all in memory lends them to a reader in place,
// so that the reader need not copy them out through Read. Known only inside
// the platform: a reader asks for it through QueryInterface, and any other
// stream answers E_NOINTERFACE.
#pragma once

#include <objidl.h>

namespace qo {

// Takes the bytes lent; answers how many of them it has read.
class InPlaceReader {
 public:
  virtual ULONGLONG Read(const BYTE* data, ULONGLONG size) = 0;

 protected:
  ~InPlaceReader() = default;
};

struct BytesInPlace : public IUnknown {
  // Hands `reader` the bytes from the stream's position to its end, with
  // the stream held against its other users; the position then moves on as
  // far as Reads of what the reader answers would move it. An exception
  // from the reader passes through, the position unchanged.
  virtual HRESULT STDMETHODCALLTYPE ReadInPlace(InPlaceReader& reader) = 0;
};

extern const IID IID_QoBytesInPlace;

}  // namespace qo
