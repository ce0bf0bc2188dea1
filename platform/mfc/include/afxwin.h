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
  // The stand-in's attach and detach (qo_module_entry.h). A class, not the
  // two functions: a friend function would be found through its CWinApp
  // argument wherever afxwin.h is, and the platform's header has neither.
  friend class QoModuleAccess;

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
