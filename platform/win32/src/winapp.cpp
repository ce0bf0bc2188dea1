// CWinApp, the module states and a module's attach and detach, for modules
// that the system's loader starts through their DllMain.
#include <afxwin.h>
#include <qo_dll_entry.h>

#include <string>

namespace {

thread_local AFX_MODULE_STATE* currentState = nullptr;
// What the innermost QoModuleAttach of the thread decided; the loader runs
// one module's DllMain at a time on a thread.
thread_local bool lastStartSucceeded = false;

AFX_MODULE_STATE& ProcessState() {
  static AFX_MODULE_STATE state = [] {
    AFX_MODULE_STATE process;
    process.m_hCurrentInstanceHandle = GetModuleHandleW(nullptr);
    process.m_hCurrentResourceHandle = process.m_hCurrentInstanceHandle;
    return process;
  }();
  return state;
}

class CurrentStateScope {
 public:
  explicit CurrentStateScope(AFX_MODULE_STATE& state) : previous_(currentState) {
    currentState = &state;
  }
  CurrentStateScope(const CurrentStateScope&) = delete;
  CurrentStateScope& operator=(const CurrentStateScope&) = delete;
  ~CurrentStateScope() { currentState = previous_; }

 private:
  AFX_MODULE_STATE* previous_;
};

// An object outside every module's image (made on the stack or the heap)
// belongs to the executable.
HINSTANCE ModuleOf(const CWinApp& app) {
  HMODULE module = nullptr;
  DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&app), &module) && module != nullptr) {
    return module;
  }
  return GetModuleHandleW(nullptr);
}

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

BOOL CallInitInstance(CWinApp& app) noexcept {
  try {
    return app.InitInstance();
  } catch (...) {
    return FALSE;
  }
}

void CallExitInstance(CWinApp& app) noexcept {
  try {
    app.ExitInstance();
  } catch (...) {
  }
}

// The root of every message-map chain.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0}};
const AFX_MSGMAP kRootMap = {nullptr, kNoEntries};

}  // namespace

CWinApp::CWinApp(LPCWSTR lpszAppName) {
  if (lpszAppName != nullptr) {
    appName_ = lpszAppName;
    m_pszAppName = appName_.GetString();
  }
  moduleState_.m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() = default;

const AFX_MSGMAP* CWinApp::GetThisMessageMap() { return &kRootMap; }
const AFX_MSGMAP* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

void QoModuleAttach(CWinApp& app) noexcept {
  AFX_MODULE_STATE& state = app.moduleState_;
  BOOL started = FALSE;
  {
    CurrentStateScope scope(state);
    state.m_hCurrentInstanceHandle = ModuleOf(app);
    state.m_hCurrentResourceHandle = state.m_hCurrentInstanceHandle;
    app.m_hInstance = state.m_hCurrentInstanceHandle;
    try {
      if (app.m_pszAppName == nullptr) {
        app.appName_ = NameOfModuleFile(app.m_hInstance).c_str();
        app.m_pszAppName = app.appName_.GetString();
      }
      state.m_lpszCurrentAppName = app.m_pszAppName;
      started = CallInitInstance(app);
    } catch (...) {
      // Without memory for its name the module does not start either.
    }
    if (!started) CallExitInstance(app);
  }
  app.attached_ = started != FALSE;
  lastStartSucceeded = app.attached_;
}

BOOL QoModuleStart(CWinApp& app) noexcept {
  QoModuleAttach(app);
  return lastStartSucceeded ? TRUE : FALSE;
}

void QoModuleDetach(CWinApp& app) noexcept {
  if (!app.attached_) return;
  app.attached_ = false;
  CurrentStateScope scope(app.moduleState_);
  CallExitInstance(app);
}

AFX_MODULE_STATE* AfxGetModuleState() {
  return currentState != nullptr ? currentState : &ProcessState();
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

LPCWSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}

void AfxEnableControlContainer(COccManager* manager) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_bControlContainer = true;
  state->m_pOccManager = manager;
}
