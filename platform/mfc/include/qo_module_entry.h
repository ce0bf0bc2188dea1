// The stand-in's start-up and shut-down of a module's application object,
// kept out of afxwin.h, which holds the platform's names only.
#pragma once

#include <afxwin.h>

QO_PLATFORM_API void QoModuleAttach(CWinApp& app) noexcept;
QO_PLATFORM_API void QoModuleDetach(CWinApp& app) noexcept;

// The module's entry point into the framework. On Windows the framework's
// DllMain does this (win32/src/dll_main.cpp, as MFC's own does); where the
// stand-in's loader opens the modules, the module defines one QoModuleEntry
// right after its application object, in the same source file, so that it
// is constructed after the object when the module is loaded and destroyed
// before it when the module is unloaded:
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
