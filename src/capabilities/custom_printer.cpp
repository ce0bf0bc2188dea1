/*
 * Finds the property named csp:CustomSystemPrinter among the root's children and turns its nested
 * properties into fields of the capabilities record. The two halves are separate: finding only
 * appends the property to a list, and the caller must then pass that property to the applying
 * step. That step picks each nested property's action from a table by its name.
 */
#include "capabilities/capabilities_steps.h"
#include "schema/element_readers.h"
#include "xml/find_row.h"
#include "xml/node_calls.h"
#include "xml/value_access.h"

namespace qoptpc {
namespace {

constexpr const WCHAR* kBlockName = OLESTR("csp:CustomSystemPrinter");

struct BlockField {
  const WCHAR* name;
  void (*apply)(PrintCapabilitiesData& capabilities, const SchemaProperty& property);
};

constexpr BlockField kBlockFields[] = {
    {OLESTR("csp:Version"),
     [](PrintCapabilitiesData& capabilities, const SchemaProperty& property) {
       // The text is compared, not a number: "0.1" gives 1, while "0.10" or an empty text gives 0.
       capabilities.customPrinterVersionOk = property.value.text == OLESTR("0.1") ? 1 : 0;
     }},
    {OLESTR("csp:LibraryName"),
     [](PrintCapabilitiesData& capabilities, const SchemaProperty& property) {
       capabilities.customLibraryName = property.value.text;
     }},
};

}  // namespace

void ApplyCustomSystemPrinter(PrintCapabilitiesData& capabilities, const SchemaProperty& property) {
  if (property.name != kBlockName) return;
  // A nested name that occurs twice is applied twice, so the later one wins; a field whose name
  // does not occur keeps its value.
  for (const auto& nested : property.properties) {
    if (const auto* field = FindRow(kBlockFields, nested.name)) field->apply(capabilities, nested);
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
    if (ReadAttribute(child, OLESTR("name"), name) == 0) continue;
    if (name == kBlockName) {
      ReadProperty(child, list);
      // The search ends at the first match even when ReadProperty appended nothing, so only the
      // list tells the caller whether a block was read.
      return 1;
    }
  }
  return 1;
}

}  // namespace qoptpc
