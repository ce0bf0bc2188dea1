// The DOM calls of the document walks and the element readers. A checked
// call raises a COM error for a failing HRESULT; an unchecked one ignores the
// HRESULT and only says whether something came back.
#pragma once

#include "xml/com_ptrs.h"

namespace qoptpc {

// Checked. The raw answer: callers decide whether only VARIANT_TRUE counts.
VARIANT_BOOL HasChildNodes(const IXMLDOMNodePtr& node);
// Checked. The count, taken once before the items are visited.
LONG ListLength(const IXMLDOMNodeListPtr& list);
// Unchecked: null when there is none.
IXMLDOMNodeListPtr ChildNodes(const IXMLDOMNodePtr& node);
IXMLDOMNodePtr ListItem(const IXMLDOMNodeListPtr& list, LONG index);
// Unchecked: null when the name cannot be had.
_bstr_t NodeName(const IXMLDOMNodePtr& node);
// Whether a node name equals `expected` without regard to letter case; a
// missing name equals nothing.
bool NameIs(const _bstr_t& name, const WCHAR* expected);
// Unchecked: the number of attributes of an element, 0 when it has no map.
LONG AttributeCount(const IXMLDOMNodePtr& node);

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

// The children of an element that reports exactly VARIANT_TRUE for
// hasChildNodes and yields its child list; nothing otherwise.
template <class Visit>
void ForEachChildOf(const IXMLDOMNodePtr& node, Visit&& visit) {
  if (HasChildNodes(node) != VARIANT_TRUE) return;
  IXMLDOMNodeListPtr list = ChildNodes(node);
  if (list) ForEachChild(list, visit);
}

}  // namespace qoptpc
