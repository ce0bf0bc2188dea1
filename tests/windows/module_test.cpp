// The DLL as a host on Windows meets it: loaded by full path from a folder
// of its own (as a print spooler loads a driver), with LoadLibraryW and with
// LoadLibraryExW's altered search path, started by its DllMain, two exports,
// a version resource in each DLL, and a start-up that fails without its
// resource module. The program lives in a folder that holds neither DLL; the
// library's folder is the build's bin/ or the program's argument.
#include <QoPTPCParser.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Loads the library in the ways of kLoadWays and checks what the process, the loader and the
// file's resources then show. The fixture joins COM, holds a patch that records message boxes in
// `shown` instead of displaying them, and insists that the library is not loaded yet. The loading
// tests must leave the library unloaded after each way, or the next load would not run its
// start-up. The DLLs are taken from the folder below, which main may replace before the tests run.
std::wstring libraryFolder = QO_WINDOWS_BIN_DIR;

std::wstring InLibraryFolder(const wchar_t* file) { return libraryFolder + L"\\" + file; }

// Paths as the loader answers them: backslashes, any letter case.
bool SamePath(std::wstring a, std::wstring b) {
  // Both parameters are copies, so they can be normalised in place: C:/bin/a.dll and c:\BIN\A.DLL
  // come out equal.
  for (std::wstring* path : {&a, &b}) {
    for (wchar_t& c : *path) c = c == L'/' ? L'\\' : c;
  }
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

std::wstring ModuleFile(HMODULE module) {
  // Room for the longest extended path. The call returns the length without the terminator, to
  // which the string is then cut; a failure returns 0 and so gives an empty path.
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

struct Shown {
  std::wstring text;
  std::wstring caption;
  UINT type;
  // Lets a test compare the whole record with an expected vector, which checks the number of boxes
  // along with their contents.
  bool operator==(const Shown&) const = default;
};
std::vector<Shown> shown;

// Answers at once as if OK had been clicked, so the library's start-up goes on; null strings are
// recorded as empty ones.
int WINAPI CatchMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  shown.push_back({text != nullptr ? text : L"", caption != nullptr ? caption : L"", type});
  return IDOK;
}

// The library shows its message box from inside the loader, and nobody
// would dismiss it here: for the scope's life user32's MessageBoxW jumps to
// CatchMessageBox instead, so that the library's own import of it lands
// there too.
class MessageBoxCatcher {
 public:
  // The reference taken on user32 keeps the patched code mapped until the destructor has put the
  // old bytes back.
  MessageBoxCatcher() : user32_(LoadLibraryW(L"user32.dll")) {
    target_ = reinterpret_cast<BYTE*>(GetProcAddress(user32_, "MessageBoxW"));
    if (target_ == nullptr) return;
    // mov rax, CatchMessageBox; jmp rax
    BYTE jump[kJumpSize] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    // The address fills the eight bytes after the two opcode bytes, lowest byte first:
    // 0x00007FF612345678 becomes 78 56 34 12 F6 7F 00 00. With the two bytes of the jump that
    // makes 2 + 8 + 2 = 12, kJumpSize. rax carries no argument in the x64 calling convention, so
    // CatchMessageBox receives its parameters untouched.
    auto address = reinterpret_cast<std::uintptr_t>(&CatchMessageBox);
    std::memcpy(jump + 2, &address, sizeof address);
    // The original bytes must be saved before the jump overwrites them, as the destructor restores
    // from this copy.
    std::memcpy(saved_, target_, kJumpSize);
    Write(jump);
  }
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;
  ~MessageBoxCatcher() {
    if (target_ != nullptr) Write(saved_);
    FreeLibrary(user32_);
  }
  bool active() const { return target_ != nullptr; }

 private:
  static constexpr std::size_t kJumpSize = 12;
  // Code pages are not writable, so the protection is lifted for the copy and then put back. The
  // page stays executable meanwhile, since other code on it may be running. The flush keeps the
  // processor from executing stale instructions.
  void Write(const BYTE* code) {
    DWORD old = 0;
    VirtualProtect(target_, kJumpSize, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(target_, code, kJumpSize);
    VirtualProtect(target_, kJumpSize, old, &old);
    FlushInstructionCache(GetCurrentProcess(), target_, kJumpSize);
  }

  HMODULE user32_;
  BYTE* target_ = nullptr;
  BYTE saved_[kJumpSize] = {};
};

struct LoadWay {
  const char* name;
  // A plain function pointer, to which the lambdas below convert because they capture nothing.
  HMODULE (*load)(const std::wstring& path);
};

const LoadWay kLoadWays[] = {
    {"LoadLibraryW", [](const std::wstring& path) { return LoadLibraryW(path.c_str()); }},
    {"LoadLibraryExW, altered search path",
     [](const std::wstring& path) {
       // With this flag the search for the DLL's own dependencies starts in the DLL's folder
       // instead of the program's; it calls for a full path.
       return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
     }},
};

// A module handle is the address at which the image is mapped, and the offsets in its headers
// count from there. So the export directory can be read straight from memory: DOS header, NT
// headers, data directory, then the array of name offsets.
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
  // An export without a name has an entry among the functions but none among the names, so the set
  // alone would not reveal it.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "an export by ordinal only";
  return result;
}

// A file that cannot be opened gives an empty vector, which the caller has to check for.
std::vector<BYTE> ReadFile(const std::string& path) {
  std::vector<BYTE> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    // An int, as a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<BYTE>(c));
    std::fclose(file);
  }
  return bytes;
}

// A failed ASSERT leaves this helper alone, not the test that called it, so the caller still goes
// on to unload the library.
void ExpectReadsATicket(HMODULE library) {
  // Through void*, as FARPROC has a signature of its own.
  auto read = reinterpret_cast<PrintTicketData* (*)(IStream*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "getPrintTicket")));
  ASSERT_NE(read, nullptr);
  std::vector<BYTE> bytes = ReadFile(QO_EXAMPLES_DIR "/print-ticket.xml");
  ASSERT_FALSE(bytes.empty());
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  PrintTicketData* ticket = read(stream);
  // The ticket is examined after the stream's release and is the caller's to delete.
  stream->Release();
  EXPECT_EQ(ticket->copies, 2);
  EXPECT_EQ(ticket->features.size(), 11u);
  delete ticket;
}

// A new folder under the user's temporary folder that holds a copy of the
// library alone; removed with the object.
class LonelyLibrary {
 public:
  LonelyLibrary() {
    WCHAR temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // The path from GetTempPathW already ends in a backslash. The process id keeps runs at the
    // same time out of each other's folders.
    folder_ = std::wstring(temp) + L"qoptpc-alone-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    library_ = folder_ + L"\\QoPTPCParser.dll";
    // FALSE allows overwriting a copy left behind earlier. The copy cannot succeed without the
    // folder, so its result stands for the steps before it too.
    copied_ = CopyFileW(InLibraryFolder(L"QoPTPCParser.dll").c_str(), library_.c_str(), FALSE);
  }
  LonelyLibrary(const LonelyLibrary&) = delete;
  LonelyLibrary& operator=(const LonelyLibrary&) = delete;
  ~LonelyLibrary() {
    // The file goes first, since RemoveDirectoryW removes empty folders only.
    DeleteFileW(library_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  bool copied() const { return copied_ != FALSE; }
  const std::wstring& path() const { return library_; }

 private:
  std::wstring folder_;
  std::wstring library_;
  BOOL copied_ = FALSE;
};

class WindowsModule : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(catcher_.active());
    shown.clear();
    // If the library were still loaded, a further load would just raise its reference count and
    // skip DllMain, and the test would prove nothing.
    ASSERT_EQ(GetModuleHandleW(L"QoPTPCParser.dll"), nullptr) << "loaded before the test";
  }
  void TearDown() override { CoUninitialize(); }

  // A member, so the patch is in place before SetUp and is undone after TearDown.
  MessageBoxCatcher catcher_;
};

TEST_F(WindowsModule, LoadsByFullPathFromItsOwnFolderAndReadsThroughTheRealDom) {
  for (const LoadWay& way : kLoadWays) {
    SCOPED_TRACE(way.name);
    HMODULE library = way.load(InLibraryFolder(L"QoPTPCParser.dll"));
    ASSERT_NE(library, nullptr) << GetLastError();
    EXPECT_EQ(shown, std::vector<Shown>{});
    HMODULE res = GetModuleHandleW(L"QoPTPCParserRes.dll");
    ASSERT_NE(res, nullptr);
    // Being loaded is not enough: a module of the same name from elsewhere on the search path
    // would pass the check above.
    EXPECT_TRUE(SamePath(ModuleFile(res), InLibraryFolder(L"QoPTPCParserRes.dll")))
        << testing::PrintToString(ModuleFile(res));
    WCHAR version[32] = {};
    // String 2 of the resource module has to hold the project version; LoadStringW returns 0 when
    // there is no such string.
    EXPECT_GT(LoadStringW(res, 2, version, 32), 0);
    EXPECT_STREQ(version, QO_PROJECT_VERSION_W);
    EXPECT_EQ(ExportNames(library),
              (std::set<std::string>{"getPrintCapabilities", "getPrintTicket"}));

    ExpectReadsATicket(library);

    // This drops the last reference, so both modules must be gone; a resource module left loaded
    // would mean that the library did not let go of it.
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleW(L"QoPTPCParser.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"QoPTPCParserRes.dll"), nullptr);
  }
}

TEST_F(WindowsModule, EachDllNamesTheProductAndTheProjectVersion) {
  for (const wchar_t* module : {L"QoPTPCParser", L"QoPTPCParserRes"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(module)));
    std::wstring file = std::wstring(module) + L".dll";
    std::wstring path = InLibraryFolder(file.c_str());
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    // VerQueryValueW hands out pointers into `info`, so they are not freed and must not outlive
    // it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    // Two 16-bit parts share a DWORD: version 1.2.3 gives 0x00010002 here and 0x00030000 in the
    // lower half, whose last part is zero.
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(QO_PROJECT_VERSION_MAJOR << 16 | QO_PROJECT_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(QO_PROJECT_VERSION_PATCH << 16));
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"ProductName", L"QoPTPCParser"},
        {L"ProductVersion", QO_PROJECT_VERSION_W},
        {L"FileVersion", QO_PROJECT_VERSION_W},
        {L"OriginalFilename", file},
    };
    for (const auto& [key, expected] : values) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(key)));
      // The eight hex digits name the language and code page of the string block; the query finds
      // nothing if a DLL's resource uses another pair.
      std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
      WCHAR* value = nullptr;
      ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value),
                                 &length));
      EXPECT_EQ(std::wstring(value), expected);
    }
  }
}

TEST_F(WindowsModule, RefusesToStartAfterItsMessageWithoutItsResourceModule) {
  WCHAR found[MAX_PATH] = {};
  // A resource module found on the search path could let the lone copy start after all, so the
  // test stops here and names the file.
  ASSERT_EQ(SearchPathW(nullptr, L"QoPTPCParserRes.dll", nullptr, MAX_PATH, found, nullptr), 0u)
      << "the resource module is on the search path: " << testing::PrintToString(found);
  LonelyLibrary alone;
  ASSERT_TRUE(alone.copied());
  for (const LoadWay& way : kLoadWays) {
    SCOPED_TRACE(way.name);
    shown.clear();
    // Cleared so that the value read after the load cannot stem from an earlier call. It is read
    // before anything else runs that might change it.
    SetLastError(0);
    HMODULE library = way.load(alone.path());
    DWORD error = GetLastError();
    EXPECT_EQ(library, nullptr);
    // The loader's code for a DllMain that returned FALSE; a missing file or import would give a
    // different one.
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(shown, (std::vector<Shown>{{L"QoPTPCParserRes.dll not found", L"QoPTPCParser", MB_OK}}));
    EXPECT_EQ(GetModuleHandleW(L"QoPTPCParser.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"QoPTPCParserRes.dll"), nullptr);
  }
}

}  // namespace

// Usage: windows_module_test [GoogleTest flags] [FOLDER], FOLDER holding
// QoPTPCParser.dll and QoPTPCParserRes.dll (default: the build's bin/).
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has removed the flags it knows from argv, so what is left in first place is the
  // folder.
  if (argc > 1) {
    std::string folder = argv[1];
    libraryFolder.assign(folder.begin(), folder.end());
  }
  return RUN_ALL_TESTS();
}
