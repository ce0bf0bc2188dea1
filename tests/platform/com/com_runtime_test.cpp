#include <comdef.h>
#include <msxml6.h>
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "qo_test_com.h"

namespace {

// S_OK and S_FALSE both count as an initialisation and each needs its own CoUninitialize, while
// the refused RPC_E_CHANGED_MODE call adds nothing. Hence two uninitialise calls below balance
// three initialise calls, and creation is refused again afterwards.
TEST(CoInitializeEx, IsCountedPerThreadAndRemembersTheModel) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  std::thread([] {
    // Another thread starts uninitialised and may pick its own model.
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  }).join();
  CoUninitialize();
  CoUninitialize();
  // Starts at a non-null value so that the null check below proves the failing call cleared the
  // pointer itself.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

// What creating a document answered while the program's own statics were
// made, before main: the pieces' classes are registered by then.
HRESULT CreateDocumentAtStartUp() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return E_UNEXPECTED;
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&object));
  // The document has to go before CoUninitialize ends this thread's use of COM.
  if (object != nullptr) object->Release();
  CoUninitialize();
  return hr;
}
// Initialised dynamically, so the call runs before main; the result is kept here because the test
// can only look at it later.
const HRESULT createdAtStartUp = CreateDocumentAtStartUp();

TEST(CoCreateInstance, FindsTheBuiltInClassesBeforeTheProgramStarts) {
  EXPECT_EQ(createdAtStartUp, S_OK);
}

struct CreateCase {
  const char* label;
  const CLSID* clsid;
  DWORD context;
  const IID* iid;
  bool withOuter;
  HRESULT expected;
};

// Serves as an unknown interface too, since CLSID and IID are both GUIDs.
const GUID kUnknownClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(CoCreateInstance, AnswersByClassContextAndInterface) {
  qo_test::ComScope com;
  qo_test::LiveCounts live;
  qo_test::FakeObject* outer = new qo_test::FakeObject(false);
  const CreateCase cases[] = {
      {"document as IUnknown, context 23", &CLSID_DOMDocument60, 23, &IID_IUnknown, false, S_OK},
      {"document as IXMLDOMDocument2", &CLSID_DOMDocument60, CLSCTX_INPROC_SERVER,
       &IID_IXMLDOMDocument2, false, S_OK},
      {"unknown class", &kUnknownClass, CLSCTX_ALL, &IID_IUnknown, false, REGDB_E_CLASSNOTREG},
      {"local server only", &CLSID_DOMDocument60, CLSCTX_LOCAL_SERVER, &IID_IUnknown, false,
       REGDB_E_CLASSNOTREG},
      {"unknown interface", &CLSID_DOMDocument60, CLSCTX_ALL, &kUnknownClass, false,
       E_NOINTERFACE},
      {"aggregation", &CLSID_DOMDocument60, CLSCTX_ALL, &IID_IUnknown, true,
       CLASS_E_NOAGGREGATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IUnknown* object = nullptr;
    HRESULT hr = CoCreateInstance(*c.clsid, c.withOuter ? outer : nullptr, c.context, *c.iid,
                                  reinterpret_cast<void**>(&object));
    EXPECT_EQ(hr, c.expected);
    // An object must come back exactly when the call succeeds, so a failing row may not hand one
    // out.
    EXPECT_EQ(object != nullptr, SUCCEEDED(hr));
    if (object != nullptr) {
      EXPECT_EQ(OleRun(object), S_OK);
      object->Release();
    }
  }
  outer->Release();
  live.ExpectUnchanged();
}

TEST(CoCreateInstance, FailpointsOfCreationAndRunning) {
  qo_test::ComScope com;
  qo_test::FailpointScope disarm;
  QoFailure fail;
  fail.hr = E_OUTOFMEMORY;
  // The armed failure is used up by one call: the first creation reports E_OUTOFMEMORY and the
  // same call straight after it succeeds. OleRun below behaves alike.
  QoFailArm(QoFailOp::CoCreateInstance, &fail);
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            E_OUTOFMEMORY);
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  QoFailArm(QoFailOp::OleRun, &fail);
  EXPECT_EQ(OleRun(object), E_OUTOFMEMORY);
  EXPECT_EQ(OleRun(object), S_OK);
  object->Release();
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

// A class object that counts what it creates and hands each creation on to
// the stand-in's own class object.
class CountingClassObject : public qo_test::ComObject<IClassFactory> {
 public:
  // Takes no reference on the inner class object, so the caller must keep that alive for as long
  // as this one can be asked to create.
  explicit CountingClassObject(IClassFactory* inner) : inner_(inner) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    ++created;
    return inner_->CreateInstance(outer, riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  // Not atomic, so creations must not overlap; the test joins its second thread before it creates
  // again or reads the count.
  int created = 0;

 private:
  bool Offers(REFIID riid) const override { return IsEqualIID(riid, IID_IClassFactory); }
  IClassFactory* inner_;
};

// The calling thread must already have initialised COM.
HRESULT CreateDocument() {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&object));
  if (object != nullptr) object->Release();
  return hr;
}

// A program's class object serves every creation of its class, on every
// thread, until it is revoked; then the stand-in's own class does again.
TEST(CoRegisterClassObject, ServesCreationsUntilRevoked) {
  qo_test::ComScope com;
  qo_test::LiveCounts live;
  IClassFactory* builtIn = nullptr;
  // Fetched before the registration below; afterwards the same request would return the counting
  // object, which would then have nothing built in to forward to.
  ASSERT_EQ(CoGetClassObject(CLSID_DOMDocument60, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&builtIn)),
            S_OK);
  auto* counting = new CountingClassObject(builtIn);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_DOMDocument60, counting, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  // One reference is the test's own, the other is held by the registration until it is revoked.
  EXPECT_EQ(counting->refs(), 2u);
  EXPECT_EQ(CreateDocument(), S_OK);
  std::thread([] {
    qo_test::ComScope threadCom;
    EXPECT_EQ(CreateDocument(), S_OK);
  }).join();
  IClassFactory* found = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_DOMDocument60, CLSCTX_ALL, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&found)),
            S_OK);
  EXPECT_EQ(found, static_cast<IClassFactory*>(counting));
  found->Release();
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CreateDocument(), S_OK);
  // One creation on this thread and one on the other; the third came after the revocation and
  // bypassed this object, and CoGetClassObject alone creates nothing.
  EXPECT_EQ(counting->created, 2);
  EXPECT_EQ(counting->refs(), 1u);
  counting->Release();
  builtIn->Release();
  live.ExpectUnchanged();
}

TEST(CoRegisterClassObject, RefusesWhatCannotServe) {
  qo_test::ComScope com;
  auto* notAFactory = new qo_test::FakeObject(false);
  // Non-zero at first, so that the zero below shows the refused call reset it.
  DWORD cookie = 7;
  EXPECT_EQ(CoRegisterClassObject(CLSID_DOMDocument60, notAFactory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            E_NOINTERFACE);
  EXPECT_EQ(cookie, 0u);
  // The same object now gets E_INVALIDARG instead of E_NOINTERFACE, so the context is judged
  // before the interface.
  EXPECT_EQ(CoRegisterClassObject(CLSID_DOMDocument60, notAFactory, CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            E_INVALIDARG);
  notAFactory->Release();
  IUnknown* object = nullptr;
  EXPECT_EQ(CoGetClassObject(kUnknownClass, CLSCTX_ALL, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST(ErrorInfo, IsPerThreadAndHandedOverOnce) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(WSTR("broken")));
  create->SetGUID(IID_IXMLDOMNode);
  // The smart pointer queries for IErrorInfo and keeps its own reference, which is why the
  // creating pointer can be released next.
  IErrorInfoPtr info(create);
  create->Release();
  ASSERT_TRUE(info);
  EXPECT_EQ(SetErrorInfo(0, info), S_OK);

  std::thread([] {
    IErrorInfo* other = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
    EXPECT_EQ(other, nullptr);
  }).join();

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  EXPECT_EQ(taken, info.GetInterfacePtr());
  BSTR description = nullptr;
  EXPECT_EQ(taken->GetDescription(&description), S_OK);
  EXPECT_EQ(std::u16string(description), u"broken");
  SysFreeString(description);
  GUID guid;
  taken->GetGUID(&guid);
  EXPECT_TRUE(IsEqualGUID(guid, IID_IXMLDOMNode));
  taken->Release();
  // The first GetErrorInfo emptied the thread's slot, so a second finds nothing.
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
}

// The thread never collects its error object. Its own pointers are gone when the lambda returns,
// leaving only the slot's reference, and the join makes sure the thread has ended before the
// counts are compared.
TEST(ErrorInfo, ThreadEndReleasesWhatItHeld) {
  qo_test::LiveCounts live;
  std::thread([] {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    IErrorInfoPtr info(create);
    create->Release();
    SetErrorInfo(0, info);
  }).join();
  live.ExpectUnchanged();
}

}  // namespace
