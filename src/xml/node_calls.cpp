#include "xml/node_calls.h"

namespace qoptpc {

VARIANT_BOOL HasChildNodes(const IXMLDOMNodePtr& node) {
  VARIANT_BOOL answer = VARIANT_FALSE;
  HRESULT hr = node->hasChildNodes(&answer);
  if (FAILED(hr)) _com_issue_errorex(hr, node, IID_IXMLDOMNode);
  return answer;
}

LONG ListLength(const IXMLDOMNodeListPtr& list) {
  LONG count = 0;
  HRESULT hr = list->get_length(&count);
  if (FAILED(hr)) _com_issue_errorex(hr, list, IID_IXMLDOMNodeList);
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

bool NameIs(const _bstr_t& name, const WCHAR* expected) {
  return !!name && _wcsicmp(name, expected) == 0;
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
