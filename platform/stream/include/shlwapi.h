// Streams over memory and over files.
#pragma once

#include <objidl.h>

#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_CREATE 0x00001000u
#define STGM_FAILIFTHERE 0x00000000u

// A read-write stream over a copy of `size` bytes at `data` (none when data
// is null). Null when memory runs out.
STDAPI_(IStream*) SHCreateMemStream(const BYTE* data, UINT size) QO_PLATFORM_API;

// A stream over a file, named in UTF-16 and opened by its UTF-8 form here.
// STGM_READ opens an existing file for reading; STGM_WRITE or STGM_READWRITE
// with STGM_CREATE creates or truncates it. STG_E_FILENOTFOUND,
// STG_E_ACCESSDENIED or HRESULT_FROM_WIN32 of the reason otherwise.
STDAPI SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream) QO_PLATFORM_API;
