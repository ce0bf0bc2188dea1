// Compiler COM support: the COM error, and smart pointers for the standard
// interfaces.
#pragma once

#include <comip.h>
#include <comutil.h>

#include <string>

// A failed COM call: its HRESULT and, when the failing object provided it,
// the error information, which the error owns.
class QO_PLATFORM_API _com_error {
 public:
  // Takes over `info` unless addRef is set.
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) noexcept;
  _com_error(const _com_error& other) noexcept;
  _com_error& operator=(const _com_error& other) noexcept;
  virtual ~_com_error();

  HRESULT Error() const noexcept { return hr_; }
  WORD WCode() const noexcept;
  // A new reference to the error information, or null.
  IErrorInfo* ErrorInfo() const noexcept;
  _bstr_t Description() const;
  _bstr_t Source() const;
  _bstr_t HelpFile() const;
  DWORD HelpContext() const noexcept;
  ::GUID GUID() const noexcept;
  // A text for the HRESULT, owned by the error.
  const WCHAR* ErrorMessage() const;

 private:
  HRESULT hr_;
  IErrorInfo* info_;
  mutable std::basic_string<WCHAR> message_;
};

_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IErrorInfo, IID_IErrorInfo);
_COM_SMARTPTR_TYPEDEF(ICreateErrorInfo, IID_ICreateErrorInfo);
_COM_SMARTPTR_TYPEDEF(ISupportErrorInfo, IID_ISupportErrorInfo);
_COM_SMARTPTR_TYPEDEF(ISequentialStream, IID_ISequentialStream);
_COM_SMARTPTR_TYPEDEF(IStream, IID_IStream);
