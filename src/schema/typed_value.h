// Typing a psf:Value by its xsi:type, and reading it into a SchemaValue.
#pragma once

#include <QoPTPCParser.h>

#include "xml/com_ptrs.h"

namespace qoptpc {

SchemaValueType ValueTypeOf(const CString& xsiType);

// Types the value by the xsi:type of `valueNode`, then reads the text of the
// psf:Value of `holder` into it: 1 when read, 0 when the text cannot be
// read; the type is set all the same.
int ReadTypedValue(IXMLDOMNode* holder, IXMLDOMNode* valueNode, SchemaValue& value);

}  // namespace qoptpc
