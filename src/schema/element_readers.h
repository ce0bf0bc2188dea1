// The readers of psf:Property, psf:Feature, psf:Option and
// psf:ScoredProperty. The schema layer's convention: each borrows its node
// (which may be null), appends at most one record to `list` and answers 1
// when it did, 0 when not. Under ReaderGuard (xml/error_policy.h) a COM error
// inside a reader costs only its element: it becomes the thread's last-error
// value and the reader answers 0. Running out of memory is not caught.
#pragma once

#include <QoPTPCParser.h>

#include <vector>

#include "xml/com_ptrs.h"

namespace qoptpc {

int ReadProperty(IXMLDOMNode* node, std::vector<SchemaProperty>& list);
// Reads the property element's first psf:Value into record.value.
int ReadPropertyValue(IXMLDOMNode* node, SchemaProperty& record);
int ReadFeature(IXMLDOMNode* node, std::vector<SchemaFeature>& list);
int ReadOption(IXMLDOMNode* node, std::vector<SchemaOption>& list);
int ReadScoredProperty(IXMLDOMNode* node, std::vector<SchemaScoredProperty>& list);

}  // namespace qoptpc
