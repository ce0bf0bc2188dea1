#include "load_witness.h"

#include <comdef.h>
#include <msxml6.h>

#include <new>
#include <utility>

#include "host_com_object.h"

namespace ptpc {
namespace {

#ifdef _WIN32
// The system's DOM is not the project's: the tool loads each document once
// more itself, as a check that the library's load must agree with.
constexpr bool kOwnLoad = true;
#else
constexpr bool kOwnLoad = false;
#endif

_COM_SMARTPTR_TYPEDEF(IClassFactory, IID_IClassFactory);
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);

// What the witness saw of the loads of one thread: hosts read on several
// threads at once (the Python module does), each thread its own document.
// Trivially destructible, as a thread_local with a destructor has glibc
// allocate at the thread's first use, where a failure ends the process;
// the document's reference is let go by hand.
struct Seen {
  IUnknown* document = nullptr;
  unsigned created = 0;
  HRESULT lastResult = S_OK;
};
thread_local Seen seen;

void LetGo(IUnknown*& document) noexcept {
  if (document != nullptr) std::exchange(document, nullptr)->Release();
}

// Creates documents through the platform's own class object and keeps the
// calling thread's last one, which holds the parse error of the library's
// load after the library let it go.
class WitnessClassObject final : public qo_host::ComObject<IClassFactory> {
 public:
  explicit WitnessClassObject(IClassFactoryPtr inner) : inner_(std::move(inner)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    HRESULT hr = inner_->CreateInstance(outer, riid, object);
    ++seen.created;
    seen.lastResult = hr;
    LetGo(seen.document);
    // Whatever the object is asked for later, the witness asks it nothing
    // now, so as not to take a failure meant for the library.
    if (SUCCEEDED(hr)) {
      seen.document = static_cast<IUnknown*>(*object);
      seen.document->AddRef();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  void Forget() noexcept {
    LetGo(seen.document);
    seen = Seen{};
  }

  Verdict Judge() {
    IUnknownPtr object;
    object.Attach(std::exchange(seen.document, nullptr));
    if (seen.created == 0 && seen.lastResult == E_OUTOFMEMORY) throw std::bad_alloc();
    if (seen.created != 1)
      throw Trouble(seen.created == 0 ? "the library made no XML document"
                                      : "the library made more than one XML document");
    if (seen.lastResult == E_OUTOFMEMORY) throw std::bad_alloc();
    IXMLDOMDocument2Ptr document(object.GetInterfacePtr());
    if (!document) throw Trouble("the library's XML document could not be had");
    return VerdictOfLoad(document);
  }

 private:
  ~WitnessClassObject() override = default;
  bool Offers(REFIID riid) const override { return IsEqualIID(riid, IID_IClassFactory); }

  IClassFactoryPtr inner_;
};

// One witness at a time, registered before any thread reads.
WitnessClassObject* witness = nullptr;
DWORD cookie = 0;

IClassFactoryPtr PlatformClassObject() {
  IClassFactory* inner = nullptr;
  HRESULT hr = CoGetClassObject(CLSID_DOMDocument60, CLSCTX_INPROC_SERVER, nullptr,
                                IID_IClassFactory, reinterpret_cast<void**>(&inner));
  if (FAILED(hr)) _com_issue_error(hr);
  IClassFactoryPtr held;
  held.Attach(inner);
  return held;
}

bool SameVerdict(const Verdict& x, const Verdict& y) {
  if (!x.failure || !y.failure) return !x.failure && !y.failure && x.root.name == y.root.name;
  return x.failure->line == y.failure->line && x.failure->column == y.failure->column &&
         x.failure->reason == y.failure->reason;
}

}  // namespace

LoadWitness::LoadWitness() {
  IClassFactoryPtr object;
  object.Attach(new WitnessClassObject(PlatformClassObject()));
  HRESULT hr = CoRegisterClassObject(CLSID_DOMDocument60, object, CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie);
  if (FAILED(hr)) _com_issue_error(hr);
  witness = static_cast<WitnessClassObject*>(object.GetInterfacePtr());
}

LoadWitness::~LoadWitness() {
  witness->Forget();
  witness = nullptr;
  CoRevokeClassObject(cookie);
}

std::optional<Verdict> BeginRead(IStream* stream) {
  if (witness == nullptr) throw Trouble("the library's loads are not seen");
  std::optional<Verdict> checked;
  if (kOwnLoad) checked = CheckLoads(stream);
  witness->Forget();
  return checked;
}

void AbandonRead() noexcept {
  if (witness != nullptr) witness->Forget();
}

Verdict EndRead(const std::optional<Verdict>& checked) {
  if (witness == nullptr) throw Trouble("the library's loads are not seen");
  Verdict judged = witness->Judge();
  if (checked && !SameVerdict(*checked, judged)) {
    throw Trouble("the tool's own load and the library's disagree");
  }
  return judged;
}

}  // namespace ptpc
