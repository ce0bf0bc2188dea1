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

extern "C" QO_PLATFORM_API const IID IID_IClassFactory;

// The class object of a class: what CoGetClassObject answers and what
// CoRegisterClassObject registers.
struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
