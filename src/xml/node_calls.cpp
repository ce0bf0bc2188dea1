/*
 * Wraps single DOM calls so that walks and readers get plain values or owning pointers. A checked
 * call hands its HRESULT to RaiseIfFailed, while an unchecked one drops it and lets the preset
 * null or 0 stand for a failure.
 */
#include "xml/node_calls.h"

#include "xml/error_policy.h"

namespace qoptpc {
namespace {

// What a null _com_ptr_t raises when it is used.
IXMLDOMNode* Used(IXMLDOMNode* node) {
  if (node == nullptr) _com_issue_error(E_POINTER);
  return node;
}

}  // namespace

VARIANT_BOOL ChildNodesAnswer(IXMLDOMNode* node) {
  VARIANT_BOOL answer = VARIANT_FALSE;
  RaiseIfFailed(Used(node)->hasChildNodes(&answer), node, IID_IXMLDOMNode);
  return answer;
}

int HasChildNodes(IXMLDOMNode* node) {
  // VARIANT_TRUE is -1, so an answer of 1 counts as no children here, although ReadNodeValue would
  // take it as children.
  return ChildNodesAnswer(node) == VARIANT_TRUE ? 1 : 0;
}

LONG ListLength(const IXMLDOMNodeListPtr& list) {
  LONG count = 0;
  RaiseIfFailed(list->get_length(&count), list, IID_IXMLDOMNodeList);
  return count;
}

IXMLDOMNodeListPtr ChildNodes(IXMLDOMNode* node) {
  IXMLDOMNodeListPtr list;
  Used(node)->get_childNodes(&list);
  return list;
}

IXMLDOMNodePtr ListItem(const IXMLDOMNodeListPtr& list, LONG index) {
  IXMLDOMNodePtr item;
  list->get_item(index, &item);
  return item;
}

_bstr_t NodeName(IXMLDOMNode* node) {
  _bstr_t name;
  Used(node)->get_nodeName(name.GetAddress());
  return name;
}

LONG AttributeCount(IXMLDOMNode* node) {
  IXMLDOMNamedNodeMapPtr attributes;
  Used(node)->get_attributes(&attributes);
  if (!attributes) return 0;
  LONG count = 0;
  attributes->get_length(&count);
  return count;
}

}  // namespace qoptpc
