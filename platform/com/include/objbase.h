// The COM runtime: per-thread initialisation and object creation.
#pragma once

#include <oaidl.h>

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
};
enum REGCLS : DWORD {
  REGCLS_SINGLEUSE = 0,
  REGCLS_MULTIPLEUSE = 1,
  REGCLS_MULTI_SEPARATE = 2,
};

#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Counted per thread: each successful call must be matched by CoUninitialize.
// The first call on a thread answers S_OK, later ones S_FALSE; asking for the
// other concurrency model answers RPC_E_CHANGED_MODE.
STDAPI CoInitializeEx(LPVOID reserved, DWORD coInit) QO_PLATFORM_API;
STDAPI CoInitialize(LPVOID reserved) QO_PLATFORM_API;
STDAPI_(void) CoUninitialize() QO_PLATFORM_API;

// Creates an object of a registered class, through the class object that
// CoRegisterClassObject registered for it if any. CO_E_NOTINITIALIZED on a thread
// that has not initialised COM, REGDB_E_CLASSNOTREG for an unknown class,
// CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE when the object
// does not offer the interface.
STDAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                        LPVOID* object) QO_PLATFORM_API;

// Puts an object into its running state; in-process objects already are.
STDAPI OleRun(IUnknown* object) QO_PLATFORM_API;

// Registers `object` (which offers IClassFactory) as the class object of
// `clsid` for the whole process, ahead of the stand-in's own class, until
// CoRevokeClassObject; the registration holds a reference. Only
// CLSCTX_INPROC_SERVER registrations serve CoCreateInstance and
// CoGetClassObject here (there are no other processes to serve), and every
// flag keeps the class object registered for every creation.
STDAPI CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD clsContext, DWORD flags,
                             DWORD* cookie) QO_PLATFORM_API;
// CO_E_OBJNOTREG for a cookie that no registration holds.
STDAPI CoRevokeClassObject(DWORD cookie) QO_PLATFORM_API;
// The class object of `clsid`: a registered one first, else the stand-in's
// own. Answers as CoCreateInstance does for contexts and unknown classes.
STDAPI CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID reserved, REFIID riid,
                        LPVOID* object) QO_PLATFORM_API;
