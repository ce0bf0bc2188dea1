/*
 * Checks the C++ support layer over COM: raising HRESULTs as exceptions, the smart pointers, and
 * the string and variant wrappers. Many cases put the objects in an inner block, or release them
 * by hand, before comparing live counts, because a reference still held would look like a leak.
 * Failures that are hard to provoke are armed through failpoints just before the call that should
 * meet them.
 */
#include <comdef.h>
#include <msxml6.h>
#include <shlwapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "qo_test_com.h"

namespace {

// A null _bstr_t becomes an empty string, since a std::basic_string must not be built from a null
// pointer.
std::basic_string<WCHAR> Text(const _bstr_t& text) {
  return !text ? std::basic_string<WCHAR>()
               : std::basic_string<WCHAR>(static_cast<const WCHAR*>(text));
}

// Leaves the description in the calling thread's slot. Both local references are dropped, so the
// slot alone keeps the object alive.
void PostDescription(const WCHAR* text) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(text));
  IErrorInfoPtr info(create);
  create->Release();
  SetErrorInfo(0, info);
}

// What the fake object claims to support, and whether the exception should then carry the posted
// description.
struct RaiseCase {
  const char* label;
  bool offersSupport;
  bool supportsThatInterface;
  bool expectInfo;
};

// Posted error info may stem from some earlier call. It is attached only if the object says,
// through ISupportErrorInfo, that it reports errors for the very interface that failed.
TEST(ComIssueErrorEx, CarriesErrorInfoOnlyWhenTheObjectSupportsIt) {
  const RaiseCase cases[] = {
      {"supports the interface", true, true, true},
      {"supports another interface", true, false, false},
      {"no ISupportErrorInfo", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    qo_test::LiveCounts live;
    // The failure below is raised for IID_IXMLDOMNode, so an object naming IID_IXMLDOMNodeList
    // stands for support of the wrong interface.
    auto* object = new qo_test::FakeObject(
        c.offersSupport, c.supportsThatInterface ? IID_IXMLDOMNode : IID_IXMLDOMNodeList);
    PostDescription(WSTR("it broke"));
    try {
      _com_issue_errorex(E_FAIL, object, IID_IXMLDOMNode);
      ADD_FAILURE() << "nothing raised";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_FAIL);
      IErrorInfo* info = error.ErrorInfo();
      EXPECT_EQ(info != nullptr, c.expectInfo);
      // ErrorInfo() hands out a reference of its own, which the caller must release.
      if (info != nullptr) info->Release();
      EXPECT_EQ(Text(error.Description()), c.expectInfo ? WSTR("it broke") : WSTR(""));
    }
    // Back at one reference: asking the object for its support left none behind.
    EXPECT_EQ(object->refs(), 1u);
    object->Release();
    // Where the info was not attached it can still sit in the thread's slot, and would count as a
    // live object.
    qo_test::ClearErrorInfo();
    live.ExpectUnchanged();
  }
}

TEST(ComRaiseError, GoesThroughTheInstalledHandler) {
  // Static, because a lambda that captures nothing is needed to convert to the plain function
  // pointer the handler is.
  static HRESULT seen = S_OK;
  // The handler must not return, so it throws; an int cannot be mistaken for the default
  // _com_error. It also owns the reference passed to it.
  _set_com_error_handler([](HRESULT hr, IErrorInfo* info) {
    seen = hr;
    if (info != nullptr) info->Release();
    throw 42;
  });
  EXPECT_THROW(_com_issue_error(E_INVALIDARG), int);
  EXPECT_EQ(seen, E_INVALIDARG);
  // Null brings the default handler back. The setting is global, so leaving the lambda in place
  // would change what later cases catch.
  _set_com_error_handler(nullptr);
  EXPECT_THROW(_com_issue_error(E_INVALIDARG), _com_error);
}

TEST(ComError, CopiesShareTheErrorInfoByReference) {
  qo_test::LiveCounts live;
  {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    create->Release();
    // `info` is not released here for that reason. The copy and the assigned object add references
    // of their own, and the counts after the block show that they were all given back.
    _com_error original(E_POINTER, info);  // takes over the reference
    _com_error copy = original;
    _com_error assigned(S_OK);
    assigned = copy;
    EXPECT_EQ(assigned.Error(), E_POINTER);
    EXPECT_EQ(std::basic_string<WCHAR>(assigned.ErrorMessage()), WSTR("Invalid pointer"));
    // A code without a known message is shown by its hexadecimal value instead.
    EXPECT_EQ(
        std::basic_string<WCHAR>(_com_error(static_cast<HRESULT>(0x80041234u)).ErrorMessage()),
        WSTR("Unknown error 0x80041234"));
  }
  live.ExpectUnchanged();
}

// Using an empty pointer raises an exception instead of reading through null. This holds for the
// arrow, for the dereference and even for Release, which therefore may not be called on an empty
// pointer as a harmless reset.
TEST(ComPtr, NullReferenceRaisesEPointer) {
  IStreamPtr stream;
  try {
    stream->Commit(0);
    ADD_FAILURE() << "nothing raised";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
    EXPECT_EQ(error.ErrorInfo(), nullptr);
  }
  EXPECT_THROW(stream.Release(), _com_error);
  EXPECT_THROW(*stream, _com_error);
}

// These define IXMLDOMDocument2Ptr and IXMLDOMNodePtr, each tied to the interface id it queries
// for.
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);

TEST(ComPtr, OwnsOneReferenceAndQueriesOtherInterfaces) {
  qo_test::ComScope com;
  qo_test::LiveCounts live;
  {
    IXMLDOMDocument2Ptr document;
    ASSERT_EQ(document.CreateInstance(CLSID_DOMDocument60, nullptr, 23), S_OK);
    IXMLDOMNodePtr node(document);  // a query
    ASSERT_TRUE(node);
    IXMLDOMNodePtr copy = node;
    // A move hands the reference over and leaves the source null.
    IXMLDOMNodePtr moved = std::move(copy);
    EXPECT_FALSE(copy);
    IStreamPtr notAStream(document);  // refused with E_NOINTERFACE: null, no raise
    EXPECT_FALSE(notAStream);
    // Detach gives the pointer up without a Release and Attach takes it without an AddRef, so the
    // pair leaves the count as it was.
    IXMLDOMNode* raw = moved.Detach();
    moved.Attach(raw);
    *&node = nullptr;
    // Taking the address had already released the interface held, so the null written through it
    // loses no reference.
    EXPECT_FALSE(node);
  }
  live.ExpectUnchanged();
}

// CreateInstance creates the object, runs it and then queries for the pointer's interface. A
// failure at each stage must come back as a result, not an exception, and leave the pointer empty.
TEST(ComPtr, CreateInstanceReportsCreationFailures) {
  qo_test::FailpointScope disarm;
  IXMLDOMDocument2Ptr document;
  EXPECT_EQ(document.CreateInstance(CLSID_DOMDocument60, nullptr, 23), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(document);
  qo_test::ComScope com;
  // Left at its defaults, the armed failure comes back as E_FAIL.
  QoFailure fail;
  QoFailArm(QoFailOp::OleRun, &fail);
  EXPECT_EQ(document.CreateInstance(CLSID_DOMDocument60, nullptr, 23), E_FAIL);
  EXPECT_FALSE(document);
  QoFailArm(QoFailOp::QueryDocument2, &fail);
  EXPECT_EQ(document.CreateInstance(CLSID_DOMDocument60, nullptr, 23), E_FAIL);
  EXPECT_FALSE(document);
}

// A constructor has no result to return, so a failed conversion or allocation has to be raised.
// The counts at the end show that the failed attempts left no string behind.
TEST(BstrT, ConvertsAnsiTextOrRaisesFromTheLastError) {
  qo_test::FailpointScope disarm;
  qo_test::LiveCounts live;
  {
    _bstr_t plain("xmlns:psf='urn:x'");
    EXPECT_EQ(std::basic_string<WCHAR>(plain), WSTR("xmlns:psf='urn:x'"));
    _bstr_t western("caf\xE9 \x80");  // windows-1252: é and the euro sign
    EXPECT_EQ(std::basic_string<WCHAR>(western), WSTR("caf\u00E9 \u20AC"));
    try {
      // The byte 0x81 has no character in windows-1252, unlike 0x80 above.
      _bstr_t unmapped("\x81");
      ADD_FAILURE() << "nothing raised";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    }
    QoFailure fail;
    fail.hr = E_OUTOFMEMORY;
    QoFailArm(QoFailOp::AnsiConversion, &fail);
    try {
      _bstr_t failed("SelectionNamespaces");
      ADD_FAILURE() << "nothing raised";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
    }
    QoFailArm(QoFailOp::BstrAlloc, &fail);
    EXPECT_THROW(_bstr_t("SelectionNamespaces"), _com_error);
    _bstr_t copy = plain;
    EXPECT_TRUE(copy == plain);
    // The copy has equal text in a BSTR of its own, so each object frees a different one.
    EXPECT_NE(copy.GetBSTR(), plain.GetBSTR());
  }
  live.ExpectUnchanged();
}

// length() reads the prefix, so embedded nulls count and a null BSTR is empty.
TEST(BstrT, LengthIsTheBstrsOwn) {
  qo_test::LiveCounts live;
  {
    // The null in second place tells the prefix from a search for the end: with n = 3 the length
    // is 3, where counting up to the null would give 1.
    const WCHAR kUnits[] = {WSTR('a'), 0, WSTR('b'), WSTR('c'), WSTR('d'), WSTR('e')};
    for (UINT n = 0; n <= 6; ++n) {
      // False makes the object take the BSTR over instead of copying it, so it also frees it. With
      // n = 0 this is an empty string that is not null.
      _bstr_t text(SysAllocStringLen(kUnits, n), false);
      EXPECT_EQ(text.length(), n);
      EXPECT_EQ(_bstr_t::LengthOf(text.GetBSTR()), SysStringLen(text.GetBSTR()));
    }
    EXPECT_EQ(_bstr_t().length(), 0u);
  }
  live.ExpectUnchanged();
}

// Copying a variant that holds an interface shares the pointer and adds a reference; when that
// copy fails, the constructor raises the bare HRESULT.
TEST(VariantT, CopyFailureRaisesWithoutErrorInfo) {
  qo_test::FailpointScope disarm;
  qo_test::LiveCounts live;
  {
    IStream* stream = SHCreateMemStream(nullptr, 0);
    ASSERT_NE(stream, nullptr);
    _variant_t holder(stream);  // takes a reference
    stream->Release();
    EXPECT_EQ(holder.vt, VT_UNKNOWN);
    _variant_t copy = holder;
    EXPECT_EQ(copy.punkVal, holder.punkVal);
    QoFailure fail;
    fail.hr = E_OUTOFMEMORY;
    // Without this the failure might come with error info, and the check for null below would say
    // nothing about the variant's own raise.
    fail.errorInfo = false;
    QoFailArm(QoFailOp::VariantCopy, &fail);
    try {
      _variant_t failed = holder;
      ADD_FAILURE() << "nothing raised";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
      EXPECT_EQ(error.ErrorInfo(), nullptr);
    }
    // Narrow text is converted and stored as a BSTR that the variant owns and frees.
    _variant_t text("SelectionNamespaces");
    EXPECT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::basic_string<WCHAR>(text.bstrVal), WSTR("SelectionNamespaces"));
  }
  live.ExpectUnchanged();
}

}  // namespace
