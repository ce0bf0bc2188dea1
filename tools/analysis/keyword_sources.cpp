#include "keyword_sources.h"

#include <QoPTPCCodes.h>

#include <algorithm>

namespace ptpc {
namespace {

using QoPTPCCodes::CodeField;

const CodeField* CodeFieldOf(const CString& feature) {
  for (const CodeField* field : QoPTPCCodes::kCodeFields) {
    if (feature == field->feature) return field;
  }
  return nullptr;
}

// Whether the option sets the field: a listed keyword does, an unlisted one
// only when the field has a code for any other option.
bool SetsField(const CodeField& field, const CString& option) {
  return field.hasOther || std::any_of(field.keywords.begin(), field.keywords.end(),
                                       [&](const auto& row) { return option == row.keyword; });
}

}  // namespace

std::map<std::string, CString> KeywordSources(const PrintTicketData& ticket) {
  std::map<std::string, CString> sources;
  for (const auto& feature : ticket.features) {
    const CodeField* field = CodeFieldOf(feature.name);
    if (field == nullptr || feature.options.empty()) continue;
    const CString& option = feature.options.front().name;
    if (SetsField(*field, option)) sources[field->name] = option;
  }
  return sources;
}

}  // namespace ptpc
