// OLE Automation: BSTR strings, VARIANT values and the thread's error
// information.
#pragma once

#include <oaidl.h>

// A BSTR is preceded by its length in bytes (32 bits) and followed by a null
// code unit. A null BSTR is the empty string.
STDAPI_(BSTR) SysAllocString(const OLECHAR* text) QO_PLATFORM_API;
STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* text, UINT length) QO_PLATFORM_API;
STDAPI_(void) SysFreeString(BSTR text) QO_PLATFORM_API;
STDAPI_(UINT) SysStringLen(BSTR text) QO_PLATFORM_API;
STDAPI_(UINT) SysStringByteLen(BSTR text) QO_PLATFORM_API;

STDAPI_(void) VariantInit(VARIANTARG* value) QO_PLATFORM_API;
STDAPI VariantClear(VARIANTARG* value) QO_PLATFORM_API;
// Clears the destination, then copies: a BSTR is duplicated, an interface
// takes a reference.
STDAPI VariantCopy(VARIANTARG* destination, const VARIANTARG* source) QO_PLATFORM_API;

// The calling thread's error information. GetErrorInfo hands the object over
// and clears it (S_FALSE and null when there is none).
STDAPI SetErrorInfo(ULONG reserved, IErrorInfo* info) QO_PLATFORM_API;
STDAPI GetErrorInfo(ULONG reserved, IErrorInfo** info) QO_PLATFORM_API;
STDAPI CreateErrorInfo(ICreateErrorInfo** info) QO_PLATFORM_API;
