// Forwarding objects over the system's DOM objects and streams, one class per
// interface that the library uses: each passes every call on to the object
// it wraps, except that the calls the stand-in's failpoints cover evaluate
// their failpoint first, and that the DOM objects a call hands out come
// wrapped in turn. The library sees the system's DOM in every other respect.
#pragma once

#include <windows.h>
#include <msxml6.h>

namespace qo_test_wrap {

// *object is a new DOMDocument60 created for `iid`: it is replaced by a
// wrapper asked for `iid` (through the wrapper's QueryInterface, failpoint
// included), and its own reference released.
HRESULT WrapNewDocument(REFIID iid, void** object);

// A wrapper that takes over the reference to `stream`; null for null.
IStream* WrapStream(IStream* stream);

}  // namespace qo_test_wrap
