// The reference counting and interface lookup of a host's own COM objects:
// the tool's, the tests' and the fuzz targets'. Built against the system's
// headers as well as the stand-in's.
#pragma once

#include <windows.h>

#include <atomic>

namespace qo_host {

// An object made with one reference, handed out as `Interface`, that goes
// when the last reference does.
template <class Interface>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !Offers(riid)) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // How many references are held: a test's check that none was kept.
  ULONG refs() const { return refs_; }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // The interfaces besides IUnknown that the object answers to as Interface.
  virtual bool Offers(REFIID riid) const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace qo_host
