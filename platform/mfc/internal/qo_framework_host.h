// What the framework piece (CWinApp, AfxMessageBox) asks of the system it
// runs on. platform/mfc/src holds the framework once; each system answers
// these in a source of its own.
#pragma once

#include <afxwin.h>

#if defined(_WIN32)
#define QO_HOST_INTERNAL
#else
#define QO_HOST_INTERNAL __attribute__((visibility("hidden")))
#endif

namespace qo {

// The module whose image holds `object`; the executable's when none does
// (an object made on the stack or the heap).
QO_HOST_INTERNAL HINSTANCE ModuleOfObject(const void* object) noexcept;

// The application name the framework gives a module: its file's name
// without directory and extension. May throw std::bad_alloc.
QO_HOST_INTERNAL CStringW AppNameOfModule(HINSTANCE module);

// Told once per attach whether InitInstance succeeded, so that the system
// can fail the load that opened the module.
QO_HOST_INTERNAL void ModuleStartEnded(bool started) noexcept;

// Told of each application object as it is made and as it goes, so that
// the system's entry point of a module finds the module's own: on Windows
// the framework is linked into each module, and what it keeps is the
// module's. Null when the module has none.
QO_HOST_INTERNAL void ApplicationMade(CWinApp* app) noexcept;
QO_HOST_INTERNAL void ApplicationGone(CWinApp* app) noexcept;
QO_HOST_INTERNAL CWinApp* ApplicationOfModule() noexcept;

// Shows the box when no hook takes the text; answers as AfxMessageBox does.
QO_HOST_INTERNAL int ShowMessageBox(LPCWSTR text, UINT type);

// The answer of the box's default button; 0 for an unknown button set.
QO_HOST_INTERNAL int DefaultMessageBoxAnswer(UINT type) noexcept;

}  // namespace qo
