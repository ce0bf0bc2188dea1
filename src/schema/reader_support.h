// What the element readers have in common: the guard that turns a COM error
// into a 0 result, the required name, and dispatching children by name.
#pragma once

#include <afxstr.h>

#include <span>

#include "xml/node_calls.h"
#include "xml/value_access.h"

namespace qoptpc {

inline constexpr const WCHAR* kPropertyElement = WSTR("psf:Property");
inline constexpr const WCHAR* kOptionElement = WSTR("psf:Option");
inline constexpr const WCHAR* kScoredPropertyElement = WSTR("psf:ScoredProperty");

template <class Body>
int ReaderGuard(Body&& body) {
  try {
    return body();
  } catch (const _com_error& error) {
    SetLastError(static_cast<DWORD>(error.Error()));
    return 0;
  }
}

// An element with at least one attribute, one of which is `name`.
inline bool ReadRequiredName(IXMLDOMNode* node, CString& name) {
  return AttributeCount(node) >= 1 && ReadAttribute(node, WSTR("name"), name) != 0;
}

// A child element that a record takes in, by node name without regard to case.
template <class Record>
struct ChildRule {
  const WCHAR* name;
  void (*read)(IXMLDOMNode* child, Record& record);
};

// Reads the children that a rule names; the first matching rule wins and
// other children are passed over.
template <class Record>
void ReadChildren(IXMLDOMNode* node, Record& record, std::span<const ChildRule<Record>> rules) {
  ForEachChildOf(node, [&](const IXMLDOMNodePtr& child, const _bstr_t& name) {
    for (const auto& rule : rules) {
      if (NameIs(name, rule.name)) {
        rule.read(child, record);
        return;
      }
    }
  });
}

}  // namespace qoptpc
