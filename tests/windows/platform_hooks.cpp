// Where the wrappers and the failpoints of the system's functions get in:
// the import tables of the test program and of the library. A slot that
// holds the system's function is pointed at the interceptor below, which
// evaluates the function's failpoint and otherwise calls the function.
#include <windows.h>
#include <msxml6.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <cstdint>

#include "dom_wrappers.h"
#include "failpoint_shim.h"

namespace {

// Puts interceptors in front of system functions by rewriting import slots.
// QoTestInterceptPlatform first looks up the real addresses into `original`, then walks the import
// tables of the program and, if it is loaded, the library, and swaps the slots that hold those
// addresses. Apart from the stream creator, an interceptor evaluates a failpoint and either
// reports the failure or calls on through `original`. New DOM documents and memory streams come
// back wrapped. The look-up must come first, as both the swap and the forwarding rest on it.
struct SystemFunctions {
  decltype(&CoCreateInstance) coCreateInstance;
  decltype(&OleRun) oleRun;
  decltype(&SysAllocString) sysAllocString;
  decltype(&SysAllocStringLen) sysAllocStringLen;
  decltype(&SysAllocStringByteLen) sysAllocStringByteLen;
  decltype(&VariantCopy) variantCopy;
  decltype(&MultiByteToWideChar) multiByteToWideChar;
  decltype(&SHCreateMemStream) shCreateMemStream;
};
// Interceptors must call through these pointers. A call by name would go through this program's
// own redirected slot and land in the interceptor again, without end.
SystemFunctions original;

// S_OK stands for a failpoint that did not fire; any other code, S_FALSE included, counts as a
// failure.
bool Fails(QoFailOp op, HRESULT* hr) {
  *hr = QoFailPoint(op).hr;
  return *hr != S_OK;
}

HRESULT WINAPI InterceptCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                                         REFIID iid, LPVOID* object) {
  HRESULT hr;
  if (Fails(QoFailOp::CoCreateInstance, &hr)) {
    // COM callers expect a null out pointer after a failure, and may test it instead of the
    // result.
    if (object != nullptr) *object = nullptr;
    return hr;
  }
  // The system's COM may leave a last-error value of its own behind (Wine's
  // activation context lookup does, ERROR_SXS_KEY_NOT_FOUND); the tests
  // check the value that the library leaves, so the caller's is kept.
  DWORD lastError = GetLastError();
  hr = original.coCreateInstance(clsid, outer, context, iid, object);
  SetLastError(lastError);
  // Other classes go out unwrapped. For a DOM document the wrapper's own result is returned, so a
  // creation that the system completed can still fail at the wrapper's QueryInterface.
  if (FAILED(hr) || !IsEqualCLSID(clsid, CLSID_DOMDocument60)) return hr;
  return qo_test_wrap::WrapNewDocument(iid, object);
}

HRESULT WINAPI InterceptOleRun(LPUNKNOWN object) {
  HRESULT hr;
  return Fails(QoFailOp::OleRun, &hr) ? hr : original.oleRun(object);
}

// The three BSTR interceptors share one failpoint and hence one call count: with nth 3, the third
// allocation fails whichever function makes it. These functions have no error code to return, so
// null is the failure and hr goes unused.
BSTR WINAPI InterceptSysAllocString(const OLECHAR* text) {
  HRESULT hr;
  return Fails(QoFailOp::BstrAlloc, &hr) ? nullptr : original.sysAllocString(text);
}

BSTR WINAPI InterceptSysAllocStringLen(const OLECHAR* text, UINT length) {
  HRESULT hr;
  return Fails(QoFailOp::BstrAlloc, &hr) ? nullptr : original.sysAllocStringLen(text, length);
}

BSTR WINAPI InterceptSysAllocStringByteLen(LPCSTR bytes, UINT length) {
  HRESULT hr;
  return Fails(QoFailOp::BstrAlloc, &hr) ? nullptr : original.sysAllocStringByteLen(bytes, length);
}

HRESULT WINAPI InterceptVariantCopy(VARIANTARG* to, VARIANTARG* from) {
  HRESULT hr;
  return Fails(QoFailOp::VariantCopy, &hr) ? hr : original.variantCopy(to, from);
}

// As the stand-in's: the failure's code is the reason left as last error.
int WINAPI InterceptMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length,
                                        LPWSTR wide, int wideSize) {
  HRESULT hr;
  if (Fails(QoFailOp::AnsiConversion, &hr)) {
    SetLastError(static_cast<DWORD>(hr));
    return 0;
  }
  return original.multiByteToWideChar(codePage, flags, text, length, wide, wideSize);
}

IStream* WINAPI InterceptSHCreateMemStream(const BYTE* bytes, UINT size) {
  return qo_test_wrap::WrapStream(original.shCreateMemStream(bytes, size));
}

template <class Function>
void Find(Function& function, const wchar_t* dll, const char* name) {
  // The reference from LoadLibraryW is kept, so the address stays valid for the life of the
  // process. Redirect recognises import slots by this same address.
  function = reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(dll), name)));
}

// Points every slot of the module's import address table that holds
// `function` at `interceptor`.
void Redirect(HMODULE module, void* function, void* interceptor) {
  auto base = reinterpret_cast<BYTE*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A module without imports has no table to walk.
  if (dir.VirtualAddress == 0) return;
  auto descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    // FirstThunk leads to the slots that the loader has filled with addresses and through which
    // the module's calls go. A zero slot ends one DLL's list, and a descriptor without a name ends
    // the table.
    auto slot = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
    for (; slot->u1.Function != 0; ++slot) {
      // Comparing addresses instead of names also finds functions imported by ordinal, for which
      // the table holds no name.
      if (slot->u1.Function != reinterpret_cast<std::uintptr_t>(function)) continue;
      DWORD old = 0;
      // The loader may leave the import table read-only, so the slot is opened for the write and
      // its old protection then restored.
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
      slot->u1.Function = reinterpret_cast<std::uintptr_t>(interceptor);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
    }
  }
}

// Both arguments must have the same type, so an interceptor whose signature differs from the
// system function's does not compile.
template <class Function>
void Redirect(HMODULE module, Function function, Function interceptor) {
  Redirect(module, reinterpret_cast<void*>(function), reinterpret_cast<void*>(interceptor));
}

}  // namespace

void QoTestInterceptPlatform() {
  Find(original.coCreateInstance, L"ole32.dll", "CoCreateInstance");
  Find(original.oleRun, L"ole32.dll", "OleRun");
  Find(original.sysAllocString, L"oleaut32.dll", "SysAllocString");
  Find(original.sysAllocStringLen, L"oleaut32.dll", "SysAllocStringLen");
  Find(original.sysAllocStringByteLen, L"oleaut32.dll", "SysAllocStringByteLen");
  Find(original.variantCopy, L"oleaut32.dll", "VariantCopy");
  Find(original.multiByteToWideChar, L"kernel32.dll", "MultiByteToWideChar");
  Find(original.shCreateMemStream, L"shlwapi.dll", "SHCreateMemStream");
  // The null name stands for the program itself. The library is absent here if nothing has loaded
  // it yet, and one loaded later would keep its direct imports.
  for (HMODULE module : {GetModuleHandleW(nullptr), GetModuleHandleW(L"QoPTPCParser.dll")}) {
    if (module == nullptr) continue;
    Redirect(module, original.coCreateInstance, &InterceptCoCreateInstance);
    Redirect(module, original.oleRun, &InterceptOleRun);
    Redirect(module, original.sysAllocString, &InterceptSysAllocString);
    Redirect(module, original.sysAllocStringLen, &InterceptSysAllocStringLen);
    Redirect(module, original.sysAllocStringByteLen, &InterceptSysAllocStringByteLen);
    Redirect(module, original.variantCopy, &InterceptVariantCopy);
    Redirect(module, original.multiByteToWideChar, &InterceptMultiByteToWideChar);
    Redirect(module, original.shCreateMemStream, &InterceptSHCreateMemStream);
  }
}
