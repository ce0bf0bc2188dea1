// QoPTPCParser: reads a PrintTicket or a PrintCapabilities document from a
// COM stream into plain records that the caller owns and deletes.
//
//   IStream* stream = nullptr;                            // COM initialised
//   HRESULT hr = SHCreateStreamOnFileEx(path, STGM_READ | STGM_SHARE_DENY_WRITE,
//                                       FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream);
//   if (FAILED(hr)) return hr;  // bytes in memory: SHCreateMemStream(bytes, size)
//   PrintTicketData* ticket = getPrintTicket(stream);   // a COM error throws
//   int copies = ticket->copies;  // ticket->features[0].name, ...
//   delete ticket;
//   stream->Release();
//
// (tests/examples/samples_compile.cmake compiles these lines as the body of
// a function of an LPCWSTR `path` that returns an HRESULT.)
//
// docs/records.md tells what fills each field; QoPTPCCodes.h names the codes
// of the fixed fields and the option keyword each stands for.
#pragma once

// Checked before any other header: under C++17 the stand-in's headers fail
// deep inside (CString's operator<=>), far from the cause. MSVC reports the
// real language level in _MSVC_LANG; its __cplusplus stays 199711L.
#if defined(_MSVC_LANG)
#define QOPTPCPARSER_CPLUSPLUS _MSVC_LANG
#elif defined(__cplusplus)
#define QOPTPCPARSER_CPLUSPLUS __cplusplus
#else
#define QOPTPCPARSER_CPLUSPLUS 0L
#endif
// The Windows DLL is built with mingw-w64 GCC: its records hold that
// toolchain's std::vector and the project's CString, whose layout MSVC's
// vector and MFC's CString do not share, so an MSVC host would read and free
// the wrong memory. Such a host builds the library with its own toolchain and
// says so with QOPTPC_BUILT_WITH_HOST_TOOLCHAIN.
#if defined(_MSC_VER) && !defined(QOPTPC_BUILT_WITH_HOST_TOOLCHAIN)
#undef QOPTPCPARSER_CPLUSPLUS
#error "QoPTPCParser.h: QoPTPCParser.dll is built with mingw-w64 g++; its records' std::vector and CString are not MSVC's and cannot be shared with an MSVC host. Build the host with mingw-w64 g++ (C++20), or build the library with your own toolchain and define QOPTPC_BUILT_WITH_HOST_TOOLCHAIN."
#elif QOPTPCPARSER_CPLUSPLUS < 202002L
#undef QOPTPCPARSER_CPLUSPLUS
#error "QoPTPCParser.h needs C++20 (compile with -std=c++20, or /std:c++20 with MSVC)"
#else
#undef QOPTPCPARSER_CPLUSPLUS

#include <afxstr.h>
#include <comdef.h>
#include <objbase.h>
// A host makes the stream it hands over with SHCreateStreamOnFileEx, as the
// example above does, or SHCreateMemStream.
#include <shlwapi.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#if defined(QOPTPCPARSER_BUILDING)
#define QOPTPCPARSER_API __declspec(dllexport)
#else
#define QOPTPCPARSER_API __declspec(dllimport)
#endif
#else
#define QOPTPCPARSER_API __attribute__((visibility("default")))
#endif

// The records are plain values: each owns its strings and lists, copies
// deeply and refers to nothing outside itself (equal strings may share one
// buffer until one of them is changed, as CString's copies do). Lists keep
// document order.

// How the text of a psf:Value was interpreted, chosen by its xsi:type.
enum class SchemaValueType : std::int32_t {
  Integer = 0,  // "xsd:integer": `integer` holds the value
  Real = 1,     // any other type name (xs:integer too): `real` holds the value
  String = 2,   // "xsd:string", or no type: `text` holds the value
  QName = 3,    // "xsd:QName": `text` holds the keyword
};

// The constrained attribute of a psf:Option.
enum class OptionConstraint : std::int32_t {
  None = 0,  // also an absent, empty or unlisted attribute
  PrintTicketSettings = 1,
  AdminSettings = 2,
  DeviceSettings = 3,
};

// Only the field that `type` selects is written; the other two keep their
// defaults, so a number read through the wrong field is 0.
struct SchemaValue {
  SchemaValueType type = SchemaValueType::String;
  CString text;
  std::int32_t integer = 0;
  double real = 0.0;
};

struct SchemaProperty {
  CString name;
  SchemaValue value;                       // defaults when there is no psf:Value
  std::vector<SchemaProperty> properties;  // nested psf:Property elements
};

struct SchemaScoredProperty {
  CString name;
  SchemaValue value;  // defaults when there is no psf:Value (a psf:ParameterRef)
};

struct SchemaOption {
  CString name;  // empty when the element has no name attribute
  OptionConstraint constraint = OptionConstraint::None;
  std::vector<SchemaScoredProperty> scoredProperties;
  std::vector<SchemaProperty> properties;
};

struct SchemaFeature {
  CString name;
  std::vector<SchemaProperty> properties;
  std::vector<SchemaOption> options;  // in a ticket, the first is the one selected
};

struct SchemaParameterDef {
  CString name;
  SchemaValue value;  // never filled: a definition carries no value of its own
  std::vector<SchemaProperty> properties;
  std::vector<SchemaOption> options;
};

struct SchemaParameterInit {
  CString name;
  SchemaValue value;
};

// One usable option of a "psk:PageMediaSize" feature.
struct MediaSizeEntry {
  CString name;             // the option's name
  CString displayName;      // text of the option's first psf:Property
  std::int32_t width = 0;   // microns, as written; 0 when not an xsd:integer
  std::int32_t height = 0;  // microns, as written; 0 when not an xsd:integer
};

// The fixed fields condense well-known parameters and features; a later
// element sets a field again. Where 0 is both a code and the default, only
// `features` tells whether the ticket set it. Codes: QoPTPCCodes.h.
struct PrintTicketData {
  std::vector<SchemaParameterInit> parameterInits;
  std::vector<SchemaFeature> features;
  std::vector<SchemaProperty> properties;
  std::int32_t copies = 1;                  // psk:JobCopiesAllDocuments; 0 when not an xsd:integer
  CString devmodeSnapshot;                  // text of ns0000:PageDevmodeSnapshot, not decoded
  std::int32_t collate = 0;                 // psk:DocumentCollate; 0 Collated
  std::int32_t duplex = 0;                  // psk:JobDuplexAllDocumentsContiguously; 0 OneSided
  std::int32_t inputBin = 0;                // psk:JobInputBin; 0 AutoSelect
  std::int32_t orientation = 0;             // psk:PageOrientation; 0 Landscape
  std::int32_t pageScaling = 0;             // always 0
  std::int32_t trueTypeFontMode = 0;        // psk:PageTrueTypeFontMode; 0 Automatic
  std::int32_t deviceFontSubstitution = 0;  // psk:PageDeviceFontSubstitution; 0 Off
  std::int32_t outputColor = 0;             // psk:PageOutputColor; 0 Color
  std::int32_t deviceBitsPerPixel = 0;      // property of psk:PageOutputColor; 0 = not set
  std::int32_t driverBitsPerPixel = 0;      // property of psk:PageOutputColor; 0 = not set
  CString mediaSizeName;                    // the psk:PageMediaSize option's name
  std::int32_t mediaWidth = 0;              // microns, as written; 0 = not set
  std::int32_t mediaHeight = 0;
  std::int32_t resolutionX = 0;  // dots per inch, as written; 0 = not set
  std::int32_t resolutionY = 0;
};

struct PrintCapabilitiesData {
  std::vector<SchemaParameterDef> parameterDefs;
  std::vector<SchemaFeature> features;
  std::vector<SchemaProperty> properties;
  std::vector<MediaSizeEntry> mediaSizes;  // from every psk:PageMediaSize feature
  // 1 when the csp:CustomSystemPrinter block's csp:Version text is exactly
  // "0.1"; 0 for any other text, a non-string value, or no block.
  std::int32_t customPrinterVersionOk = 0;
  CString customLibraryName;  // csp:LibraryName's text; reported, never loaded
};

// Both return a new record (never null) that the caller deletes with delete.
// COM must be initialised on the calling thread: without it the record comes
// back with its defaults and nothing says why. The stream is borrowed; a null
// one, or one that holds no well-formed document, gives the defaults too. A
// COM error of the loading or of the walk over the root's children leaves as
// _com_error; a COM error while an element is read costs only that element.
// Running out of memory leaves as std::bad_alloc, or as a _com_error with
// E_OUTOFMEMORY when a string of the loading could not be made; either way
// the record is released and no record is returned. Only while one attribute
// or psf:Value is read is it absorbed: the record then lacks that attribute
// or value, and so whatever needed it.
extern "C" QOPTPCPARSER_API PrintTicketData* getPrintTicket(IStream* stream);
// Any non-zero customPrinterOnly reads only the custom system printer block.
extern "C" QOPTPCPARSER_API PrintCapabilitiesData* getPrintCapabilities(IStream* stream,
                                                                        bool customPrinterOnly);

#endif  // C++20
