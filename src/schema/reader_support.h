// What the element readers have in common: the required name and reading
// children by one table of rules, which the document walks use for the
// root's children too. The schema layer's convention: a reader answers int
// 1 when it appended a record and 0 when not, under ReaderGuard
// (xml/error_policy.h).
#pragma once

#include <afxstr.h>

#include <span>

#include "xml/error_policy.h"
#include "xml/find_row.h"
#include "xml/node_calls.h"
#include "xml/value_access.h"

namespace qoptpc {

inline constexpr const WCHAR* kPropertyElement = OLESTR("psf:Property");
inline constexpr const WCHAR* kOptionElement = OLESTR("psf:Option");
inline constexpr const WCHAR* kScoredPropertyElement = OLESTR("psf:ScoredProperty");

// 1 for an element with at least one attribute, one of which is `name`.
inline int ReadRequiredName(IXMLDOMNode* node, CString& name) {
  return AttributeCount(node) >= 1 && ReadAttribute(node, OLESTR("name"), name) != 0 ? 1 : 0;
}

// A child element that a record takes in, by node name (Matches).
template <class Record>
struct ChildRule {
  const WCHAR* name;
  void (*read)(IXMLDOMNode* child, Record& record);
};

// Reads each child of `list` that a rule names; other children are passed
// over.
template <class Record>
void ReadChildList(const IXMLDOMNodeListPtr& list, Record& record,
                   std::span<const ChildRule<Record>> rules) {
  ForEachChild(list, [&](const IXMLDOMNodePtr& child, const _bstr_t& name) {
    if (const auto* rule = FindRow(rules, name)) rule->read(child, record);
  });
}

template <class Record>
void ReadChildren(IXMLDOMNode* node, Record& record, std::span<const ChildRule<Record>> rules) {
  if (HasChildNodes(node) == 0) return;
  if (IXMLDOMNodeListPtr list = ChildNodes(node)) ReadChildList(list, record, rules);
}

}  // namespace qoptpc
