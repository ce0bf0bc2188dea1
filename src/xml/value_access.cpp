#include "xml/value_access.h"

namespace qoptpc {
namespace {

// Runs `body` under the guard that every access operation has.
template <class Body>
int Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const _com_error& error) {
    SetLastError(static_cast<DWORD>(error.Error()));
  } catch (...) {
  }
  return 0;
}

IXMLDOMAttributePtr LookUpAttribute(IXMLDOMNode* element, const WCHAR* name) {
  IXMLDOMNamedNodeMapPtr attributes;
  element->get_attributes(&attributes);
  if (!attributes) return nullptr;
  LONG count = 0;
  attributes->get_length(&count);
  if (count < 1) return nullptr;
  _bstr_t qualifiedName(name);
  IXMLDOMNodePtr item;
  HRESULT hr = attributes->getNamedItem(qualifiedName, &item);
  if (FAILED(hr)) _com_issue_errorex(hr, attributes, IID_IXMLDOMNamedNodeMap);
  return IXMLDOMAttributePtr(item);
}

// The value element's first child's node value, or the element's own.
HRESULT ReadNodeValue(const IXMLDOMNodePtr& valueNode, _variant_t& value) {
  VARIANT_BOOL hasChildren = VARIANT_FALSE;
  HRESULT hr = valueNode->hasChildNodes(&hasChildren);
  if (FAILED(hr)) _com_issue_errorex(hr, valueNode, IID_IXMLDOMNode);
  if (hasChildren == VARIANT_FALSE) return valueNode->get_nodeValue(value.GetAddress());
  IXMLDOMNodePtr first;
  valueNode->get_firstChild(&first);
  return first->get_nodeValue(value.GetAddress());
}

}  // namespace

int FindAttribute(IXMLDOMNode* element, const WCHAR* name, IXMLDOMAttribute** attribute) {
  if (attribute == nullptr) return 0;
  *attribute = nullptr;
  return Guarded([&] {
    if (element == nullptr || name == nullptr) return 0;
    IXMLDOMAttributePtr found = LookUpAttribute(element, name);
    if (!found) return 0;
    *attribute = found.Detach();
    return 1;
  });
}

int ReadAttribute(IXMLDOMNode* element, const WCHAR* name, CString& value) {
  value.Empty();
  return Guarded([&] {
    if (element == nullptr || name == nullptr) return 0;
    IXMLDOMAttributePtr attribute;
    if (FindAttribute(element, name, &attribute) == 0) return 0;
    _variant_t text;
    attribute->get_value(text.GetAddress());
    if (text.vt == VT_BSTR) value = text.bstrVal;
    return 1;
  });
}

int SelectValueNode(IXMLDOMNode* element, IXMLDOMNode** valueNode) {
  if (valueNode == nullptr) return 0;
  *valueNode = nullptr;
  return Guarded([&] {
    if (element == nullptr) return 0;
    _bstr_t query(WSTR("psf:Value"));
    return element->selectSingleNode(query, valueNode) == S_OK ? 1 : 0;
  });
}

int ReadValueText(IXMLDOMNode* element, BSTR* text) {
  SysFreeString(*text);
  *text = nullptr;
  return Guarded([&] {
    if (element == nullptr) return 0;
    IXMLDOMNodePtr valueNode;
    if (SelectValueNode(element, &valueNode) == 0) return 0;
    _variant_t value;
    if (FAILED(ReadNodeValue(valueNode, value))) return 0;
    if (value.vt == VT_NULL) return 1;
    if (value.vt != VT_BSTR) return 0;
    *text = value.Detach().bstrVal;
    return 1;
  });
}

}  // namespace qoptpc
