#include "capabilities/capabilities_steps.h"
#include "schema/element_readers.h"
#include "xml/node_calls.h"
#include "xml/value_access.h"

namespace qoptpc {
namespace {

constexpr const WCHAR* kBlockName = WSTR("csp:CustomSystemPrinter");

struct BlockField {
  const WCHAR* name;
  void (*apply)(PrintCapabilitiesData& capabilities, const SchemaProperty& property);
};

// Each nested property is looked at by every row, in this order.
constexpr BlockField kBlockFields[] = {
    {WSTR("csp:Version"),
     [](PrintCapabilitiesData& capabilities, const SchemaProperty& property) {
       capabilities.customPrinterVersionOk = property.value.text == WSTR("0.1") ? 1 : 0;
     }},
    {WSTR("csp:LibraryName"),
     [](PrintCapabilitiesData& capabilities, const SchemaProperty& property) {
       capabilities.customLibraryName = property.value.text;
     }},
};

}  // namespace

void ApplyCustomSystemPrinter(PrintCapabilitiesData& capabilities, SchemaProperty property) {
  if (property.name != kBlockName) return;
  std::size_t count = property.properties.size();
  for (std::size_t i = 0; i < count; ++i) {
    const SchemaProperty& nested = property.properties[i];
    for (const auto& field : kBlockFields) {
      if (nested.name == field.name) field.apply(capabilities, nested);
    }
  }
}

// The node name is not looked at: any root child named by its attribute is
// read as a property.
int FindCustomSystemPrinter(const IXMLDOMNodeListPtr& children, std::vector<SchemaProperty>& list) {
  LONG count = ListLength(children);
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr child = ListItem(children, i);
    if (!child) continue;
    CString name;
    if (ReadAttribute(child, WSTR("name"), name) == 0) continue;
    if (name == kBlockName) {
      ReadProperty(child, list);
      return 1;
    }
  }
  return 1;
}

}  // namespace qoptpc
