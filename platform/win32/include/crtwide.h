// The C runtime's wide-string functions (_wcsicmp, _wtoi, _wtof) come from
// the system's runtime here.
#pragma once

#include <stdlib.h>
#include <wchar.h>
