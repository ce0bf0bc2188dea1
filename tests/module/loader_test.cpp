// The loader's module names, its failures, GetProcAddress and LoadStringW,
// over the resource module of the build tree.
#include <windows.h>
#include <QoPTPCParserRes.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

const WCHAR kResource[] = WSTR("QoPTPCParserRes.dll");

// Widens byte by byte, which is right for ASCII only: a byte of a UTF-8 sequence would become a
// code unit of its own. The names and paths given to it must therefore be plain ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Gives the directory without a trailing slash, so callers put the "/" before the file name
// themselves.
std::string ResourceDirectory() {
  return std::filesystem::path(QO_RESOURCE_FILE).parent_path().string();
}

// Loaded modules are state of the whole process, so a case must begin and end with the resource
// module unmapped. A missed FreeLibrary shows in TearDown of the case that leaked it, and the
// assertion in SetUp keeps a later case from running against the leftover mapping.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetModuleHandleW(kResource), nullptr); }
  // Every case gives back what it loaded.
  void TearDown() override { EXPECT_EQ(GetModuleHandleW(kResource), nullptr); }
};

// Spellings with and without the platform's extension, with the "lib" prefix and with a directory
// must all end at one mapping, which shows as the same handle for each.
TEST_F(Loader, MapsPlatformNamesAndPathsToTheSharedObject) {
  const std::string directory = ResourceDirectory();
  // The last path leaves the directory and comes back through "lib", so it resolves only if the
  // build puts the module in a directory of that name.
  const std::string names[] = {
      "QoPTPCParserRes.dll",
      "QoPTPCParserRes.DLL",
      "QoPTPCParserRes",
      "libQoPTPCParserRes.so",
      directory + "/QoPTPCParserRes.dll",
      directory + "/libQoPTPCParserRes.so",
      directory + "/../lib/QoPTPCParserRes.Dll",
  };
  // This reference is held through the loop. It keeps the module mapped, so the FreeLibrary of
  // each round only lowers the count and the handles stay comparable.
  HMODULE reference = LoadLibraryW(kResource);
  ASSERT_NE(reference, nullptr) << GetLastError();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::u16string wide = Wide(name);
    HMODULE module = LoadLibraryW(wide.c_str());
    EXPECT_EQ(module, reference);
    EXPECT_EQ(GetModuleHandleW(wide.c_str()), reference);
    if (module != nullptr) {
      EXPECT_TRUE(FreeLibrary(module));
    }
  }
  // Drops the last reference; TearDown then finds the module gone.
  EXPECT_TRUE(FreeLibrary(reference));
}

// Each failing name must give null and its own last error, so that a host can tell a bad argument,
// an absent file and a file of the wrong kind apart.
TEST_F(Loader, AnswersWhyAModuleCannotBeLoaded) {
  const std::string directory = ResourceDirectory();
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {"", ERROR_INVALID_PARAMETER},
      {"NoSuchModule.dll", ERROR_MOD_NOT_FOUND},
      // File names keep their case here; only the extension is matched without it.
      {"QOPTPCPARSERRES.DLL", ERROR_MOD_NOT_FOUND},
      // Used as is: there is no file of that name.
      {"QoPTPCParserRes.so", ERROR_MOD_NOT_FOUND},
      {directory + "/NoSuchModule.dll", ERROR_MOD_NOT_FOUND},
      {"/nonexistent/QoPTPCParserRes.dll", ERROR_MOD_NOT_FOUND},
      // A path to a file that is not a shared object.
      {std::string(QO_TEST_DATA_DIR) + "/not-well-formed.xml", ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string wide = Wide(c.name);
    // Cleared for each case, because several neighbours expect the same error and a value left by
    // the one before would pass for an answer.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(wide.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The last error still holds ERROR_INVALID_PARAMETER from the null name, so the new value shows
  // that a failed lookup sets it too.
  EXPECT_EQ(GetModuleHandleW(kResource), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The symbol the module does export is found first, which proves the handle good; the refusals
// after it are then due to the name or the handle in each case.
TEST_F(Loader, FindsOnlyWhatTheModuleItselfExports) {
  HMODULE resource = LoadLibraryW(kResource);
  ASSERT_NE(resource, nullptr);
  EXPECT_NE(GetProcAddress(resource, QO_STRING_TABLE_SYMBOL), nullptr);
  struct Case {
    HMODULE module;
    const char* name;
    DWORD error;
  };
  const Case cases[] = {
      {resource, "NoSuchExport", ERROR_PROC_NOT_FOUND},
      // Defined by the stand-in, which the test program depends on: dlsym
      // would find it through the program.
      {GetModuleHandleW(nullptr), "SysAllocString", ERROR_PROC_NOT_FOUND},
      // An ordinal: a small number in place of the name.
      {resource,
       reinterpret_cast<const char*>(std::uintptr_t{1}),  // NOLINT(performance-no-int-to-ptr)
       ERROR_PROC_NOT_FOUND},
      {resource, nullptr, ERROR_PROC_NOT_FOUND},
      {nullptr, QO_STRING_TABLE_SYMBOL, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // A value below 0x10000 is no string address: printing the ordinal 1 as text would read memory
    // at address 1. The null name falls under the same test and is also labelled "ordinal".
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(c.name) < 0x10000 ? "ordinal" : c.name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(FreeLibrary(resource));
}

// Null means the executable to GetModuleHandleW but is an invalid handle to FreeLibrary, so the
// two calls treat it differently.
TEST_F(Loader, GivesTheExecutableForANullName) {
  HMODULE executable = GetModuleHandleW(nullptr);
  EXPECT_NE(executable, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), executable);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

// The library finds its resource module beside its own file through this.
TEST_F(Loader, NamesTheFileAModuleWasOpenedFrom) {
  HMODULE resource = LoadLibraryW(Wide(QO_RESOURCE_FILE).c_str());
  ASSERT_NE(resource, nullptr);
  // The expected text is an absolute path, whatever form the build gave the file name in.
  const std::u16string file = Wide(std::filesystem::absolute(QO_RESOURCE_FILE).string());
  const std::u16string executable = Wide(std::filesystem::read_symlink("/proc/self/exe").string());
  struct Case {
    HMODULE module;
    DWORD size;
    DWORD answer;
    std::u16string text;
    DWORD error;  // the last error when the path was cut
  };
  // The size given to GetModuleFileNameW counts the terminating null, this length does not. For a
  // path of 40 characters, size 41 holds it whole and answers 40; size 40 keeps 39 characters and
  // the null, answers 40 and sets the error. A cut is therefore told by the answer being equal to
  // the size.
  const DWORD length = static_cast<DWORD>(file.size());
  const Case cases[] = {
      {resource, 4096, length, file, 0},
      {resource, length + 1, length, file, 0},
      {resource, length, length, file.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
      {resource, 1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
      {nullptr, 4096, static_cast<DWORD>(executable.size()), executable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // One unit more than the largest size, 4096, so that buffer[c.size] exists in every case; the
    // '#' there must survive the call.
    std::u16string buffer(4097, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(c.module, buffer.data(), c.size), c.answer);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.text);
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer";
    EXPECT_EQ(GetLastError(), c.error);
  }
  // With size zero there is no room even for the null, so nothing may be written and the answer is
  // zero.
  WCHAR none[1] = {u'#'};
  EXPECT_EQ(GetModuleFileNameW(resource, none, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(none[0], u'#');
  EXPECT_TRUE(FreeLibrary(resource));
}

// Keeps the resource module loaded for the length of a case. Loader's checks want it unmapped, so
// its SetUp runs before the load and its TearDown after the release; the other order would fail
// every case.
class ResourceStrings : public Loader {
 protected:
  void SetUp() override {
    Loader::SetUp();
    resource_ = LoadLibraryW(kResource);
    ASSERT_NE(resource_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(resource_);
    Loader::TearDown();
  }
  HMODULE resource_ = nullptr;
};

TEST_F(ResourceStrings, CopiesAndCutsStringsWithATerminatingNull) {
  struct Case {
    int size;
    int answer;
    std::u16string text;
  };
  // The name has 12 characters. Size 13 holds it with its null; size 12 cuts it to 11. Unlike
  // GetModuleFileNameW, LoadStringW answers the number of characters copied, so a cut does not
  // show as an answer equal to the size.
  const Case cases[] = {
      {64, 12, u"QoPTPCParser"},
      {13, 12, u"QoPTPCParser"},
      {12, 11, u"QoPTPCParse"},
      {5, 4, u"QoPT"},
      {1, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WCHAR buffer[65];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(resource_, IDS_QOPTPC_PRODUCT_NAME, buffer, c.size), c.answer);
    EXPECT_EQ(std::u16string(buffer), c.text);
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer";
  }
}

// With size zero the buffer argument is really the address of a pointer, which receives the place
// of the string instead of a copy. The text is read here while the fixture still holds the module.
TEST_F(ResourceStrings, GivesAPointerToTheStringForSizeZero) {
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(resource_, IDS_QOPTPC_VERSION, reinterpret_cast<LPWSTR>(&text), 0),
            static_cast<int>(std::char_traits<char16_t>::length(u"" QO_PROJECT_VERSION)));
  ASSERT_NE(text, nullptr);
  // The empty u"" joins with the version's narrow literal and makes the whole a UTF-16 literal.
  EXPECT_EQ(std::u16string(text), u"" QO_PROJECT_VERSION);
}

TEST_F(ResourceStrings, AnswersZeroWithTheReasonWhenThereIsNoString) {
  WCHAR buffer[8] = {};
  struct Case {
    HINSTANCE module;
    UINT id;
    LPWSTR buffer;
    int size;
    DWORD error;
  };
  // A missing id and a missing table are different errors: the resource module has a table without
  // the id 99, while the executable and the null handle have no table to search.
  const Case cases[] = {
      {resource_, 99, buffer, 8, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, IDS_QOPTPC_VERSION, buffer, 8, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {GetModuleHandleW(nullptr), IDS_QOPTPC_VERSION, buffer, 8, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {resource_, IDS_QOPTPC_VERSION, nullptr, 8, ERROR_INVALID_PARAMETER},
      {resource_, IDS_QOPTPC_VERSION, buffer, -1, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SetLastError(0);
    EXPECT_EQ(LoadStringW(c.module, c.id, c.buffer, c.size), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
