// The root interface of every COM object.
#pragma once

#include <winerror.h>
#include <wtypes.h>

extern "C" QO_PLATFORM_API const IID IID_IUnknown;

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = default;
  IUnknown& operator=(const IUnknown&) = default;
  // Objects are destroyed by Release, never through an interface pointer.
  ~IUnknown() = default;
};
