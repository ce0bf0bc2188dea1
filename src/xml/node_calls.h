// The DOM calls of the document walks and the element readers. The xml
// layer's convention: an operation answers int 1 when it found or read
// something and 0 when not, or hands back a reference that is null for
// nothing; a checked call raises instead when the DOM fails it. Which call is
// which, and where each failure ends, is error_policy.h's table. The node is
// borrowed, so that a caller holding a plain pointer takes no reference for
// the call; a null node raises E_POINTER, as using a null reference does.
#pragma once

#include "xml/com_ptrs.h"
#include "xml/find_row.h"

namespace qoptpc {

// Checked. The DOM's own answer, which callers read by different rules.
VARIANT_BOOL ChildNodesAnswer(IXMLDOMNode* node);
// Checked. 1 only when the answer is exactly VARIANT_TRUE, the rule of the
// walks and the readers.
int HasChildNodes(IXMLDOMNode* node);
// Checked. The count, taken once before the items are visited.
LONG ListLength(const IXMLDOMNodeListPtr& list);
// Unchecked: null when there is none.
IXMLDOMNodeListPtr ChildNodes(IXMLDOMNode* node);
IXMLDOMNodePtr ListItem(const IXMLDOMNodeListPtr& list, LONG index);
// Unchecked: null when the name cannot be had.
_bstr_t NodeName(IXMLDOMNode* node);
// Unchecked: the number of attributes of an element, 0 when it has no map.
LONG AttributeCount(IXMLDOMNode* node);

// Visits the children of `list` by index, skipping missing items, with the
// child and its name.
template <class Visit>
void ForEachChild(const IXMLDOMNodeListPtr& list, Visit&& visit) {
  LONG count = ListLength(list);
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr child = ListItem(list, i);
    if (!child) continue;
    visit(child, NodeName(child));
  }
}

}  // namespace qoptpc
