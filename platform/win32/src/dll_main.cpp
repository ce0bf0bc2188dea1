// The framework's entry point of a module on Windows, as MFC's own DllMain:
// a module defines its application object and no DllMain of its own. On
// DLL_PROCESS_ATTACH it starts the module's application object and answers
// what QoModuleStart answers, so that a failed start-up makes LoadLibraryW
// fail with ERROR_DLL_INIT_FAILED, or keeps a process linked against the
// module from starting; on DLL_PROCESS_DETACH it shuts the object down. The
// constructors of the module's globals, the application object's among
// them, have run before DllMain is called, and its destructors run after
// it. A module without an application object just loads.
//
// Not part of the static library: the modules that have an application
// object link this object explicitly, so that neither the toolchain's own
// DllMain nor another DLL's is displaced by a member of the archive.
#include <qo_dll_entry.h>
#include <qo_framework_host.h>
#include <qo_module_entry.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  CWinApp* app = qo::ApplicationOfModule();
  if (app == nullptr) return TRUE;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return QoModuleStart(*app);
    case DLL_PROCESS_DETACH:
      QoModuleDetach(*app);
      return TRUE;
    default:
      return TRUE;
  }
}
