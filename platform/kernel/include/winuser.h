// User-interface constants of the stand-in (message-box types and answers)
// and string resources.
#pragma once

#include <winbase.h>

// Buttons.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// The button that is the default answer.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The string with the given id from the module's string table (null module:
// the executable's). Copies at most size - 1 code units and a terminating
// null into `buffer` and answers the number copied; a longer string is cut.
// With size 0, `buffer` is taken as an LPWSTR* and receives a read-only
// pointer to the string itself, which stays valid while the module is
// loaded. 0 when there is no such string, with ERROR_RESOURCE_TYPE_NOT_FOUND
// (the module carries no string table) or ERROR_RESOURCE_NAME_NOT_FOUND (no
// string with that id); ERROR_INVALID_PARAMETER for a null buffer or a
// negative size.
STDAPI_(int) LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) QO_PLATFORM_API;

// How a module carries its string table here, where there are no resource
// sections: an exported array with C linkage, named as below, ended by an
// entry with a null text. A module defines it with
//   QO_STRING_TABLE = {{1, WSTR("first")}, {2, WSTR("second")}, {0, nullptr}};
struct QoStringResource {
  UINT id;
  const WCHAR* text;
};
#define QO_STRING_TABLE_SYMBOL "qoStringTable"
#define QO_STRING_TABLE \
  extern "C" __attribute__((visibility("default"))) const QoStringResource qoStringTable[]
