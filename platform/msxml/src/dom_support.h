// Pieces shared by every DOM object: error information, failpoints, BSTR
// results and the IDispatch methods that the objects do not offer.
#pragma once

#include <atomic>
#include <new>
#include <string_view>

#include <oleauto.h>
#include <qo_failpoint.h>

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

// True when the failpoint of `op` makes this call fail with *hr; `iid` is
// the interface that declares the call.
inline bool FailPointFired(QoFailOp op, ErrorSupport& errors, const IID& iid, HRESULT* hr) {
  QoFailResult result = QoFailPoint(op);
  if (result.hr == S_OK) return false;
  // The failpoint runtime has already posted the description.
  errors.Described(result.errorInfo ? &iid : nullptr);
  *hr = result.hr;
  return true;
}

// Makes `description` the thread's error information for a failed call of
// `iid` and returns `hr`.
HRESULT PostError(ErrorSupport& errors, const IID& iid, HRESULT hr, std::u16string_view description);

// *out is written in every case; E_OUTOFMEMORY when the BSTR cannot be made.
HRESULT MakeBstr(std::u16string_view text, BSTR* out);
// The same as a VT_BSTR value.
HRESULT MakeBstrVariant(std::u16string_view text, VARIANT* out);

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

inline std::u16string_view ViewOf(BSTR text) { return {text, SysStringLen(text)}; }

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
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, void*, void*, void*, UINT*) override {
    return E_NOTIMPL;
  }
};

}  // namespace qo::dom
