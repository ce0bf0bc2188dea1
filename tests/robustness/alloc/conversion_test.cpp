// An 8-bit conversion of the COM support that runs out of memory must end in
// E_OUTOFMEMORY or in std::bad_alloc, as every other allocation does; the
// host tells out-of-memory by that code.
#include <comdef.h>
#include <qo_alloc_fail.h>

#include <new>

#include <gtest/gtest.h>

namespace {

TEST(ConversionOutOfMemory, RaisesEOutOfMemory) {
  HRESULT raised = S_OK;
  bool badAlloc = false;
  BSTR converted = nullptr;
  QoAllocFailArm(1, true);
  try {
    converted = _com_util::ConvertStringToBSTR("SelectionNamespaces");
  } catch (const _com_error& error) {
    raised = error.Error();
  } catch (const std::bad_alloc&) {
    badAlloc = true;
  }
  QoAllocFailDisarm();
  SysFreeString(converted);
  EXPECT_TRUE(badAlloc || raised == E_OUTOFMEMORY) << std::hex << raised;
}

}  // namespace
