// Automation interfaces: IDispatch, the error information interfaces and the
// VARIANT value.
#pragma once

#include <unknwn.h>

// Declares the contracts by which a failure is described and a typed value is carried; the code
// behind them lives elsewhere. An error object is filled through ICreateErrorInfo and read back
// through IErrorInfo, while ISupportErrorInfo answers whether failures of a given interface come
// with such an object. A VARIANT is read in two steps: first its tag, then the union member that
// the tag selects. The order of the virtual methods fixes each vtable, so reordering them breaks
// callers that are already built.
extern "C" QO_PLATFORM_API const IID IID_IDispatch;
extern "C" QO_PLATFORM_API const IID IID_IErrorInfo;
extern "C" QO_PLATFORM_API const IID IID_ICreateErrorInfo;
extern "C" QO_PLATFORM_API const IID IID_ISupportErrorInfo;

using DISPID = LONG;

// Late binding is not offered by the stand-in's objects: every IDispatch
// method answers E_NOTIMPL.
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, void** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                  LCID lcid, DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                           void* params, void* result, void* excepinfo,
                                           UINT* argerr) = 0;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  // The members overlap, so only the one matching vt may be read: VT_I4 goes with lVal, VT_BSTR
  // with bstrVal. VT_EMPTY and VT_NULL need none.
  union {
    LONG lVal;
    SHORT iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
  };
};
using VARIANTARG = VARIANT;

// These take a pointer, not a VARIANT, and do not check vt. Each gives an lvalue, so it can also
// be assigned to.
#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)

// Four 2-byte words make 8 bytes, and the union adds 8 for its double.
static_assert(sizeof(VARIANT) == 16);
