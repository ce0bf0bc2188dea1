// What the project's own headers take from the stand-in's base types when
// they are built against the real platform headers of mingw-w64: the export
// macro of the platform pieces and the wide literal macro.
#pragma once

// CString, the compiler COM support and the framework are linked into each
// module that uses them (the library, the tool, a host), so that the library
// depends on nothing of ours: nothing of them is imported or exported.
#ifndef QO_PLATFORM_API
#define QO_PLATFORM_API
#endif

// WCHAR is wchar_t here, 16 bits as on the platform.
#ifndef WSTR
#define WSTR(text) L##text
#endif
