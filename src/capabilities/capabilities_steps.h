// The PrintCapabilities document's own reader and interpretation steps:
// parameter definitions, the media-size table and the custom system printer
// block.
#pragma once

#include <QoPTPCParser.h>

#include <vector>

#include "xml/com_ptrs.h"

namespace qoptpc {

int ReadParameterDef(IXMLDOMNode* node, std::vector<SchemaParameterDef>& list);
void CollectMediaSizes(PrintCapabilitiesData& capabilities, SchemaFeature feature);
void ApplyCustomSystemPrinter(PrintCapabilitiesData& capabilities, SchemaProperty property);
// Reads the first root child whose name attribute is "csp:CustomSystemPrinter"
// as a property into `list`; always 1. A failing length query raises.
int FindCustomSystemPrinter(const IXMLDOMNodeListPtr& children, std::vector<SchemaProperty>& list);

}  // namespace qoptpc
