// Per-thread COM initialisation, the built-in classes that the pieces
// register for CoCreateInstance and the class objects that a program
// registers ahead of them.
#include <objbase.h>
#include <qo_classes.h>
#include <qo_failpoint.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Finds the class object of a CLSID and has it create objects, for threads that have initialised
// COM. CoCreateInstance and CoGetClassObject both go through ClassObjectOf, which checks the
// calling thread's count, then the program's registrations, then the built-in list, so a
// registration hides a built-in class of the same CLSID. The count and the threading model are per
// thread. Registrations are shared by the whole process under registrationsLock.
struct ApartmentState {
  int initCount = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local ApartmentState apartment;

constexpr DWORD kThreadingMask = COINIT_APARTMENTTHREADED;

// The built-in classes, the last registered first. Constant-initialised, so
// that the list is there before any source's statics run, whichever source
// registers first.
constinit qo::BuiltInClass* builtInClasses = nullptr;

// One reference to a class object, released when it goes.
class ClassObjectRef {
 public:
  ClassObjectRef() = default;
  ClassObjectRef(const ClassObjectRef&) = delete;
  ClassObjectRef& operator=(const ClassObjectRef&) = delete;
  ~ClassObjectRef() {
    if (object_ != nullptr) object_->Release();
  }
  // For an empty holder: a reference already held would be overwritten, not released.
  void Hold(IClassFactory* object) {
    object->AddRef();
    object_ = object;
  }
  IClassFactory* get() const { return object_; }

 private:
  IClassFactory* object_ = nullptr;
};

// The process's registered class objects. Creating an object looks here
// only while there is one, so that the usual creation takes no lock.
struct Registration {
  CLSID clsid;
  IClassFactory* object;  // the registration's reference
  DWORD cookie;
};
std::mutex registrationsLock;
std::vector<Registration> registrations;
// Mirrors registrations.size(): written under the lock, read without it.
std::atomic<std::size_t> registeredCount{0};
DWORD lastCookie = 0;

bool FindRegistered(REFCLSID clsid, ClassObjectRef& found) {
  if (registeredCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> lock(registrationsLock);
  for (const auto& registration : registrations) {
    if (IsEqualCLSID(clsid, registration.clsid)) {
      // The reference is taken under the lock, so a CoRevokeClassObject on another thread cannot
      // drop the last one between the match and its use. Of two registrations of one CLSID, the
      // earlier answers until it is revoked.
      found.Hold(registration.object);
      return true;
    }
  }
  return false;
}

// The class object that creates objects of `clsid` in this process.
HRESULT ClassObjectOf(REFCLSID clsid, DWORD clsContext, ClassObjectRef& found) {
  if (apartment.initCount == 0) return CO_E_NOTINITIALIZED;
  if ((clsContext & CLSCTX_ALL) == 0) return E_INVALIDARG;
  // Classes are created in process only: CLSCTX_LOCAL_SERVER alone passes the check above and ends
  // here, while 0 has already failed with E_INVALIDARG.
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (FindRegistered(clsid, found)) return S_OK;
  IClassFactory* builtIn = qo::BuiltInClass::Find(clsid);
  if (builtIn == nullptr) return REGDB_E_CLASSNOTREG;
  found.Hold(builtIn);
  return S_OK;
}

}  // namespace

// Keeps a reference to `clsid`, not a copy, so the CLSID must live as long as this object. The
// newest entry becomes the head, so of two with one CLSID, Find answers the later.
qo::BuiltInClass::BuiltInClass(const CLSID& clsid, Create create)
    : clsid_(clsid), create_(create), next_(builtInClasses) {
  builtInClasses = this;
}

qo::BuiltInClass* qo::BuiltInClass::Find(REFCLSID clsid) {
  for (BuiltInClass* entry = builtInClasses; entry != nullptr; entry = entry->next_) {
    if (IsEqualCLSID(clsid, entry->clsid_)) return entry;
  }
  return nullptr;
}

HRESULT qo::BuiltInClass::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  return S_OK;
}

HRESULT qo::BuiltInClass::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  try {
    return create_(riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD coInit) {
  DWORD model = coInit & kThreadingMask;
  if (apartment.initCount > 0) {
    // Flags outside the mask do not count as a change. After CoInitialize, a call with
    // COINIT_MULTITHREADED fails here and leaves the count at 1, so it must not be paired with a
    // CoUninitialize.
    if (model != apartment.model) return RPC_E_CHANGED_MODE;
    ++apartment.initCount;
    // S_FALSE is a success that has been counted: it needs a CoUninitialize of its own.
    return S_FALSE;
  }
  apartment.model = model;
  apartment.initCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // An extra call leaves the count at 0. Registrations stay, as they belong to the process and not
  // to the thread.
  if (apartment.initCount > 0) --apartment.initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                         LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Comes before the lookup, so a failure set here is answered even on a thread that has not
  // initialised COM.
  QoFailResult fail = QoFailPoint(QoFailOp::CoCreateInstance);
  if (fail.hr != S_OK) return fail.hr;
  ClassObjectRef classObject;
  if (HRESULT hr = ClassObjectOf(clsid, clsContext, classObject); hr != S_OK) return hr;
  return classObject.get()->CreateInstance(outer, riid, object);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID /*reserved*/, REFIID riid,
                         LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ClassObjectRef classObject;
  if (HRESULT hr = ClassObjectOf(clsid, clsContext, classObject); hr != S_OK) return hr;
  return classObject.get()->QueryInterface(riid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD clsContext, DWORD /*flags*/,
                              DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (object == nullptr || (clsContext & CLSCTX_INPROC_SERVER) == 0) return E_INVALIDARG;
  if (apartment.initCount == 0) return CO_E_NOTINITIALIZED;
  IClassFactory* factory = nullptr;
  // Asked before the lock is taken, as this runs the program's own code. The reference it gives
  // becomes the registration's, which CoRevokeClassObject releases.
  if (HRESULT hr = object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
      FAILED(hr)) {
    return hr;
  }
  std::lock_guard<std::mutex> lock(registrationsLock);
  try {
    // The first cookie is 1, so it differs from the 0 stored above for failure. A push_back that
    // throws leaves the list unchanged but uses up its number.
    registrations.push_back({clsid, factory, ++lastCookie});
  } catch (const std::bad_alloc&) {
    factory->Release();
    return E_OUTOFMEMORY;
  }
  registeredCount.store(registrations.size(), std::memory_order_release);
  *cookie = lastCookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IClassFactory* revoked = nullptr;
  {
    std::lock_guard<std::mutex> lock(registrationsLock);
    auto found = std::find_if(registrations.begin(), registrations.end(),
                              [cookie](const Registration& r) { return r.cookie == cookie; });
    if (found == registrations.end()) return CO_E_OBJNOTREG;
    revoked = found->object;
    // Leaves the list before its reference is released, so no lookup can find it afterwards; a
    // creation already under way holds a reference through ClassObjectRef.
    registrations.erase(found);
    registeredCount.store(registrations.size(), std::memory_order_release);
  }
  revoked->Release();  // outside the lock: the class object may create or revoke in turn
  return S_OK;
}

// Calls nothing on the object: past the null check, the fail point's result is the answer.
HRESULT OleRun(IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  QoFailResult fail = QoFailPoint(QoFailOp::OleRun);
  return fail.hr;
}
