// Shared machinery of the stand-in's COM objects: a thread-safe reference
// count, the live-object count, an interface table for QueryInterface and
// memory from the kept blocks of qo_memory.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include <oaidl.h>
#include <qo_failpoint.h>
#include <qo_memory.h>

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

// QueryInterface over the table `Object::kInterfaces` (IUnknown is answered
// by the first entry).
template <class Object>
HRESULT QueryTable(Object* self, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The table first: callers ask for the interfaces it lists far more often
  // than for IUnknown, which it never lists.
  IUnknown* found = nullptr;
  for (const auto& entry : Object::kInterfaces) {
    if (IsEqualIID(riid, *entry.iid)) {
      found = entry.cast(self);
      break;
    }
  }
  if (found == nullptr && IsEqualIID(riid, IID_IUnknown)) found = Object::kInterfaces[0].cast(self);
  if (found == nullptr) return E_NOINTERFACE;
  // Every interface of the object shares its count: the call through the
  // object itself needs no virtual dispatch.
  self->AddRef();
  *object = found;
  return S_OK;
}

// Reference counting and QueryInterface over a table that the derived class
// supplies as `static const InterfaceEntry<Derived> kInterfaces[]` (IUnknown
// is answered by the first entry). Objects are created with `new` and start
// with one reference.
template <class Derived>
class ComObject {
 public:
  // Counted only while a test counts, and then uncounted by the same object.
  ComObject() : counted_(QoLiveCounting()) {
    if (counted_) QoCountObject(1);
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() {
    if (counted_) QoCountObject(-1);
  }

  static void* operator new(std::size_t bytes) {
    if (void* block = ObjectBlocks::Take(bytes)) return block;
    return ::operator new(ObjectBlocks::BlockSize(bytes));
  }
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    if (void* block = ObjectBlocks::Take(bytes)) return block;
    return ::operator new(ObjectBlocks::BlockSize(bytes), std::nothrow);
  }
  // The size is the object's own, as the destructor is virtual.
  static void operator delete(void* block, std::size_t bytes) noexcept {
    ObjectBlocks::Give(block, bytes);
  }
  static void operator delete(void* block, const std::nothrow_t&) noexcept {
    ObjectPool::Release(block);
  }

  HRESULT QueryInterfaceImpl(REFIID riid, void** object) {
    return QueryTable(static_cast<Derived*>(this), riid, object);
  }
  ULONG AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseImpl() {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
  bool counted_;
};

}  // namespace qo

// Implements IUnknown's three methods in a class derived from ComObject.
#define QO_IMPLEMENT_IUNKNOWN                                                      \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { \
    return QueryInterfaceImpl(riid, object);                                       \
  }                                                                                \
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }               \
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
