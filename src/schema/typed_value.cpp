#include "schema/typed_value.h"

#include <cstddef>

#include "xml/find_row.h"
#include "xml/shared_texts.h"
#include "xml/value_access.h"

namespace qoptpc {
namespace {

struct TypeName {
  const WCHAR* name;
  SchemaValueType type;
};

// Compared exactly, in this order; an empty type is a string and every other
// type name a real number.
constexpr TypeName kTypeNames[] = {
    {OLESTR("xsd:string"), SchemaValueType::String},
    {OLESTR("xsd:QName"), SchemaValueType::QName},
    {OLESTR("xsd:integer"), SchemaValueType::Integer},
};

// `length` units of `text`, which holds no null before its end.
void StoreText(SchemaValue& value, const WCHAR* text, std::size_t length) {
  switch (value.type) {
    case SchemaValueType::String:
    case SchemaValueType::QName:
      value.text = SharedText(text, length);
      break;
    case SchemaValueType::Integer:
      value.integer = _wtoi(text);
      break;
    case SchemaValueType::Real:
      value.real = _wtof(text);
      break;
  }
}

}  // namespace

SchemaValueType ValueTypeOf(const CString& xsiType) {
  if (xsiType.IsEmpty()) return SchemaValueType::String;
  const auto* row = FindRow(kTypeNames, xsiType);
  return row != nullptr ? row->type : SchemaValueType::Real;
}

int ReadTypedValue(IXMLDOMNode* holder, IXMLDOMNode* valueNode, SchemaValue& value) {
  CString xsiType;
  ReadAttribute(valueNode, OLESTR("xsi:type"), xsiType);
  value.type = ValueTypeOf(xsiType);
  _bstr_t text;
  if (ReadValueText(holder, text.GetAddress()) == 0) return 0;
  // A text node's value is the DOM's, and so holds no null.
  if (!text) {
    StoreText(value, OLESTR(""), 0);
  } else {
    StoreText(value, text, text.length());
  }
  return 1;
}

}  // namespace qoptpc
