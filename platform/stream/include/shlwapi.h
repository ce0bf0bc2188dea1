// Streams over memory and over files.
#pragma once

#include <objidl.h>

#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_EXCLUSIVE 0x00000010u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_SHARE_DENY_READ 0x00000030u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_CREATE 0x00001000u
#define STGM_FAILIFTHERE 0x00000000u

// The attributes a created file gets; the stand-in's files have none other.
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// A read-write stream over a copy of `size` bytes at `data` (none when data
// is null). Null when memory runs out. A seek past the end is allowed: reads
// there give no bytes and a write fills the gap with zeros. Clones have their
// own position over the same bytes.
STDAPI_(IStream*) SHCreateMemStream(const BYTE* data, UINT size) QO_PLATFORM_API;

// A stream over a file, named in UTF-16 and opened by its UTF-8 form here.
// STGM_READ opens an existing file for reading; STGM_WRITE or STGM_READWRITE
// with STGM_CREATE creates or truncates it; without STGM_CREATE the file
// must exist. The sharing flags are accepted and not enforced; STGM_CREATE
// with STGM_READ, or any other flag, is STG_E_INVALIDFLAG. Failing to open
// gives STG_E_FILENOTFOUND, STG_E_ACCESSDENIED (also for a directory) or
// HRESULT_FROM_WIN32 of the reason. The stream cannot be cloned (E_NOTIMPL);
// a failed read is STG_E_READFAULT.
STDAPI SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream) QO_PLATFORM_API;

// A stream over a file as the shell's extended call makes it, the one a host
// on Windows uses: `mode` as above, and for reading STGM_READ with any
// sharing flag. With STGM_CREATE the file is created or truncated; without
// it, `create` TRUE creates a file that must not exist yet and FALSE opens
// one that must. `attributes` (FILE_ATTRIBUTE_NORMAL) is taken and not
// applied; `templ` is reserved and must be null, as are no other arguments
// (E_INVALIDARG). Failing to open gives HRESULT_FROM_WIN32 of the system's
// error: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a missing folder),
// ERROR_ACCESS_DENIED (also for a folder), ERROR_FILE_EXISTS, ...
STDAPI SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create,
                              IStream* templ, IStream** stream) QO_PLATFORM_API;
