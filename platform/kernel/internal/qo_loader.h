// What the stand-in's framework piece and resource strings need from its
// loader. Not exported: only the stand-in itself calls these.
#pragma once

#include <string>

#include <winbase.h>

namespace qo {

// Marks the innermost LoadLibraryW of this thread as failed by the start-up
// of a module it opened. False when no LoadLibraryW is running on the thread
// (the module was opened by the system's loader, at process start or by a
// plain dlopen).
bool FailInnermostLoad() noexcept;

// The module whose image holds `address`; null when none does. No reference
// is taken.
HMODULE ModuleContaining(const void* address) noexcept;

// The file the module was opened from (the executable for null or for the
// executable's own handle); empty when it cannot be told.
std::string ModuleFileName(HMODULE module);

// A symbol that the module itself defines, never one of its dependencies
// (which dlsym would also find); null when it defines none by that name.
void* FindOwnSymbol(HMODULE module, const char* name) noexcept;

}  // namespace qo
