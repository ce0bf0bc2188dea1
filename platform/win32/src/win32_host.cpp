// The framework's system side on Windows: modules are started by the
// system's loader through the framework's DllMain (dll_main.cpp), which
// answers what QoModuleStart answers, and the box is the system's own.
#include <qo_dll_entry.h>
#include <qo_framework_host.h>

#include <string>

namespace {

// What the innermost QoModuleAttach of the thread decided; the loader runs
// one module's DllMain at a time on a thread.
thread_local bool lastStartSucceeded = false;

// The module's application object: this library is linked into each module,
// so each has its own. The module's globals are made before the loader calls
// its DllMain, on one thread.
CWinApp* moduleApplication = nullptr;

// "C:\bin\QoPTPCParser.dll" gives "QoPTPCParser", as MFC names the
// application after its module file.
std::wstring NameOfModuleFile(HINSTANCE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring leaf = path.substr(path.find_last_of(L"\\/") + 1);
  std::size_t dot = leaf.rfind(L'.');
  return dot == std::wstring::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

}  // namespace

HINSTANCE qo::ModuleOfObject(const void* object) noexcept {
  HMODULE module = nullptr;
  DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (GetModuleHandleExW(flags, static_cast<LPCWSTR>(object), &module) && module != nullptr) {
    return module;
  }
  return GetModuleHandleW(nullptr);
}

CStringW qo::AppNameOfModule(HINSTANCE module) {
  return CStringW(NameOfModuleFile(module).c_str());
}

void qo::ApplicationMade(CWinApp* app) noexcept { moduleApplication = app; }

void qo::ApplicationGone(CWinApp* app) noexcept {
  if (moduleApplication == app) moduleApplication = nullptr;
}

CWinApp* qo::ApplicationOfModule() noexcept { return moduleApplication; }

void qo::ModuleStartEnded(bool started) noexcept { lastStartSucceeded = started; }

BOOL QoModuleStart(CWinApp& app) noexcept {
  QoModuleAttach(app);
  return lastStartSucceeded ? TRUE : FALSE;
}

int qo::ShowMessageBox(LPCWSTR text, UINT type) {
  return MessageBoxW(nullptr, text, AfxGetAppName(), type);
}
