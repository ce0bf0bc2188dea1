// Kernel services of the stand-in: the thread's last-error value, the
// conversion of 8-bit text through the ANSI code page, and the loader of
// dynamic-link modules over the system's dynamic loader.
#pragma once

#include <winerror.h>
#include <wtypes.h>

STDAPI_(void) SetLastError(DWORD code) QO_PLATFORM_API;
STDAPI_(DWORD) GetLastError() QO_PLATFORM_API;

#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u

// The ANSI code page of the stand-in is Windows-1252. Its five unassigned
// bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) cannot be mapped: the conversion then
// fails with ERROR_NO_UNICODE_TRANSLATION whatever the flags.
// CP_UTF8 is accepted as well; malformed UTF-8 fails in the same way. The
// flags may combine MB_PRECOMPOSED and MB_ERR_INVALID_CHARS (only the latter
// with CP_UTF8); others fail with ERROR_INVALID_FLAGS, other code pages with
// ERROR_INVALID_PARAMETER.
// Returns the number of code units written (or needed, when wideSize is 0),
// and 0 on failure with the reason as the thread's last-error value. A
// length of -1 converts through the terminating null, which is counted.
STDAPI_(int) MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length,
                                 LPWSTR wide, int wideSize) QO_PLATFORM_API;

// A loaded module. Opaque: it is the dynamic loader's handle of the shared
// object.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// An entry point as GetProcAddress finds it; the caller casts it to the
// entry's real type. A function type without parameters or result converts
// to any other without a warning.
using FARPROC = void (*)();

// Module file names. A platform module name maps to a shared object here:
//   - a name ending in ".dll" (any letter case) becomes "lib" + stem + ".so":
//     "QoPTPCParserRes.dll" is "libQoPTPCParserRes.so";
//   - a name without any '.' gets ".dll" first, as on the platform:
//     "QoPTPCParserRes" is "libQoPTPCParserRes.so" as well;
//   - any other name ("libfoo.so", "libfoo.so.1", "foo.ocx") is used as is;
//   - a name with a '/' is a path: only its last component is mapped, and
//     the file is opened there (relative to the working directory) without
//     any search.
// Search for a name without a '/':
//   1. a module already loaded under that name (its file name or soname);
//   2. the directory of the executable (/proc/self/exe);
//   3. the dynamic loader's search for the stand-in library itself:
//      LD_LIBRARY_PATH, the stand-in's RUNPATH (the build and the install
//      set it to $ORIGIN, so modules beside libqoplatform are found), the
//      system's default directories;
//   4. the dynamic loader's cache (ld.so.cache).
// When the environment variable QO_SYSTEM_DIRECTORY names a directory, it
// is searched in place of the system's default directories and the cache
// (3's directories after the stand-in's own, and 4), so that a test or a
// confined host finds nothing that the machine has installed.
// The first file found is the one opened. The search is made by the
// stand-in, not left to dlopen, so that it is the same whoever stands
// between the stand-in and dlopen (a sanitizer's interceptor changes which
// object's RUNPATH dlopen would use).
//
// LoadLibraryW opens the module (dlopen, RTLD_NOW | RTLD_LOCAL) and counts a
// reference. Failures answer null with the last-error value:
//   ERROR_INVALID_PARAMETER  null or empty name;
//   ERROR_MOD_NOT_FOUND      no file found by the search;
//   ERROR_BAD_EXE_FORMAT     a file was found but could not be loaded (not a
//                            shared object, or a dependency is missing);
//   ERROR_DLL_INIT_FAILED    the module's start-up refused (its application
//                            object's InitInstance answered zero): the module
//                            has been unloaded again.
STDAPI_(HMODULE) LoadLibraryW(LPCWSTR fileName) QO_PLATFORM_API;
// Drops one reference (dlclose); the last one runs the module's shut-down
// and unloads it. FALSE with ERROR_INVALID_HANDLE for a null module or when
// the loader refuses.
STDAPI_(BOOL) FreeLibrary(HMODULE module) QO_PLATFORM_API;
// An exported function or data object of the module itself (never one of
// its dependencies'). Exports have names only here: an ordinal (a "name"
// below 0x10000) is never found. Null with ERROR_INVALID_HANDLE for a null
// module, ERROR_PROC_NOT_FOUND when the module exports no such name.
STDAPI_(FARPROC) GetProcAddress(HMODULE module, LPCSTR procName) QO_PLATFORM_API;
// Null: the executable. A name: the module that LoadLibraryW of the same
// name would answer, when it is loaded already; no reference is taken. Null
// with ERROR_MOD_NOT_FOUND when it is not loaded.
STDAPI_(HMODULE) GetModuleHandleW(LPCWSTR moduleName) QO_PLATFORM_API;
// The path of the file the module was opened from (the executable's for
// null), as the loader opened it, in UTF-16. Returns the code units written
// without the terminating null. A buffer too small gets the path cut to
// size - 1 units and a null; the answer is then `size`, with
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND when the module is
// not known, ERROR_INSUFFICIENT_BUFFER for a size of 0.
STDAPI_(DWORD) GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) QO_PLATFORM_API;
