// Where LoadLibraryW finds the library and its resource module, and what a
// host sees when the resource module is nowhere to be found. Each case lays
// the modules out in a scratch tree and runs a copy of a helper from it,
// with the stand-in in lib/ beside the helper; the build tree is not
// searched, because the helpers' stand-in is the copy and their RUNPATH is
// their own directory's lib/. Nor are the machine's directories: the
// stand-in's system directory is the tree's system/, so that a module the
// machine has installed is never found.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_support.h"

namespace {

using qo_module_test::ChildRun;
using qo_module_test::RunChild;
using qo_module_test::ScratchTree;

const char kStarted[] =
    "loaded 1\n"
    "error 0\n"
    "resource 1\n"
    "entries 1\n"
    "freed 1\n"
    "resource 0\n";
// ERROR_DLL_INIT_FAILED; the one message box is MB_OK (0).
const char kRefused[] =
    "loaded 0\n"
    "error 1114\n"
    "message QoPTPCParserRes.dll not found (type 0)\n"
    "resource 0\n";

// The child's environment that puts its system directory in the tree.
std::vector<std::string> SystemInTree(const ScratchTree& tree) {
  return {"QO_SYSTEM_DIRECTORY=" + (tree / "system").string()};
}

struct Layout {
  const char* name;
  const char* library;      // where libQoPTPCParser.so goes
  const char* resource;     // where libQoPTPCParserRes.so goes; null: nowhere
  const char* libraryPath;  // the directory LD_LIBRARY_PATH names; null: none
  const char* report;
  const char* fullPath = nullptr;  // the library loaded by this path; null: by plain name
};

const Layout kLayouts[] = {
    {"beside the executable", "libQoPTPCParser.so", "libQoPTPCParserRes.so", nullptr, kStarted},
    {"beside the stand-in", "lib/libQoPTPCParser.so", "lib/libQoPTPCParserRes.so", nullptr,
     kStarted},
    {"on LD_LIBRARY_PATH", "lib/libQoPTPCParser.so", "extra/libQoPTPCParserRes.so", "extra",
     kStarted},
    {"in the system directory", "lib/libQoPTPCParser.so", "system/libQoPTPCParserRes.so",
     nullptr, kStarted},
    {"missing", "lib/libQoPTPCParser.so", nullptr, nullptr, kRefused},
    {"missing, library beside the executable", "libQoPTPCParser.so", nullptr, nullptr, kRefused},
    {"outside the search", "lib/libQoPTPCParser.so", "elsewhere/libQoPTPCParserRes.so", nullptr,
     kRefused},
    // A folder of its own, outside the search, loaded by full path: the
    // resource module beside the library's file comes first, the search
    // by plain name after it.
    {"in its own folder", "driver/libQoPTPCParser.so", "driver/libQoPTPCParserRes.so", nullptr,
     kStarted, "driver/QoPTPCParser.dll"},
    {"in its own folder, the resource on the search", "driver/libQoPTPCParser.so",
     "lib/libQoPTPCParserRes.so", nullptr, kStarted, "driver/QoPTPCParser.dll"},
    {"in its own folder, missing", "driver/libQoPTPCParser.so", nullptr, nullptr, kRefused,
     "driver/QoPTPCParser.dll"},
};

TEST(ModuleSearch, FindsModulesWhereThePlatformWouldAndRefusesToStartWithoutTheResource) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    ScratchTree tree;
    tree.Copy(QO_LOAD_PROBE, "probe");
    tree.Copy(QO_PLATFORM_FILE, std::string("lib/") + QO_PLATFORM_SONAME);
    tree.Copy(QO_LIBRARY_FILE, layout.library);
    if (layout.resource != nullptr) tree.Copy(QO_RESOURCE_FILE, layout.resource);
    std::vector<std::string> environment = SystemInTree(tree);
    if (layout.libraryPath != nullptr) {
      environment.push_back("LD_LIBRARY_PATH=" + (tree / layout.libraryPath).string());
    }
    if (layout.fullPath != nullptr) {
      environment.push_back("QO_PROBE_LOAD=" + (tree / layout.fullPath).string());
    }

    ChildRun run = RunChild(tree / "probe", environment, tree.root());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, layout.report);
    EXPECT_EQ(run.err, "");
  }
}

// Linked at build time, the library starts before main: without its
// resource module the process reports the message once, on standard error
// (no hook is set), and ends before main with status 127.
TEST(ModuleSearch, AHostLinkedAgainstTheLibraryDoesNotStartWithoutTheResource) {
  struct Case {
    bool resource;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {true, 0, "started 1\n", ""},
      {false, 127, "", "QoPTPCParserRes.dll not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource ? "with the resource module" : "without it");
    ScratchTree tree;
    tree.Copy(QO_LINKED_HOST, "host");
    tree.Copy(QO_PLATFORM_FILE, std::string("lib/") + QO_PLATFORM_SONAME);
    tree.Copy(QO_LIBRARY_FILE, std::string("lib/") + QO_LIBRARY_SONAME);
    if (c.resource) tree.Copy(QO_RESOURCE_FILE, "lib/libQoPTPCParserRes.so");

    ChildRun run = RunChild(tree / "host", SystemInTree(tree), tree.root());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
