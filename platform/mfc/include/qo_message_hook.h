// Stand-in only: where the text of AfxMessageBox goes.
#pragma once

#include <wtypes.h>

// With no hook (the default) the text and a newline are written to standard
// error as UTF-8. A hook sees the text (never null) and the type instead, on
// the thread that shows the box; the box's answer does not depend on it.
// Null restores the default. One hook for the whole process.
extern "C" QO_PLATFORM_API void QoSetMessageBoxHook(void (*hook)(const WCHAR* text, UINT type));
