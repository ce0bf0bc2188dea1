// Compiler COM support: the raising routines, and owning wrappers for BSTR
// (_bstr_t) and VARIANT (_variant_t). Written against the platform's COM and
// OLE Automation names only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// The one process-wide raising routine: throws a _com_error that takes over
// `info`. A handler installed with _set_com_error_handler runs instead and is
// expected to throw; should it return, the _com_error is thrown all the same
// (without `info`, which the handler received), since callers rely on the
// routine never returning.
[[noreturn]] QO_PLATFORM_API void _com_raise_error(HRESULT hr, IErrorInfo* info = nullptr);
QO_PLATFORM_API void _set_com_error_handler(void (*handler)(HRESULT hr, IErrorInfo* info));
// Raises `hr` without error information.
[[noreturn]] QO_PLATFORM_API void _com_issue_error(HRESULT hr);
// Raises `hr` for a call of interface `riid` on `object`, with the thread's
// error information when the object supports it for that interface.
[[noreturn]] QO_PLATFORM_API void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid);

namespace _com_util {
inline void CheckError(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}
// Converts 8-bit text through the ANSI code page into a new BSTR (null for
// null). Raises HRESULT_FROM_WIN32 of the last-error value when the text
// cannot be converted, E_OUTOFMEMORY when the BSTR cannot be allocated.
QO_PLATFORM_API BSTR ConvertStringToBSTR(const char* text);
}  // namespace _com_util

class _variant_t;

// An owned BSTR with value semantics. A null BSTR is the empty string.
class _bstr_t {
 public:
  _bstr_t() noexcept = default;
  _bstr_t(const char* text) : text_(_com_util::ConvertStringToBSTR(text)) {}
  _bstr_t(const WCHAR* text) : text_(Copy(text, Length(text))) {}
  _bstr_t(BSTR text, bool copy) : text_(copy ? Copy(text, SysStringLen(text)) : text) {}
  _bstr_t(const _bstr_t& other) : text_(Copy(other.text_, other.length())) {}
  _bstr_t(_bstr_t&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  ~_bstr_t() { SysFreeString(text_); }

  _bstr_t& operator=(_bstr_t other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  _bstr_t& operator=(const WCHAR* text) { return *this = _bstr_t(text); }
  _bstr_t& operator=(const char* text) { return *this = _bstr_t(text); }

  operator const WCHAR*() const noexcept { return text_; }
  operator WCHAR*() const noexcept { return text_; }
  bool operator!() const noexcept { return text_ == nullptr; }
  unsigned int length() const noexcept { return text_ == nullptr ? 0 : LengthOf(text_); }
  // SysStringLen's answer for a BSTR that is not null, read from the length
  // prefix in front of its text instead of by a call out of line.
  static unsigned int LengthOf(BSTR text) noexcept {
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return bytes / sizeof(OLECHAR);
  }
  BSTR copy(bool copyText = true) const { return copyText ? Copy(text_, length()) : text_; }
  BSTR GetBSTR() const noexcept { return text_; }
  BSTR& GetBSTR() noexcept { return text_; }
  // Frees the current text and gives the place for a new one.
  BSTR* GetAddress() noexcept {
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
  }
  void Attach(BSTR text) noexcept { SysFreeString(std::exchange(text_, text)); }
  BSTR Detach() noexcept { return std::exchange(text_, nullptr); }

  friend bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept { return Compare(a, b) == 0; }
  friend bool operator!=(const _bstr_t& a, const _bstr_t& b) noexcept { return Compare(a, b) != 0; }

 private:
  static unsigned int Length(const WCHAR* text) noexcept {
    unsigned int n = 0;
    if (text != nullptr) {
      while (text[n] != 0) ++n;
    }
    return n;
  }
  static BSTR Copy(const WCHAR* text, unsigned int length) {
    if (text == nullptr) return nullptr;
    BSTR result = SysAllocStringLen(text, length);
    if (result == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return result;
  }
  static int Compare(const _bstr_t& a, const _bstr_t& b) noexcept {
    unsigned int la = a.length(), lb = b.length();
    for (unsigned int i = 0; i < la && i < lb; ++i) {
      if (a.text_[i] != b.text_[i]) return a.text_[i] < b.text_[i] ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
  }

  BSTR text_ = nullptr;
};

// An owned VARIANT: cleared when it goes, copied with VariantCopy. Failures
// of copying or converting raise a COM error.
class _variant_t : public VARIANT {
 public:

  _variant_t() noexcept { Reset(); }
  _variant_t(const VARIANT& source) : _variant_t() { _com_util::CheckError(CopyFrom(this, source)); }
  _variant_t(const _variant_t& source) : _variant_t() {
    _com_util::CheckError(CopyFrom(this, source));
  }
  _variant_t(_variant_t&& source) noexcept : VARIANT(source) { source.Reset(); }
  // Takes over `source` when copy is false, leaving it empty.
  _variant_t(VARIANT& source, bool copy) : _variant_t() {
    if (copy) {
      _com_util::CheckError(CopyFrom(this, source));
    } else {
      static_cast<VARIANT&>(*this) = source;
      VariantInit(&source);
    }
  }
  _variant_t(const char* text) : _variant_t() {
    bstrVal = _com_util::ConvertStringToBSTR(text);
    vt = VT_BSTR;
  }
  _variant_t(const WCHAR* text) : _variant_t() {
    bstrVal = _bstr_t(text).Detach();
    vt = VT_BSTR;
  }
  _variant_t(const _bstr_t& text) : _variant_t() {
    bstrVal = text.copy();
    vt = VT_BSTR;
  }
  _variant_t(IUnknown* object, bool addRef = true) noexcept : _variant_t() {
    punkVal = object;
    vt = VT_UNKNOWN;
    if (addRef && object != nullptr) object->AddRef();
  }
  _variant_t(bool value) noexcept : _variant_t() {
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    vt = VT_BOOL;
  }
  _variant_t(LONG value) noexcept : _variant_t() {
    lVal = value;
    vt = VT_I4;
  }
  // An empty value holds nothing to free, which is what the wrapper nearly
  // always holds when it goes or is given as an out value.
  ~_variant_t() {
    if (vt != VT_EMPTY) VariantClear(this);
  }

  _variant_t& operator=(const _variant_t& source) {
    if (this != &source) _com_util::CheckError(CopyFrom(this, source));
    return *this;
  }
  _variant_t& operator=(_variant_t&& source) noexcept {
    if (this != &source) {
      VariantClear(this);
      static_cast<VARIANT&>(*this) = source;
      VariantInit(&source);
    }
    return *this;
  }

  void Clear() { _com_util::CheckError(VariantClear(this)); }
  void Attach(VARIANT& source) {
    Clear();
    static_cast<VARIANT&>(*this) = source;
    VariantInit(&source);
  }
  VARIANT Detach() noexcept {
    VARIANT result = *this;
    Reset();
    return result;
  }
  VARIANT& GetVARIANT() noexcept { return *this; }
  // Clears the value and gives the place for a new one.
  VARIANT* GetAddress() {
    if (vt != VT_EMPTY) {
      Clear();
    } else {
      Reset();
    }
    return this;
  }

 private:
  // VariantInit's work, inline.
  void Reset() noexcept {
    vt = VT_EMPTY;
    wReserved1 = wReserved2 = wReserved3 = 0;
    dblVal = 0;
  }
  // Some platform headers declare VariantCopy's source without const.
  static HRESULT CopyFrom(VARIANT* target, const VARIANT& source) {
    return VariantCopy(target, const_cast<VARIANT*>(&source));
  }
};
