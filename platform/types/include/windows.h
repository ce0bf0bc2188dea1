// What a program gets from the platform's main header: base types and codes,
// the kernel services and the loader, user-interface constants and string
// resources, the C runtime's wide functions, COM and OLE Automation.
#pragma once

#include <wtypes.h>
#include <winerror.h>
#include <winbase.h>
#include <winuser.h>
#include <crtwide.h>
#include <unknwn.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#include <objidl.h>
