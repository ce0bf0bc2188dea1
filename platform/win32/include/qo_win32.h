// What the project's own headers take from the stand-in's base types when
// they are built against the real platform headers of mingw-w64: the export
// macro of the project's platform library and the wide literal macro.
#pragma once

// qoplatform.dll holds CString, the compiler COM support and the framework;
// its own sources export them, everything else imports them.
#ifndef QO_PLATFORM_API
#if defined(QO_PLATFORM_BUILDING)
#define QO_PLATFORM_API __declspec(dllexport)
#else
#define QO_PLATFORM_API __declspec(dllimport)
#endif
#endif

// WCHAR is wchar_t here, 16 bits as on the platform.
#ifndef WSTR
#define WSTR(text) L##text
#endif
