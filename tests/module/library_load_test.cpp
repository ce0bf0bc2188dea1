// The library loaded at run time from the build tree, as a host loads it:
// its start-up brings in the resource module, its two entry points work, and
// unloading it releases the resource module.
#include <QoPTPCParser.h>
#include <QoPTPCParserRes.h>
#include <qo_message_hook.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"

namespace {

const WCHAR kLibrary[] = WSTR("QoPTPCParser.dll");
const WCHAR kResource[] = WSTR("QoPTPCParserRes.dll");

std::vector<std::u16string> messages;

void Record(const WCHAR* text, UINT) { messages.emplace_back(text); }

class LibraryLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    QoSetMessageBoxHook(&Record);
    ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr) << "loaded before the test";
  }
  void TearDown() override { QoSetMessageBoxHook(nullptr); }

  qo_test::ComScope com_;
};

std::u16string ResourceString(HMODULE module, UINT id) {
  WCHAR text[64] = {};
  LoadStringW(module, id, text, 64);
  return text;
}

TEST_F(LibraryLoad, StartsWithTheResourceModuleAndReleasesItWhenUnloaded) {
  HMODULE library = LoadLibraryW(kLibrary);
  ASSERT_NE(library, nullptr) << GetLastError();
  EXPECT_TRUE(messages.empty());
  HMODULE resource = GetModuleHandleW(kResource);
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(ResourceString(resource, IDS_QOPTPC_PRODUCT_NAME), u"QoPTPCParser");
  EXPECT_EQ(ResourceString(resource, IDS_QOPTPC_VERSION), u"" QO_PROJECT_VERSION);
  EXPECT_EQ(ResourceString(resource, IDS_QOPTPC_DESCRIPTION), u"Print Schema reader");

  auto readTicket =
      reinterpret_cast<decltype(&getPrintTicket)>(GetProcAddress(library, "getPrintTicket"));
  auto readCapabilities = reinterpret_cast<decltype(&getPrintCapabilities)>(
      GetProcAddress(library, "getPrintCapabilities"));
  ASSERT_NE(readTicket, nullptr);
  ASSERT_NE(readCapabilities, nullptr);
  // The library's dependency exports it, the library does not.
  EXPECT_EQ(GetProcAddress(library, "SysAllocString"), nullptr);
  std::unique_ptr<PrintTicketData> ticket(readTicket(qo_test::StreamOf(
      qo_test::Ticket("<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">"
                      "<psf:Value xsi:type=\"xsd:integer\">3</psf:Value></psf:ParameterInit>"))));
  EXPECT_EQ(ticket->copies, 3);
  std::unique_ptr<PrintCapabilitiesData> capabilities(readCapabilities(
      qo_test::StreamOf(qo_test::Capabilities("<psf:Feature name=\"psk:PageOrientation\"/>")),
      false));
  EXPECT_EQ(capabilities->features.size(), 1u);

  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
  EXPECT_EQ(GetModuleHandleW(kResource), nullptr);
  EXPECT_TRUE(messages.empty());
}

// Like the platform's DllMain, the start-up runs when the module is mapped,
// not at every LoadLibraryW; the last FreeLibrary shuts it down, and a new
// load starts it again.
TEST_F(LibraryLoad, StartsOncePerMappingOfTheModule) {
  HMODULE first = LoadLibraryW(kLibrary);
  HMODULE second = LoadLibraryW(kLibrary);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_NE(GetModuleHandleW(kResource), nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleW(kResource), nullptr);

  HMODULE again = LoadLibraryW(kLibrary);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(GetModuleHandleW(kResource), nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(GetModuleHandleW(kResource), nullptr);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
