// The DLL as a host on Windows meets it: loaded by name, started by its
// DllMain, two exports, and a start-up that fails without its resource
// module. The program lives in a folder of its own that holds the library
// and qoplatform.dll but not the resource module.
#include <QoPTPCParser.h>
#include <qo_message_hook.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::wstring kBin = QO_WINDOWS_BIN_DIR;

std::vector<std::wstring> shownMessages;
void TakeMessage(const WCHAR* text, UINT) { shownMessages.emplace_back(text); }

std::set<std::string> ExportNames(HMODULE module) {
  auto base = reinterpret_cast<const BYTE*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  std::set<std::string> result;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    result.insert(reinterpret_cast<const char*>(base + names[i]));
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
  return result;
}

std::vector<BYTE> ReadFile(const std::string& path) {
  std::vector<BYTE> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<BYTE>(c));
    std::fclose(file);
  }
  return bytes;
}

class WindowsModule : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(WindowsModule, StartsWithItsResourceModuleAndReadsThroughTheRealDom) {
  HMODULE res = LoadLibraryW((kBin + L"/QoPTPCParserRes.dll").c_str());
  ASSERT_NE(res, nullptr);
  HMODULE library = LoadLibraryW((kBin + L"/QoPTPCParser.dll").c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  EXPECT_EQ(ExportNames(library),
            (std::set<std::string>{"getPrintCapabilities", "getPrintTicket"}));

  WCHAR version[32] = {};
  EXPECT_GT(LoadStringW(res, 2, version, 32), 0);
  EXPECT_STREQ(version, QO_PROJECT_VERSION_W);

  // Through void*, as FARPROC has a signature of its own.
  auto read = reinterpret_cast<PrintTicketData* (*)(IStream*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "getPrintTicket")));
  ASSERT_NE(read, nullptr);
  std::vector<BYTE> bytes = ReadFile(QO_EXAMPLES_DIR "/print-ticket.xml");
  ASSERT_FALSE(bytes.empty());
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  PrintTicketData* ticket = read(stream);
  stream->Release();
  EXPECT_EQ(ticket->copies, 2);
  EXPECT_EQ(ticket->features.size(), 11u);
  delete ticket;

  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(FreeLibrary(res));
}

TEST_F(WindowsModule, VersionResourceNamesTheProductAndVersion) {
  std::wstring path = kBin + L"/QoPTPCParserRes.dll";
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  for (const auto& [key, expected] :
       {std::pair<const wchar_t*, const wchar_t*>{L"\\StringFileInfo\\040904B0\\ProductName",
                                                  L"QoPTPCParser"},
        {L"\\StringFileInfo\\040904B0\\ProductVersion", QO_PROJECT_VERSION_W}}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(key)));
    WCHAR* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, expected);
  }
}

TEST_F(WindowsModule, RefusesToStartWithoutItsResourceModule) {
  QoSetMessageBoxHook(&TakeMessage);
  SetLastError(0);
  HMODULE library =
      LoadLibraryW(L"QoPTPCParser.dll");  // beside this program, without QoPTPCParserRes.dll
  DWORD error = GetLastError();
  QoSetMessageBoxHook(nullptr);
  EXPECT_EQ(library, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(shownMessages, std::vector<std::wstring>{L"QoPTPCParserRes.dll not found"});
  EXPECT_EQ(GetModuleHandleW(L"QoPTPCParser.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"QoPTPCParserRes.dll"), nullptr);
}

}  // namespace
