// Compiler COM support: the interface smart pointer _com_ptr_t.
#pragma once

#include <comutil.h>

#include <type_traits>

template <class I, const IID* piid>
class _com_IIID {
 public:
  using Interface = I;
  static const IID& GetIID() noexcept { return *piid; }
};

// Holds one reference to an interface. Using a null reference through ->, *,
// AddRef or Release raises E_POINTER.
template <class IIID>
class _com_ptr_t {
 public:
  using ThisIIID = IIID;
  using Interface = typename IIID::Interface;
  static const IID& GetIID() noexcept { return IIID::GetIID(); }

  _com_ptr_t() noexcept = default;
  _com_ptr_t(std::nullptr_t) noexcept {}
  _com_ptr_t(Interface* p) noexcept : p_(p) { AddRefIfAny(); }
  _com_ptr_t(Interface* p, bool addRef) noexcept : p_(p) {
    if (addRef) AddRefIfAny();
  }
  _com_ptr_t(const _com_ptr_t& other) noexcept : p_(other.p_) { AddRefIfAny(); }
  _com_ptr_t(_com_ptr_t&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Queries another interface; a refusal with E_NOINTERFACE leaves it null,
  // any other failure raises.
  template <class Other, class = std::enable_if_t<!std::is_convertible_v<Other*, Interface*> &&
                                                  std::is_base_of_v<IUnknown, Other>>>
  _com_ptr_t(Other* other) {
    QueryFrom(other);
  }
  template <class OtherIIID>
  _com_ptr_t(const _com_ptr_t<OtherIIID>& other) {
    QueryFrom(other.GetInterfacePtr());
  }
  ~_com_ptr_t() { ReleaseIfAny(); }

  _com_ptr_t& operator=(_com_ptr_t other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  _com_ptr_t& operator=(Interface* p) noexcept { return *this = _com_ptr_t(p); }
  _com_ptr_t& operator=(std::nullptr_t) noexcept {
    ReleaseIfAny();
    return *this;
  }
  template <class OtherIIID>
  _com_ptr_t& operator=(const _com_ptr_t<OtherIIID>& other) {
    return *this = _com_ptr_t(other);
  }

  // Takes over a reference without adding one.
  void Attach(Interface* p) noexcept {
    ReleaseIfAny();
    p_ = p;
  }
  void Attach(Interface* p, bool addRef) noexcept {
    Attach(p);
    if (addRef) AddRefIfAny();
  }
  Interface* Detach() noexcept { return std::exchange(p_, nullptr); }

  void AddRef() {
    Check();
    p_->AddRef();
  }
  void Release() {
    Check();
    std::exchange(p_, nullptr)->Release();
  }

  Interface* GetInterfacePtr() const noexcept { return p_; }
  Interface*& GetInterfacePtr() noexcept { return p_; }
  operator Interface*() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  bool operator!() const noexcept { return p_ == nullptr; }
  Interface& operator*() const {
    Check();
    return *p_;
  }
  Interface* operator->() const {
    Check();
    return p_;
  }
  // Releases the current reference and gives the place for a new one.
  Interface** operator&() noexcept {
    ReleaseIfAny();
    return &p_;
  }

  // With a local or remote server in the context the object is created as
  // IUnknown, run, then asked for the interface; otherwise it is asked for
  // the interface directly.
  HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
    ReleaseIfAny();
    HRESULT hr;
    if ((context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) != 0) {
      IUnknown* unknown = nullptr;
      hr = CoCreateInstance(clsid, outer, context, IID_IUnknown, reinterpret_cast<void**>(&unknown));
      if (SUCCEEDED(hr)) {
        hr = OleRun(unknown);
        if (SUCCEEDED(hr)) hr = unknown->QueryInterface(GetIID(), reinterpret_cast<void**>(&p_));
        unknown->Release();
      }
    } else {
      hr = CoCreateInstance(clsid, outer, context, GetIID(), reinterpret_cast<void**>(&p_));
    }
    if (FAILED(hr)) p_ = nullptr;
    return hr;
  }

  template <class Other>
  HRESULT QueryInterface(const IID& iid, Other*& result) const noexcept {
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(iid, reinterpret_cast<void**>(&result));
  }

 private:
  void Check() const {
    if (p_ == nullptr) _com_issue_error(E_POINTER);
  }
  void AddRefIfAny() noexcept {
    if (p_ != nullptr) p_->AddRef();
  }
  void ReleaseIfAny() noexcept {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  void QueryFrom(IUnknown* other) {
    if (other == nullptr) return;
    HRESULT hr = other->QueryInterface(GetIID(), reinterpret_cast<void**>(&p_));
    if (FAILED(hr)) {
      p_ = nullptr;
      if (hr != E_NOINTERFACE) _com_issue_error(hr);
    }
  }

  Interface* p_ = nullptr;
};

template <class IIID>
bool operator==(const _com_ptr_t<IIID>& p, std::nullptr_t) noexcept {
  return p.GetInterfacePtr() == nullptr;
}

// The address of the identifier is the template argument, as the platform's
// own macro takes it.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define _COM_SMARTPTR_TYPEDEF(Interface, iid) using Interface##Ptr = _com_ptr_t<_com_IIID<Interface, &iid>>
