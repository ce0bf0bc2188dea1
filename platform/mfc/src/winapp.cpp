// CWinApp, the module states and a module's attach and detach; what they
// need of the system comes through qo_framework_host.h.
#include <afxwin.h>
#include <qo_module_entry.h>

#include <qo_framework_host.h>

namespace {

// Null means no module is starting or stopping on this thread, and AfxGetModuleState then falls
// back to the process's state. Being per thread, a state made current here is not seen by a thread
// that InitInstance starts.
thread_local AFX_MODULE_STATE* currentState = nullptr;

// Built on first call, so static constructors in other source files can use it whatever their
// order. All threads share this one object.
AFX_MODULE_STATE& ProcessState() {
  static AFX_MODULE_STATE state = [] {
    AFX_MODULE_STATE process;
    process.m_hCurrentInstanceHandle = GetModuleHandleW(nullptr);
    process.m_hCurrentResourceHandle = process.m_hCurrentInstanceHandle;
    return process;
  }();
  return state;
}

// Restoring the previous state, rather than null, makes nesting work: if module A's InitInstance
// loads module B, B's state is current during B's start-up and A's again afterwards.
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

// An exception counts as a refusal to start, so Attach has a single failure path.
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
    // Points into appName_'s buffer, so any later change to appName_ must set this pointer again.
    m_pszAppName = appName_.GetString();
  }
  // The handles and the name stay null until Attach fills them.
  moduleState_.m_pCurrentWinApp = this;
  qo::ApplicationMade(this);
}

CWinApp::~CWinApp() { qo::ApplicationGone(this); }

const AFX_MSGMAP* CWinApp::GetThisMessageMap() { return &kRootMap; }
const AFX_MSGMAP* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

// The friend of CWinApp that afxwin.h names, so that the two functions
// below need not be.
class QoModuleAccess {
 public:
  static void Attach(CWinApp& app) noexcept {
    AFX_MODULE_STATE& state = app.moduleState_;
    BOOL started = FALSE;
    {
      // Made current before InitInstance runs, so that AfxGetApp and AfxGetResourceHandle answer
      // for this module inside it.
      CurrentStateScope scope(state);
      state.m_hCurrentInstanceHandle = qo::ModuleOfObject(&app);
      state.m_hCurrentResourceHandle = state.m_hCurrentInstanceHandle;
      app.m_hInstance = state.m_hCurrentInstanceHandle;
      try {
        if (app.m_pszAppName == nullptr) {
          app.appName_ = qo::AppNameOfModule(app.m_hInstance);
          app.m_pszAppName = app.appName_.GetString();
        }
        state.m_lpszCurrentAppName = app.m_pszAppName;
        started = CallInitInstance(app);
      } catch (...) {
        // Without memory for its name the module does not start either.
      }
      // Also reached when deriving the name threw, so ExitInstance can run without InitInstance
      // having been called.
      if (!started) CallExitInstance(app);
    }
    app.attached_ = started != FALSE;
    // Comes last, with the previous state restored and attached_ settled, because a failed start
    // may end the process here.
    qo::ModuleStartEnded(app.attached_);
  }

  static void Detach(CWinApp& app) noexcept {
    if (!app.attached_) return;
    // Cleared first, so a repeated or nested Detach does not run ExitInstance twice.
    app.attached_ = false;
    CurrentStateScope scope(app.moduleState_);
    CallExitInstance(app);
  }
};

void QoModuleAttach(CWinApp& app) noexcept { QoModuleAccess::Attach(app); }

void QoModuleDetach(CWinApp& app) noexcept { QoModuleAccess::Detach(app); }

AFX_MODULE_STATE* AfxGetModuleState() {
  return currentState != nullptr ? currentState : &ProcessState();
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

LPCWSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resource) {
  // Outside a module's start-up or shut-down this changes the process's state, for every thread
  // that falls back to it.
  AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}

void AfxEnableControlContainer(COccManager* manager) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_bControlContainer = true;
  state->m_pOccManager = manager;
}
