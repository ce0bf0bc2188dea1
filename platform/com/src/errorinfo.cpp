// Error information: the object that describes a failure, and the slot that
// holds the calling thread's current one.
#include <oleauto.h>
#include <qo_com_object.h>
#include <qo_thread_key.h>

#include <string>

namespace {

// Holds a failure's GUID, texts and help context in a reference-counted object with two faces:
// ICreateErrorInfo fills it, IErrorInfo reads it. CreateErrorInfo hands out an empty one; once
// filled, its IErrorInfo goes to SetErrorInfo, which puts it in the calling thread's slot with a
// reference of the slot's own. GetErrorInfo empties the slot and passes that reference to its
// caller, so information set once is read once.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo, public qo::ComObject<ErrorInfo> {
 public:
  static constexpr qo::InterfaceEntry<ErrorInfo> kInterfaces[] = {
      {&IID_IErrorInfo, &qo::CastTo<ErrorInfo, IErrorInfo>},
      {&IID_ICreateErrorInfo, &qo::CastTo<ErrorInfo, ICreateErrorInfo>},
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryInterfaceImpl(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* text) override { return Copy(source_, text); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override { return Copy(description_, text); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* text) override { return Copy(helpFile_, text); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    if (context == nullptr) return E_INVALIDARG;
    *context = helpContext_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return Store(source_, text); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override {
    return Store(description_, text);
  }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return Store(helpFile_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  // A text that was never set, or was set to null or to an empty string, is answered as a null
  // BSTR with S_OK, so success does not promise a string.
  static HRESULT Copy(const std::u16string& from, BSTR* to) {
    if (to == nullptr) return E_INVALIDARG;
    *to = nullptr;
    if (from.empty()) return S_OK;
    *to = SysAllocStringLen(from.data(), static_cast<UINT>(from.size()));
    return *to == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  // The new string is complete before it is assigned, so running out of memory leaves the old text
  // in place.
  static HRESULT Store(std::u16string& to, LPOLESTR from) {
    try {
      to = from == nullptr ? std::u16string() : std::u16string(from);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  std::u16string source_;
  std::u16string description_;
  std::u16string helpFile_;
  DWORD helpContext_ = 0;
};

// The thread's error information; what it still holds when it ends is
// released.
void ReleaseInfo(void* info) { static_cast<IErrorInfo*>(info)->Release(); }
const qo::ThreadKey current(ReleaseInfo);

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = new (std::nothrow) ErrorInfo();
  return *info == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT SetErrorInfo(ULONG /*reserved*/, IErrorInfo* info) {
  auto* previous = static_cast<IErrorInfo*>(current.Get());
  // Done before any count changes, so that a failure here leaves nothing to undo.
  if (!current.Set(info)) return E_OUTOFMEMORY;
  // Taken before the old reference is dropped, so that setting the object already in the slot
  // cannot destroy it: a count of 1 goes to 2 and back to 1.
  if (info != nullptr) info->AddRef();
  if (previous != nullptr) previous->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG /*reserved*/, IErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = static_cast<IErrorInfo*>(current.Get());
  if (*info == nullptr) return S_FALSE;
  current.Set(nullptr);  // clearing a key's value allocates nothing
  return S_OK;
}
