// The one application object of the module.
#include "frame/app.h"

BEGIN_MESSAGE_MAP(CPTPCParserApp, CWinApp)
END_MESSAGE_MAP()

// The framework derives the application's name from the module.
CPTPCParserApp::CPTPCParserApp() : CWinApp(nullptr) {}

CPTPCParserApp::~CPTPCParserApp() = default;

BOOL CPTPCParserApp::InitInstance() {
  AfxEnableControlContainer();
  m_hResourceDll = LoadLibraryW(WSTR("QoPTPCParserRes.dll"));
  if (m_hResourceDll == nullptr) {
    AfxMessageBox(WSTR("QoPTPCParserRes.dll not found"), MB_OK, 0);
    return FALSE;
  }
  AfxSetResourceHandle(m_hResourceDll);
  return CWinApp::InitInstance();
}

// Also runs right after a failed start, when nothing is held.
int CPTPCParserApp::ExitInstance() {
  if (m_hResourceDll != nullptr) {
    FreeLibrary(m_hResourceDll);
    m_hResourceDll = nullptr;
  }
  return CWinApp::ExitInstance();
}

CPTPCParserApp theApp;

#if !defined(_WIN32)
// The platform's framework starts the module from its own entry point; here
// this object, constructed right after theApp, does.
QoModuleEntry theModuleEntry(theApp);
#endif
