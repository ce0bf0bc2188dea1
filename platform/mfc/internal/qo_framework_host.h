// What the framework piece (CWinApp, AfxMessageBox) asks of the system it
// runs on. platform/mfc/src holds the framework once; each system answers
// these in a source of its own.
#pragma once

#include <afxwin.h>

namespace qo {

// The module whose image holds `object`; the executable's when none does
// (an object made on the stack or the heap).
HINSTANCE ModuleOfObject(const void* object) noexcept;

// The application name the framework gives a module: its file's name
// without directory and extension. May throw std::bad_alloc.
CStringW AppNameOfModule(HINSTANCE module);

// Told once per attach whether InitInstance succeeded, so that the system
// can fail the load that opened the module.
void ModuleStartEnded(bool started) noexcept;

// Told of each application object as it is made and as it goes, so that
// the system's entry point of a module finds the module's own: on Windows
// the framework is linked into each module, and what it keeps is the
// module's. Null when the module has none.
void ApplicationMade(CWinApp* app) noexcept;
void ApplicationGone(CWinApp* app) noexcept;
CWinApp* ApplicationOfModule() noexcept;

// Shows the box when no hook takes the text; answers as AfxMessageBox does.
int ShowMessageBox(LPCWSTR text, UINT type);

// The answer of the box's default button; 0 for an unknown button set.
int DefaultMessageBoxAnswer(UINT type) noexcept;

}  // namespace qo
