// The COM error and the process-wide raising routine.
#include <comdef.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace {

// Turns failed COM calls into thrown _com_error objects and implements that error. Both issue
// routines end in _com_raise_error, which throws at once or first calls the handler held in this
// pointer, shared by all threads. An IErrorInfo reference passes along this path without an
// AddRef, so whoever receives it last, handler or error, owns it.
std::atomic<void (*)(HRESULT, IErrorInfo*)> errorHandler{nullptr};

struct KnownMessage {
  HRESULT hr;
  const WCHAR* text;
};

constexpr std::array<KnownMessage, 11> kMessages = {{
    {S_OK, WSTR("No error")},
    {E_NOTIMPL, WSTR("Not implemented")},
    {E_NOINTERFACE, WSTR("No such interface supported")},
    {E_POINTER, WSTR("Invalid pointer")},
    {E_ABORT, WSTR("Operation aborted")},
    {E_FAIL, WSTR("Unspecified error")},
    {E_UNEXPECTED, WSTR("Catastrophic failure")},
    {E_ACCESSDENIED, WSTR("General access denied error")},
    {E_OUTOFMEMORY, WSTR("Not enough memory resources are available to complete this operation.")},
    {E_INVALIDARG, WSTR("The parameter is incorrect.")},
    {CO_E_NOTINITIALIZED, WSTR("CoInitialize has not been called.")},
}};

// Lets the three text getters share one path: missing information or a failing getter gives an
// empty _bstr_t, and a returned BSTR is adopted without a copy, so the wrapper frees it.
_bstr_t Field(IErrorInfo* info, HRESULT (STDMETHODCALLTYPE IErrorInfo::*get)(BSTR*)) {
  BSTR text = nullptr;
  if (info == nullptr || FAILED((info->*get)(&text))) return _bstr_t();
  return _bstr_t(text, false);
}

}  // namespace

void _com_raise_error(HRESULT hr, IErrorInfo* info) {
  if (auto handler = errorHandler.load(); handler != nullptr) {
    handler(hr, info);
    // The handler already owns info; handing it to this error as well would release the same
    // reference twice.
    throw _com_error(hr);
  }
  throw _com_error(hr, info);
}

void _set_com_error_handler(void (*handler)(HRESULT, IErrorInfo*)) { errorHandler.store(handler); }

void _com_issue_error(HRESULT hr) { _com_raise_error(hr, nullptr); }

void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid) {
  IErrorInfo* info = nullptr;
  ISupportErrorInfo* support = nullptr;
  if (object != nullptr &&
      SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
    HRESULT supported = support->InterfaceSupportsErrorInfo(riid);
    // Released before raising, because _com_raise_error never returns.
    support->Release();
    // GetErrorInfo answers S_FALSE, a success code, when the thread has no error object, so the
    // test is against S_OK rather than SUCCEEDED.
    if (supported == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
  }
  _com_raise_error(hr, info);
}

BSTR _com_util::ConvertStringToBSTR(const char* text) {
  if (text == nullptr) return nullptr;
  // With -1 as the input length the result counts the terminator: plain "abc" gives 4, so 3
  // characters are requested below, and SysAllocStringLen's own extra unit leaves room for the
  // second call to write all 4.
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length == 0) _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (result == nullptr) _com_issue_error(E_OUTOFMEMORY);
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, result, length) == 0) {
    // Saved first, since SysFreeString could change the last-error value.
    DWORD reason = GetLastError();
    SysFreeString(result);
    _com_issue_error(HRESULT_FROM_WIN32(reason));
  }
  return result;
}

_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) noexcept : hr_(hr), info_(info) {
  if (addRef && info_ != nullptr) info_->AddRef();
}

// message_ is not copied: the copy rebuilds its text on demand, and a string allocation could
// throw inside this noexcept constructor.
_com_error::_com_error(const _com_error& other) noexcept : hr_(other.hr_), info_(other.info_) {
  if (info_ != nullptr) info_->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept {
  if (this != &other) {
    if (other.info_ != nullptr) other.info_->AddRef();
    if (info_ != nullptr) info_->Release();
    hr_ = other.hr_;
    info_ = other.info_;
    // ErrorMessage returns any cached text unchecked, so text for the old HRESULT must go.
    message_.clear();
  }
  return *this;
}

_com_error::~_com_error() {
  if (info_ != nullptr) info_->Release();
}

WORD _com_error::WCode() const noexcept {
  // Only 0x80040200 to 0x8004FFFF map to a code: 0x80040205 gives 5, while 0x800401F0 gives 0, as
  // does 0x80040200 itself.
  auto code = static_cast<std::uint32_t>(hr_);
  return (code & 0xFFFF0000u) == 0x80040000u && (code & 0xFFFFu) >= 0x200u
             ? static_cast<WORD>((code & 0xFFFFu) - 0x200u)
             : 0;
}

IErrorInfo* _com_error::ErrorInfo() const noexcept {
  if (info_ != nullptr) info_->AddRef();
  return info_;
}

_bstr_t _com_error::Description() const { return Field(info_, &IErrorInfo::GetDescription); }
_bstr_t _com_error::Source() const { return Field(info_, &IErrorInfo::GetSource); }
_bstr_t _com_error::HelpFile() const { return Field(info_, &IErrorInfo::GetHelpFile); }

DWORD _com_error::HelpContext() const noexcept {
  DWORD context = 0;
  if (info_ != nullptr) info_->GetHelpContext(&context);
  return context;
}

GUID _com_error::GUID() const noexcept {
  ::GUID guid = GUID_NULL;
  if (info_ != nullptr) info_->GetGUID(&guid);
  return guid;
}

const WCHAR* _com_error::ErrorMessage() const {
  // The pointer returned stays valid until this error is assigned to or destroyed.
  if (!message_.empty()) return message_.c_str();
  for (const auto& known : kMessages) {
    if (known.hr == hr_) return (message_ = known.text).c_str();
  }
  char text[40];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
  for (const char* c = text; *c != 0; ++c) message_.push_back(static_cast<WCHAR>(*c));
  return message_.c_str();
}
