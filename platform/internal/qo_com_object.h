// Shared machinery of the stand-in's COM objects: a thread-safe reference
// count, the live-object count and an interface table for QueryInterface.
#pragma once

#include <atomic>
#include <new>

#include <oaidl.h>
#include <qo_failpoint.h>

namespace qo {

// One entry of an object's interface table: the IID and how to reach the
// interface from the object.
template <class Object>
struct InterfaceEntry {
  const IID* iid;
  IUnknown* (*cast)(Object*);
};

template <class Object, class Interface>
IUnknown* CastTo(Object* object) {
  return static_cast<Interface*>(object);
}

// Reference counting and QueryInterface over a table that the derived class
// supplies as `static const InterfaceEntry<Derived> kInterfaces[]` (IUnknown
// is answered by the first entry). Objects are created with `new` and start
// with one reference.
template <class Derived>
class ComObject {
 public:
  ComObject() { QoCountObject(1); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { QoCountObject(-1); }

  HRESULT QueryInterfaceImpl(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto* self = static_cast<Derived*>(this);
    IUnknown* found = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      found = Derived::kInterfaces[0].cast(self);
    } else {
      for (const auto& entry : Derived::kInterfaces) {
        if (IsEqualIID(riid, *entry.iid)) {
          found = entry.cast(self);
          break;
        }
      }
    }
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    *object = found;
    return S_OK;
  }
  ULONG AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseImpl() {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace qo

// Implements IUnknown's three methods in a class derived from ComObject.
#define QO_IMPLEMENT_IUNKNOWN                                                      \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { \
    return QueryInterfaceImpl(riid, object);                                       \
  }                                                                                \
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }               \
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
