// The framework's part of a module's entry point on Windows. The
// framework's DllMain (win32/src/dll_main.cpp) hands the module's
// application object over on DLL_PROCESS_ATTACH and answers what
// QoModuleStart answers, so that a failed start-up makes LoadLibraryW fail
// (ERROR_DLL_INIT_FAILED), or keeps a process linked against the module
// from starting; on DLL_PROCESS_DETACH it calls QoModuleDetach. The
// constructors of the module's globals have run before DllMain is called,
// and its destructors run after it.
#pragma once

#include <qo_module_entry.h>

// Attaches the application as QoModuleAttach does; FALSE when its
// InitInstance answered zero or threw.
QO_PLATFORM_API BOOL QoModuleStart(CWinApp& app) noexcept;
