// The PrintCapabilities document's own reader and interpretation steps:
// parameter definitions, the media-size table and the custom system printer
// block.
#pragma once

#include <QoPTPCParser.h>

#include <vector>

#include "xml/com_ptrs.h"

namespace qoptpc {

int ReadParameterDef(IXMLDOMNode* node, std::vector<SchemaParameterDef>& list);
// The interpretation steps: each reads the record its reader just appended.
void CollectMediaSizes(PrintCapabilitiesData& capabilities, const SchemaFeature& feature);
void ApplyCustomSystemPrinter(PrintCapabilitiesData& capabilities, const SchemaProperty& property);
// Reads the first root child whose name attribute is "csp:CustomSystemPrinter"
// as a property into `list`; always 1. A failing length query raises.
int FindCustomSystemPrinter(const IXMLDOMNodeListPtr& children, std::vector<SchemaProperty>& list);

}  // namespace qoptpc
