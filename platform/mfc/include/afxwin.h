// What a module built on MFC's application framework uses of it:
// the application object, the module's framework state with its resource
// handle, the message box and the control-container switch.
#pragma once

#include <windows.h>

#include <afxstr.h>

class CWinApp;
class COccManager;

// Message maps. The stand-in dispatches no window messages, so a map holds
// only its terminating entry; the macros give a class its map and the
// virtual operation that yields it, as in MFC.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root of the chain
  const AFX_MSGMAP_ENTRY* lpEntries;     // ended by an entry of zeros
};

// For classes derived from CWinApp, which declares the root of the chain
// itself; hence `override`, which clang asks for beside other overrides.
// clang-format off
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
    using QoBaseClass = baseClass;                                                   \
    static const AFX_MSGMAP_ENTRY kEntries[] = {
#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0}};                                                                 \
  static const AFX_MSGMAP kMap = {&QoBaseClass::GetThisMessageMap, &kEntries[0]}; \
  return &kMap;                                                                  \
  }
// clang-format on

// The framework's state for one module. Each application object carries
// its module's; on a thread it is current while the framework runs that
// module's start-up or shut-down. Otherwise the process's own state is
// current: no application, the executable as instance and resource handle.
struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  LPCWSTR m_lpszCurrentAppName = nullptr;
  // Set by AfxEnableControlContainer; null manager: the framework's own.
  bool m_bControlContainer = false;
  COccManager* m_pOccManager = nullptr;
};

QO_PLATFORM_API void QoModuleAttach(CWinApp& app) noexcept;
QO_PLATFORM_API void QoModuleDetach(CWinApp& app) noexcept;

class QO_PLATFORM_API CWinApp {
 public:
  // Without a name, the name is derived when the module is attached: the
  // module's file name without "lib" and ".so..." (or without its
  // extension), as MFC derives it from the module file name.
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 public:
  // Non-zero: the module starts. The base answers TRUE.
  virtual BOOL InitInstance();
  // The module's exit code. The base answers 0.
  virtual int ExitInstance();

  LPCWSTR m_pszAppName = nullptr;
  // The module whose image holds the object (the executable for an object
  // on the stack or the heap); set when the module is attached.
  HINSTANCE m_hInstance = nullptr;

 private:
  friend void QoModuleAttach(CWinApp& app) noexcept;
  friend void QoModuleDetach(CWinApp& app) noexcept;

  AFX_MODULE_STATE moduleState_;
  CStringW appName_;
  bool attached_ = false;
};

// The current module's state, application, instance and resource handle.
QO_PLATFORM_API AFX_MODULE_STATE* AfxGetModuleState();
QO_PLATFORM_API CWinApp* AfxGetApp();
QO_PLATFORM_API LPCWSTR AfxGetAppName();
QO_PLATFORM_API HINSTANCE AfxGetInstanceHandle();
QO_PLATFORM_API HINSTANCE AfxGetResourceHandle();
// Where the current module's resources are looked up from now on.
QO_PLATFORM_API void AfxSetResourceHandle(HINSTANCE resource);

// Lets the current module host controls; null: the framework's own manager.
QO_PLATFORM_API void AfxEnableControlContainer(COccManager* manager = nullptr);

// Shows the text with the buttons of `type` and answers the button chosen.
// There is no screen here: the text goes to the message-box hook
// (qo_message_hook.h; by default standard error) and the answer is the
// type's default button (MB_DEFBUTTONn; the first when the type has fewer).
// A type with unknown buttons shows nothing and answers 0. The help context
// is accepted and unused.
QO_PLATFORM_API int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);

// Stand-in only: the module's entry point into the framework. On the
// platform the framework's DllMain does this; here the module defines one
// QoModuleEntry right after its application object, in the same source
// file, so that it is constructed after the object when the module is
// loaded and destroyed before it when the module is unloaded:
//   CMyApp theApp;
//   QoModuleEntry theModuleEntry(theApp);
//
// QoModuleAttach makes the object's module state current, fills it (the
// application, the module as instance and as resource handle, the name) and
// calls InitInstance. When that answers zero (or throws), it calls
// ExitInstance and the start-up has failed: inside LoadLibraryW the load
// then fails with ERROR_DLL_INIT_FAILED; at process start (a host linked
// against the module at build time) the process ends with exit status 127,
// as a process whose module cannot start does not start on the platform.
// QoModuleDetach calls ExitInstance, with the module's state current, only
// after a start-up that succeeded. Exceptions from either are swallowed.
class QoModuleEntry {
 public:
  explicit QoModuleEntry(CWinApp& app) noexcept : app_(app) { QoModuleAttach(app_); }
  QoModuleEntry(const QoModuleEntry&) = delete;
  QoModuleEntry& operator=(const QoModuleEntry&) = delete;
  ~QoModuleEntry() { QoModuleDetach(app_); }

 private:
  CWinApp& app_;
};
