/*
 * Checks the string and variant calls of OLE Automation: BSTR layout, null handling and length
 * limits, then how VariantCopy and VariantClear own what a variant holds. Tests that allocate
 * compare live-object counts before and after, so a forgotten free fails them. Failure tests arm a
 * failpoint for a chosen operation, and a scope object declared first disarms it on leaving the
 * test.
 */
#include <windows.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_com.h"

namespace {

TEST(Bstr, IsLengthPrefixedAndNullTerminated) {
  qo_test::LiveCounts live;
  // The null in the middle shows that the length comes from the argument, not from a scan: 3
  // units, so 6 bytes. That byte count sits in the four bytes just before the pointer.
  const WCHAR text[] = {u'a', 0, u'b'};
  BSTR value = SysAllocStringLen(text, 3);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(SysStringLen(value), 3u);
  EXPECT_EQ(SysStringByteLen(value), 6u);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(value)[-1], 6u);
  EXPECT_EQ(value[1], 0);
  EXPECT_EQ(value[3], 0);
  SysFreeString(value);

  BSTR copy = SysAllocString(WSTR("hello"));
  EXPECT_EQ(SysStringLen(copy), 5u);
  EXPECT_EQ(std::u16string(copy), u"hello");
  SysFreeString(copy);

  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(zeroed[0], 0);
  SysFreeString(zeroed);
  live.ExpectUnchanged();
}

TEST(Bstr, NullIsTheEmptyString) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(WSTR(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, RefusesImpossibleLengthsAndHonoursItsFailpoint) {
  qo_test::FailpointScope disarm;
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
  // Twice 0x7FFFFFFF is 0xFFFFFFFE, which still fits a 32-bit byte count, but the prefix and
  // terminator push the total past 32 bits.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
  QoFailure fail;
  // The first allocation passes and the second fails, so the fired count is 1.
  fail.nth = 2;
  QoFailArm(QoFailOp::BstrAlloc, &fail);
  BSTR first = SysAllocString(WSTR("x"));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(SysAllocString(WSTR("x")), nullptr);
  EXPECT_EQ(QoFailFired(QoFailOp::BstrAlloc), 1u);
  SysFreeString(first);
}

// A minimal object that counts its references.
struct Counted : IUnknown {
  // Release only counts and never deletes, so the object can live on the stack.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST(Variant, CopyDuplicatesStringsAndReferencesObjects) {
  qo_test::LiveCounts live;
  VARIANT source;
  VariantInit(&source);
  EXPECT_EQ(source.vt, VT_EMPTY);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(WSTR("text"));

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"text");

  Counted object;
  VariantClear(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = &object;
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);  // frees the copied BSTR first
  EXPECT_EQ(object.refs, 2u);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 1u);
  // The variant borrowed the object without AddRef, so VariantClear here would release the test's
  // own reference.
  source.vt = VT_EMPTY;
  live.ExpectUnchanged();
}

TEST(Variant, FailuresLeaveNothingBehind) {
  qo_test::FailpointScope disarm;
  qo_test::LiveCounts live;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(WSTR("text"));
  VARIANT copy;
  VariantInit(&copy);

  QoFailure fail;
  fail.hr = E_OUTOFMEMORY;
  QoFailArm(QoFailOp::VariantCopy, &fail);
  EXPECT_EQ(VariantCopy(&copy, &source), E_OUTOFMEMORY);
  EXPECT_EQ(copy.vt, VT_EMPTY);

  // This failure comes later, while the string is being duplicated, and the target must still end
  // up empty.
  QoFailArm(QoFailOp::BstrAlloc, &fail);
  EXPECT_EQ(VariantCopy(&copy, &source), E_OUTOFMEMORY);
  EXPECT_EQ(copy.vt, VT_EMPTY);

  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x4000;
  EXPECT_EQ(VariantCopy(&copy, &odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  VariantClear(&source);
  live.ExpectUnchanged();
}

}  // namespace
