// The PrintTicket's own readers and interpretation steps: psf:ParameterInit
// elements, and the fixed fields that well-known features and parameters set.
#pragma once

#include <QoPTPCParser.h>

#include <vector>

#include "xml/com_ptrs.h"

namespace qoptpc {

// Appends a record only for an element with a name and a readable psf:Value.
int ReadParameterInit(IXMLDOMNode* node, std::vector<SchemaParameterInit>& list);
// The interpretation steps: each reads the record its reader just appended.
void ApplyParameterInit(PrintTicketData& ticket, const SchemaParameterInit& parameter);
void ApplyFeatureSettings(PrintTicketData& ticket, const SchemaFeature& feature);

}  // namespace qoptpc
