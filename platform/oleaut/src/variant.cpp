// VARIANT values: the kinds the stand-in's interfaces exchange.
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_oleaut_inline.h>

namespace {

// Initialises, clears and copies VARIANT values according to their type tag. Clearing gives back
// what the value holds, a string or an interface reference, and then resets it; copying clears the
// destination before it stores an independent value there. A tag outside the list here is refused
// and the value that carries it is left as it was, since nothing tells what it owns.
bool IsKnownType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R8: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

HRESULT ClearOther(VARIANTARG* value) {
  if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
  if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal != nullptr) {
    value->punkVal->Release();
  }
  qo::ResetVariant(value);
  return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* value) { qo::ResetVariant(value); }

// Strings and empty values are nearly all that callers clear.
HRESULT VariantClear(VARIANTARG* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (value->vt == VT_BSTR) {
    SysFreeString(value->bstrVal);
  } else if (value->vt != VT_EMPTY) {
    return ClearOther(value);
  }
  qo::ResetVariant(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  // Copying a value onto itself must stop here: the clear below would free the very string to be
  // copied.
  if (destination == source) return S_OK;
  if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(destination);
  if (FAILED(hr)) return hr;
  QoFailResult fail = QoFailPoint(QoFailOp::VariantCopy);
  if (fail.hr != S_OK) return fail.hr;
  // Built aside and stored last, so that a failed string allocation leaves the destination cleared
  // instead of sharing the source's pointer.
  VARIANT copy = *source;
  if (copy.vt == VT_BSTR && copy.bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal != nullptr) {
    copy.punkVal->AddRef();
  }
  *destination = copy;
  return S_OK;
}
