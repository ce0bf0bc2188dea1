// QoPTPCParser: reads a PrintTicket or a PrintCapabilities document from a
// COM stream into plain records that the caller owns and deletes.
//
//   IStream* stream = SHCreateMemStream(bytes, size);   // COM initialised
//   PrintTicketData* ticket = getPrintTicket(stream);
//   ... ticket->copies, ticket->features[0].name ...
//   delete ticket;
//   stream->Release();
#pragma once

#include <afxstr.h>
#include <comdef.h>
#include <objbase.h>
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

// How the text of a psf:Value was interpreted, chosen by its xsi:type.
enum class SchemaValueType : std::int32_t {
  Integer = 0,  // "xsd:integer": `integer` holds the value
  Real = 1,     // any other type name: `real` holds the value
  String = 2,   // "xsd:string", or no type: `text` holds the value
  QName = 3,    // "xsd:QName": `text` holds the keyword
};

// The constrained attribute of a psf:Option.
enum class OptionConstraint : std::int32_t {
  None = 0,
  PrintTicketSettings = 1,
  AdminSettings = 2,
  DeviceSettings = 3,
};

struct SchemaValue {
  SchemaValueType type = SchemaValueType::String;
  CString text;
  std::int32_t integer = 0;
  double real = 0.0;
};

struct SchemaProperty {
  CString name;
  SchemaValue value;
  std::vector<SchemaProperty> properties;
};

struct SchemaScoredProperty {
  CString name;
  SchemaValue value;
};

struct SchemaOption {
  CString name;
  OptionConstraint constraint = OptionConstraint::None;
  std::vector<SchemaScoredProperty> scoredProperties;
  std::vector<SchemaProperty> properties;
};

struct SchemaFeature {
  CString name;
  std::vector<SchemaProperty> properties;
  std::vector<SchemaOption> options;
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

struct MediaSizeEntry {
  CString name;
  CString displayName;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct PrintTicketData {
  std::vector<SchemaParameterInit> parameterInits;
  std::vector<SchemaFeature> features;
  std::vector<SchemaProperty> properties;
  std::int32_t copies = 1;
  CString devmodeSnapshot;
  std::int32_t collate = 0;
  std::int32_t duplex = 0;
  std::int32_t inputBin = 0;
  std::int32_t orientation = 0;
  std::int32_t pageScaling = 0;
  std::int32_t trueTypeFontMode = 0;
  std::int32_t deviceFontSubstitution = 0;
  std::int32_t outputColor = 0;
  std::int32_t deviceBitsPerPixel = 0;
  std::int32_t driverBitsPerPixel = 0;
  CString mediaSizeName;
  std::int32_t mediaWidth = 0;
  std::int32_t mediaHeight = 0;
  std::int32_t resolutionX = 0;
  std::int32_t resolutionY = 0;
};

struct PrintCapabilitiesData {
  std::vector<SchemaParameterDef> parameterDefs;
  std::vector<SchemaFeature> features;
  std::vector<SchemaProperty> properties;
  std::vector<MediaSizeEntry> mediaSizes;
  std::int32_t customPrinterVersionOk = 0;
  CString customLibraryName;
};

// Both return a new record (never null) that the caller deletes. COM must be
// initialised on the calling thread; the stream is borrowed. A COM error of
// the loading or of the walk over the root's children leaves as _com_error;
// running out of memory leaves as std::bad_alloc, or as a _com_error with
// E_OUTOFMEMORY when a string of the loading could not be made.
extern "C" QOPTPCPARSER_API PrintTicketData* getPrintTicket(IStream* stream);
// Any non-zero customPrinterOnly reads only the custom system printer block.
extern "C" QOPTPCPARSER_API PrintCapabilitiesData* getPrintCapabilities(IStream* stream,
                                                                        bool customPrinterOnly);
