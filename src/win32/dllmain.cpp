// The module's entry point on Windows: the framework start-up and shut-down
// of the application object, as MFC's own DllMain runs them. A start-up
// that fails answers FALSE, so that LoadLibraryW fails with
// ERROR_DLL_INIT_FAILED and nothing of the module stays loaded.
#include <qo_dll_entry.h>

#include "frame/app.h"

extern CPTPCParserApp theApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return QoModuleStart(theApp);
    case DLL_PROCESS_DETACH:
      QoModuleDetach(theApp);
      return TRUE;
    default:
      return TRUE;
  }
}
