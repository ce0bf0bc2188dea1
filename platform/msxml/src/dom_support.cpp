/*
 * Builds a COM error object for a failed DOM call, makes it the calling thread's error information
 * and records in ErrorSupport which interface it describes.
 */
#include "dom_support.h"

#include <new>
#include <string>

namespace qo::dom {
namespace {

constexpr char16_t kSource[] = u"QoPlatform.DOMDocument60";

bool Post(const IID& iid, std::u16string_view description) {
  std::u16string text;
  try {
    // SetDescription needs a terminated string, which a view does not promise, hence the copy.
    text.assign(description);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create)) || create == nullptr) return false;
  create->SetGUID(iid);
  create->SetSource(const_cast<LPOLESTR>(kSource));
  create->SetDescription(text.data());
  IErrorInfo* info = nullptr;
  bool posted = SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) &&
                SUCCEEDED(SetErrorInfo(0, info));
  if (info != nullptr) info->Release();
  create->Release();
  return posted;
}

}  // namespace

HRESULT PostError(ErrorSupport& errors, const IID& iid, HRESULT hr, std::u16string_view description) {
  // A failed post stores null, so that Supports does not go on naming an earlier error's
  // interface.
  errors.Described(Post(iid, description) ? &iid : nullptr);
  return hr;
}

}  // namespace qo::dom
