/*
 * Finds attributes and value texts of a DOM element and reports the outcome as 1 or 0, letting no
 * exception out. Each operation clears its output before its guarded body starts, so a failure
 * leaves nothing stale behind. Reading builds on finding: the text of an attribute or a value is
 * fetched only after its node has been located.
 */
#include "xml/value_access.h"

#include "xml/error_policy.h"
#include "xml/node_calls.h"
#include "xml/shared_texts.h"

namespace qoptpc {
namespace {

IXMLDOMAttributePtr LookUpAttribute(IXMLDOMNode* element, const WCHAR* name) {
  IXMLDOMNamedNodeMapPtr attributes;
  // Neither this call nor the count is checked: a failure leaves a null map or a count of 0, and
  // both read as no attribute.
  element->get_attributes(&attributes);
  if (!attributes) return nullptr;
  LONG count = 0;
  attributes->get_length(&count);
  if (count < 1) return nullptr;
  _bstr_t qualifiedName(name);
  IXMLDOMNodePtr item;
  RaiseIfFailed(attributes->getNamedItem(qualifiedName, &item), attributes,
                IID_IXMLDOMNamedNodeMap);
  return IXMLDOMAttributePtr(item);
}

// The value element's first child's node value, or the element's own. Here
// any answer but VARIANT_FALSE counts as children.
int ReadNodeValue(const IXMLDOMNodePtr& valueNode, _variant_t& value) {
  if (ChildNodesAnswer(valueNode) == VARIANT_FALSE) {
    // S_FALSE passes SUCCEEDED too; it is the DOM's answer for a node without a value of its own,
    // such as an element.
    return SUCCEEDED(valueNode->get_nodeValue(value.GetAddress())) ? 1 : 0;
  }
  IXMLDOMNodePtr first;
  valueNode->get_firstChild(&first);
  return SUCCEEDED(first->get_nodeValue(value.GetAddress())) ? 1 : 0;
}

}  // namespace

int FindAttribute(IXMLDOMNode* element, const WCHAR* name, IXMLDOMAttribute** attribute) {
  if (attribute == nullptr) return 0;
  *attribute = nullptr;
  return AccessGuard([&] {
    if (element == nullptr || name == nullptr) return 0;
    IXMLDOMAttributePtr found = LookUpAttribute(element, name);
    if (!found) return 0;
    *attribute = found.Detach();
    return 1;
  });
}

int ReadAttribute(IXMLDOMNode* element, const WCHAR* name, CString& value) {
  value.Empty();
  return AccessGuard([&] {
    if (element == nullptr || name == nullptr) return 0;
    IXMLDOMAttributePtr attribute;
    if (FindAttribute(element, name, &attribute) == 0) return 0;
    _variant_t text;
    attribute->get_value(text.GetAddress());
    // Any other variant type leaves the text empty, yet the attribute still counts as found.
    if (text.vt == VT_BSTR) value = SharedBstrText(text.bstrVal);
    return 1;
  });
}

int SelectValueNode(IXMLDOMNode* element, IXMLDOMNode** valueNode) {
  if (valueNode == nullptr) return 0;
  *valueNode = nullptr;
  return AccessGuard([&] {
    if (element == nullptr) return 0;
    _bstr_t query(OLESTR("psf:Value"));
    // A query without a match answers S_FALSE, which SUCCEEDED would accept, hence the exact
    // comparison.
    return element->selectSingleNode(query, valueNode) == S_OK ? 1 : 0;
  });
}

int ReadValueText(IXMLDOMNode* element, BSTR* text) {
  // *text must be null or a BSTR that the caller owns.
  SysFreeString(*text);
  *text = nullptr;
  return AccessGuard([&] {
    if (element == nullptr) return 0;
    IXMLDOMNodePtr valueNode;
    if (SelectValueNode(element, &valueNode) == 0) return 0;
    _variant_t value;
    if (ReadNodeValue(valueNode, value) == 0) return 0;
    // A childless <psf:Value/> ends here: read, with *text still null.
    if (value.vt == VT_NULL) return 1;
    // Detach hands the string over uncopied, so the caller must free it.
    if (value.vt != VT_BSTR) return 0;
    *text = value.Detach().bstrVal;
    return 1;
  });
}

}  // namespace qoptpc
