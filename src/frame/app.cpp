// The one application object of the module.
#include "frame/app.h"

#include <string>

#if !defined(_WIN32)
// The stand-in's start-up of the module (see the end of the file).
#include <qo_module_entry.h>
#endif

namespace {

constexpr const WCHAR* kResourceModule = OLESTR("QoPTPCParserRes.dll");

// The resource module that lies beside the library's own file. A host that
// loads the library by full path from a folder of its own, as a print
// spooler loads a driver, leaves that folder out of the search by plain
// name. Null when there is none there.
HMODULE LoadResourceBeside(HINSTANCE module) {
  std::basic_string<WCHAR> path(260, OLESTR('\0'));
  DWORD length = 0;
  // A path cut to the buffer's size comes back as long as the buffer.
  while ((length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  if (length == 0) return nullptr;
  std::size_t folderEnd = path.find_last_of(OLESTR("\\/"), length);
  if (folderEnd == std::basic_string<WCHAR>::npos) return nullptr;
  path.replace(folderEnd + 1, path.npos, kResourceModule);
  return LoadLibraryW(path.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CPTPCParserApp, CWinApp)
END_MESSAGE_MAP()

// The framework derives the application's name from the module.
CPTPCParserApp::CPTPCParserApp() : CWinApp(nullptr) {}

CPTPCParserApp::~CPTPCParserApp() = default;

BOOL CPTPCParserApp::InitInstance() {
  AfxEnableControlContainer();
  m_hResourceDll = LoadResourceBeside(m_hInstance);
  if (m_hResourceDll == nullptr) m_hResourceDll = LoadLibraryW(kResourceModule);
  if (m_hResourceDll == nullptr) {
    AfxMessageBox(OLESTR("QoPTPCParserRes.dll not found"), MB_OK, 0);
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
