// Reading attributes and psf:Value texts. The xml layer's convention holds
// (1 when found or read, 0 when not), and none of these throws: each runs
// under AccessGuard (error_policy.h), so a COM error inside becomes the
// thread's last-error value and a result of 0, any other exception a result
// of 0.
#pragma once

#include <afxstr.h>

#include "xml/com_ptrs.h"

namespace qoptpc {

// 1 when the element has the attribute of that qualified name (exact
// comparison); the caller owns the reference left in *attribute.
int FindAttribute(IXMLDOMNode* element, const WCHAR* name, IXMLDOMAttribute** attribute);
// 1 when the attribute exists; `value` gets its text, empty when it has none
// or on a result of 0.
int ReadAttribute(IXMLDOMNode* element, const WCHAR* name, CString& value);
// 1 when the element has a psf:Value child (matched by namespace); the
// caller owns the reference left in *valueNode.
int SelectValueNode(IXMLDOMNode* element, IXMLDOMNode** valueNode);
// 1 when the text of the element's psf:Value was read, possibly as no text
// (a null *text). *text is freed first, whatever the result.
int ReadValueText(IXMLDOMNode* element, BSTR* text);

}  // namespace qoptpc
