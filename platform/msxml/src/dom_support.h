// Pieces shared by every DOM object: error information, failpoints, BSTR
// results and the IDispatch methods that the objects do not offer.
#pragma once

#include <atomic>
#include <new>
#include <string_view>

#include <msxml6.h>
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_oleaut_inline.h>

namespace qo::dom {

// Which interface's failure the object last described in the thread's error
// information; ISupportErrorInfo answers S_OK for that interface only.
class ErrorSupport {
 public:
  void Described(const IID* iid) { iid_.store(iid, std::memory_order_relaxed); }
  HRESULT Supports(REFIID riid) const {
    const IID* iid = iid_.load(std::memory_order_relaxed);
    return iid != nullptr && IsEqualIID(*iid, riid) ? S_OK : S_FALSE;
  }

 private:
  std::atomic<const IID*> iid_{nullptr};
};

// Marks a method that has no failpoint.
inline constexpr QoFailOp kNoFailPoint = QoFailOp::Count;

// One call of a DOM method: where its error is described, the interface
// that declares it and its failpoint.
struct Call {
  ErrorSupport& errors;
  const IID& iid;
  QoFailOp op = kNoFailPoint;
};

// An out value as a failed call leaves it, so that no way out leaves the
// caller something stale to free.
template <class T>
void Clear(T** out) {
  *out = nullptr;
}
inline void Clear(VARIANT* out) { qo::ResetVariant(out); }
inline void Clear(VARIANT_BOOL* out) { *out = VARIANT_FALSE; }
inline void Clear(LONG* out) { *out = 0; }
inline void Clear(DOMNodeType* out) { *out = NODE_INVALID; }

// The start of a method without an out value: S_OK, or the failure that the
// call's failpoint makes, whose description the failpoint runtime posted.
inline HRESULT Enter(const Call& call) {
  if (call.op == kNoFailPoint) return S_OK;
  QoFailResult result = QoFailPoint(call.op);
  if (__builtin_expect(result.hr == S_OK, 1)) return S_OK;
  call.errors.Described(result.errorInfo ? &call.iid : nullptr);
  return result.hr;
}

// The start of every method with an out value, in one order: the value
// cleared, the failpoint, then the pointer checked. S_OK lets the method go
// on; anything else is its result.
template <class Out>
HRESULT Enter(const Call& call, Out* out) {
  if (out != nullptr) Clear(out);
  if (HRESULT hr = Enter(call); hr != S_OK) return hr;
  return out == nullptr ? E_INVALIDARG : S_OK;
}

// Makes `description` the thread's error information for a failed call of
// `iid` and returns `hr`.
HRESULT PostError(ErrorSupport& errors, const IID& iid, HRESULT hr,
                  std::u16string_view description);

// *out is written in every case; E_OUTOFMEMORY when the BSTR cannot be made.
inline HRESULT MakeBstr(std::u16string_view text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
// The same as a VT_BSTR value; VT_EMPTY, as VariantInit leaves it, when the
// BSTR cannot be made.
inline HRESULT MakeBstrVariant(std::u16string_view text, VARIANT* out) {
  Clear(out);
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (value == nullptr) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = value;
  return S_OK;
}

// A new object made from `source` in *out; null and E_OUTOFMEMORY when it
// cannot be made.
template <class Object, class Interface, class Source>
HRESULT NewObject(const Source& source, Interface** out) {
  *out = nullptr;
  try {
    *out = new Object(source);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

inline std::u16string_view ViewOf(BSTR text) {
  if (text == nullptr) return {};
  return {text, qo::BstrLength(text)};
}

template <class Interface>
class DispatchStubs : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, void*, void*, void*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
};

}  // namespace qo::dom
