// Kernel services of the stand-in: the thread's last-error value and the
// conversion of 8-bit text through the ANSI code page.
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
