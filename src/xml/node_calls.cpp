#include "xml/node_calls.h"

#include "xml/error_policy.h"

namespace qoptpc {

VARIANT_BOOL ChildNodesAnswer(const IXMLDOMNodePtr& node) {
  VARIANT_BOOL answer = VARIANT_FALSE;
  RaiseIfFailed(node->hasChildNodes(&answer), node, IID_IXMLDOMNode);
  return answer;
}

int HasChildNodes(const IXMLDOMNodePtr& node) {
  return ChildNodesAnswer(node) == VARIANT_TRUE ? 1 : 0;
}

LONG ListLength(const IXMLDOMNodeListPtr& list) {
  LONG count = 0;
  RaiseIfFailed(list->get_length(&count), list, IID_IXMLDOMNodeList);
  return count;
}

IXMLDOMNodeListPtr ChildNodes(const IXMLDOMNodePtr& node) {
  IXMLDOMNodeListPtr list;
  node->get_childNodes(&list);
  return list;
}

IXMLDOMNodePtr ListItem(const IXMLDOMNodeListPtr& list, LONG index) {
  IXMLDOMNodePtr item;
  list->get_item(index, &item);
  return item;
}

_bstr_t NodeName(const IXMLDOMNodePtr& node) {
  _bstr_t name;
  node->get_nodeName(name.GetAddress());
  return name;
}

LONG AttributeCount(const IXMLDOMNodePtr& node) {
  IXMLDOMNamedNodeMapPtr attributes;
  node->get_attributes(&attributes);
  if (!attributes) return 0;
  LONG count = 0;
  attributes->get_length(&count);
  return count;
}

}  // namespace qoptpc
