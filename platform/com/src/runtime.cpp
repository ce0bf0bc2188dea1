// Per-thread COM initialisation and the class table behind CoCreateInstance.
#include <msxml6.h>
#include <objbase.h>
#include <qo_classes.h>
#include <qo_failpoint.h>

#include <new>

namespace {

// Keeps a count of COM initialisations for the calling thread and creates objects from a fixed
// class table. CoInitializeEx and CoUninitialize move that count, and CoCreateInstance refuses
// while it is zero, so each thread must initialise itself before it creates anything.
struct ApartmentState {
  int initCount = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local ApartmentState apartment;

constexpr DWORD kThreadingMask = COINIT_APARTMENTTHREADED;

struct ClassEntry {
  const CLSID* clsid;
  HRESULT (*create)(REFIID riid, void** object);
};

const ClassEntry kClasses[] = {
    {&CLSID_DOMDocument60, &qo::CreateDomDocument60},
};

const ClassEntry* FindClass(REFCLSID clsid) {
  for (const auto& entry : kClasses) {
    if (IsEqualCLSID(clsid, *entry.clsid)) return &entry;
  }
  return nullptr;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD coInit) {
  // Only the threading bit is compared, so other flags that differ between nested calls do not
  // count as a change of model.
  DWORD model = coInit & kThreadingMask;
  if (apartment.initCount > 0) {
    // The count stays as it was, so a caller that gets this failure must not call CoUninitialize
    // for it.
    if (model != apartment.model) return RPC_E_CHANGED_MODE;
    ++apartment.initCount;
    return S_FALSE;
  }
  apartment.model = model;
  apartment.initCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (apartment.initCount > 0) --apartment.initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                         LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  QoFailResult fail = QoFailPoint(QoFailOp::CoCreateInstance);
  if (fail.hr != S_OK) return fail.hr;
  if (apartment.initCount == 0) return CO_E_NOTINITIALIZED;
  if ((clsContext & CLSCTX_ALL) == 0) return E_INVALIDARG;
  const ClassEntry* entry = FindClass(clsid);
  // A known class asked for with only CLSCTX_LOCAL_SERVER also ends here, since the table's
  // classes are created in process.
  if (entry == nullptr || (clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // Running out of memory becomes an HRESULT here, as COM callers expect no C++ exception.
  try {
    return entry->create(riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT OleRun(IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  QoFailResult fail = QoFailPoint(QoFailOp::OleRun);
  return fail.hr;
}
