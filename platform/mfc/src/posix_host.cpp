// The framework's system side where there is no screen and the stand-in's
// loader opens the modules: the box's text goes to standard error, and a
// module that fails to start fails the LoadLibraryW that opened it.
#include <qo_framework_host.h>
#include <qo_loader.h>
#include <qo_utf.h>
#include <qo_utf8.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// "libQoPTPCParser.so.0" gives "QoPTPCParser", "ptpc.bin" "ptpc".
std::string NameOfModuleFile(const std::string& path) {
  std::string leaf = path.substr(path.rfind('/') + 1);
  std::size_t so = leaf.find(".so");
  if (leaf.starts_with("lib") && so != std::string::npos && so > 3) return leaf.substr(3, so - 3);
  std::size_t dot = leaf.rfind('.');
  return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

}  // namespace

HINSTANCE qo::ModuleOfObject(const void* object) noexcept {
  HINSTANCE module = ModuleContaining(object);
  return module != nullptr ? module : GetModuleHandleW(nullptr);
}

CStringW qo::AppNameOfModule(HINSTANCE module) {
  return QoCStringFromUtf8(NameOfModuleFile(ModuleFileName(module)));
}

void qo::ModuleStartEnded(bool started) noexcept {
  if (started || FailInnermostLoad()) return;
  // Only the system's loader is left to fail: the process cannot start.
  _exit(127);
}

// The stand-in's loader starts a module through its QoModuleEntry, which
// names the application itself.
void qo::ApplicationMade(CWinApp*) noexcept {}
void qo::ApplicationGone(CWinApp*) noexcept {}
CWinApp* qo::ApplicationOfModule() noexcept { return nullptr; }

int qo::ShowMessageBox(LPCWSTR text, UINT type) {
  int answer = DefaultMessageBoxAnswer(type);
  if (answer == 0) return 0;
  std::string line = Utf16ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return answer;
}
