// An 8-bit conversion that runs out of memory must end in ERROR_OUTOFMEMORY,
// whose HRESULT is E_OUTOFMEMORY, as every other allocation does: the host
// tells out-of-memory by that code. The ANSI page converts straight into the
// caller's buffer, so the COM support's conversion cannot run out at all.
#include <comdef.h>
#include <qo_alloc_fail.h>

#include <new>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ConversionOutOfMemory, Utf8EndsInOutOfMemory) {
  // Longer than a string keeps without a buffer of its own.
  const char text[] = "caf\xC3\xA9 au lait, cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e";
  WCHAR buffer[64];
  QoAllocFailArm(1, true);
  int converted = MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, 64);
  DWORD reason = GetLastError();
  QoAllocFailDisarm();
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(HRESULT_FROM_WIN32(reason), E_OUTOFMEMORY);
}

TEST(ConversionOutOfMemory, AnsiNeedsNoMemory) {
  HRESULT raised = S_OK;
  BSTR converted = nullptr;
  QoAllocFailArm(1, true);
  try {
    converted = _com_util::ConvertStringToBSTR("SelectionNamespaces");
  } catch (const _com_error& error) {
    raised = error.Error();
  } catch (const std::bad_alloc&) {
    raised = E_OUTOFMEMORY;
  }
  unsigned long fired = QoAllocFailFired();
  QoAllocFailDisarm();
  EXPECT_EQ(raised, S_OK) << std::hex << raised;
  EXPECT_EQ(fired, 0u);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(std::u16string(converted), u"SelectionNamespaces");
  SysFreeString(converted);
}

}  // namespace
