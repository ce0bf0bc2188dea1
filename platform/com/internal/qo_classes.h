// The classes that the stand-in's CoCreateInstance creates with no
// registration of the program's. The piece that offers a class registers
// it here, so that the runtime names none of them.
#pragma once

#include <unknwn.h>

namespace qo {

// The class object of one built-in class. Each is a static object of the
// piece that offers the class: its constructor puts it on the runtime's list
// while the platform loads, before anything can create an object, with no
// allocation and no lock; it stays there as long as the process. Its
// reference count is moot, as it outlives every reference.
class BuiltInClass final : public IClassFactory {
 public:
  // Creates one object and answers the interface asked for.
  using Create = HRESULT (*)(REFIID riid, void** object);

  BuiltInClass(const CLSID& clsid, Create create);
  BuiltInClass(const BuiltInClass&) = delete;
  BuiltInClass& operator=(const BuiltInClass&) = delete;

  // The registered class object of `clsid`, or null.
  static BuiltInClass* Find(REFCLSID clsid);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  const CLSID& clsid_;
  Create create_;
  BuiltInClass* next_;
};

}  // namespace qo
