/*
 * Reads one parameter element into a record, appends it only when both its name and its value
 * could be read, and separately copies the value of a recognised parameter into its fixed ticket
 * field.
 */
#include <utility>

#include "schema/reader_support.h"
#include "schema/typed_value.h"
#include "ticket/ticket_steps.h"
#include "xml/find_row.h"

namespace qoptpc {
namespace {

struct ParameterField {
  const WCHAR* name;
  void (*apply)(PrintTicketData& ticket, const SchemaValue& value);
};

// Compared exactly, prefix included; the value's field is taken whatever
// its type.
constexpr ParameterField kParameterFields[] = {
    {OLESTR("ns0000:PageDevmodeSnapshot"),
     [](PrintTicketData& ticket, const SchemaValue& value) {
       ticket.devmodeSnapshot = value.text;
     }},
    {OLESTR("psk:JobCopiesAllDocuments"),
     [](PrintTicketData& ticket, const SchemaValue& value) { ticket.copies = value.integer; }},
};

}  // namespace

int ReadParameterInit(IXMLDOMNode* node, std::vector<SchemaParameterInit>& list) {
  if (node == nullptr) return 0;
  return ReaderGuard([&] {
    SchemaParameterInit record;
    if (ReadRequiredName(node, record.name) == 0) return 0;
    IXMLDOMNodePtr valueNode;
    if (SelectValueNode(node, &valueNode) == 0) return 0;
    if (ReadTypedValue(node, valueNode, record.value) == 0) return 0;
    // Appending comes last: each return of 0 above, and any COM error caught by the guard, drops
    // the local record and leaves the list as it was.
    list.push_back(std::move(record));
    return 1;
  });
}

// A name without a row changes nothing; a repeated name overwrites the earlier value.
void ApplyParameterInit(PrintTicketData& ticket, const SchemaParameterInit& parameter) {
  if (const auto* field = FindRow(kParameterFields, parameter.name)) {
    field->apply(ticket, parameter.value);
  }
}

}  // namespace qoptpc
