/*
 * Fills a capabilities record from the root's children in one of two modes. The full walk sends
 * each child through a table that pairs its node name with a reader, a list and, for features and
 * properties, a step that derives further fields. The narrow mode looks only for the custom system
 * printer block, then runs the same step on it.
 */
#include "capabilities/capabilities_steps.h"
#include "frame/document_walk.h"
#include "frame/readers.h"
#include "schema/element_readers.h"

namespace qoptpc {
namespace {

using Capabilities = PrintCapabilitiesData;

constexpr ChildRule<Capabilities> kCapabilitiesRows[] = {
    {OLESTR("psf:ParameterDef"),
     &ReadOnly<Capabilities, SchemaParameterDef, &Capabilities::parameterDefs, &ReadParameterDef>},
    {OLESTR("psf:Feature"), &ReadAndInterpret<Capabilities, SchemaFeature, &Capabilities::features,
                                              &ReadFeature, &CollectMediaSizes>},
    {OLESTR("psf:Property"),
     &ReadAndInterpret<Capabilities, SchemaProperty, &Capabilities::properties, &ReadProperty,
                       &ApplyCustomSystemPrinter>},
};

// Reads only the custom system printer block.
int ReadCustomPrinterOnly(const IXMLDOMNodeListPtr& children, Capabilities& capabilities) {
  int result = FindCustomSystemPrinter(children, capabilities.properties);
  // The result is 1 even when no block was found, so the list is tested instead; back() on an
  // empty vector would be undefined.
  if (!capabilities.properties.empty()) {
    ApplyCustomSystemPrinter(capabilities, capabilities.properties.back());
  }
  return result;
}

}  // namespace

int ReadPrintCapabilities(PrintCapabilitiesData& capabilities, IStream* stream,
                          bool customPrinterOnly) {
  return WalkDocument(stream, [&](const IXMLDOMNodeListPtr& children) {
    if (customPrinterOnly) return ReadCustomPrinterOnly(children, capabilities);
    // The rows return nothing, so a child that could not be read does not change the answer of 1.
    ReadChildList<Capabilities>(children, capabilities, kCapabilitiesRows);
    return 1;
  });
}

}  // namespace qoptpc
