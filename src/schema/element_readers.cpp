/*
 * Turns property, feature, option and scored property elements into records. Each reader fills a
 * local record and moves it into the caller's list only at the end, so an element given up halfway
 * leaves that list unchanged. Properties nest by recursion, options gather their children through
 * a rule table, and features use the template shared with parameter definitions.
 */
#include "schema/element_readers.h"

#include <utility>

#include "schema/feature_like.h"
#include "schema/reader_support.h"
#include "schema/typed_value.h"

namespace qoptpc {
namespace {

struct ConstraintName {
  const WCHAR* name;
  OptionConstraint constraint;
};

// Compared exactly; an empty or unlisted text is no constraint.
constexpr ConstraintName kConstraints[] = {
    {OLESTR("psk:None"), OptionConstraint::None},
    {OLESTR("psk:PrintTicketSettings"), OptionConstraint::PrintTicketSettings},
    {OLESTR("psk:AdminSettings"), OptionConstraint::AdminSettings},
    {OLESTR("psk:DeviceSettings"), OptionConstraint::DeviceSettings},
};

OptionConstraint ConstraintOf(const CString& text) {
  const auto* row = FindRow(kConstraints, text);
  return row != nullptr ? row->constraint : OptionConstraint::None;
}

// Fits ReadScoredProperty to the signature a ChildRule needs. Its result is dropped, so an
// unreadable scored property is left out while its option is kept.
void ReadOptionScoredProperty(IXMLDOMNode* child, SchemaOption& option) {
  ReadScoredProperty(child, option.scoredProperties);
}

constexpr ChildRule<SchemaOption> kOptionChildren[] = {
    {kPropertyElement, &ReadPropertyInto<SchemaOption>},
    {kScoredPropertyElement, &ReadOptionScoredProperty},
};

// Nested properties are read in place; every other child would read the
// property's own value, which is the same each time, so it is read once, at
// the first such child.
void ReadPropertyChildren(IXMLDOMNode* node, SchemaProperty& record) {
  if (HasChildNodes(node) == 0) {
    ReadPropertyValue(node, record);
    return;
  }
  IXMLDOMNodeListPtr children = ChildNodes(node);
  if (!children) return;
  // With the children psf:Value, psf:Property, psf:Value, the value is read at the first, the
  // nested property at the second, and nothing at the third.
  bool valueRead = false;
  ForEachChild(children, [&](const IXMLDOMNodePtr& child, const _bstr_t& name) {
    if (Matches(name, kPropertyElement)) {
      // The nested call has its own ReaderGuard, so a COM error inside it costs the nested
      // property and not this one.
      ReadProperty(child, record.properties);
    } else if (!valueRead) {
      valueRead = true;
      ReadPropertyValue(node, record);
    }
  });
}

}  // namespace

int ReadProperty(IXMLDOMNode* node, std::vector<SchemaProperty>& list) {
  if (node == nullptr) return 0;
  return ReaderGuard([&] {
    SchemaProperty record;
    if (ReadRequiredName(node, record.name) == 0) return 0;
    // No result comes back from here: a property whose value is missing or unreadable is still
    // appended, as its name is all that is required.
    ReadPropertyChildren(node, record);
    list.push_back(std::move(record));
    return 1;
  });
}

// Has no guard of its own: a COM error raised here ends in the guard of the ReadProperty call
// around it, which then appends nothing for that property.
int ReadPropertyValue(IXMLDOMNode* node, SchemaProperty& record) {
  IXMLDOMNodePtr valueNode;
  if (SelectValueNode(node, &valueNode) == 0) return 0;
  return ReadTypedValue(node, valueNode, record.value);
}

int ReadFeature(IXMLDOMNode* node, std::vector<SchemaFeature>& list) {
  return ReadFeatureLike(node, list);
}

int ReadOption(IXMLDOMNode* node, std::vector<SchemaOption>& list) {
  if (node == nullptr) return 0;
  return ReaderGuard([&] {
    SchemaOption record;
    // The result is ignored because an option, unlike a property or a scored property, may lack a
    // name and is still recorded.
    ReadAttribute(node, OLESTR("name"), record.name);
    CString constrained;
    ReadAttribute(node, OLESTR("constrained"), constrained);
    record.constraint = ConstraintOf(constrained);
    ReadChildren<SchemaOption>(node, record, kOptionChildren);
    list.push_back(std::move(record));
    return 1;
  });
}

int ReadScoredProperty(IXMLDOMNode* node, std::vector<SchemaScoredProperty>& list) {
  if (node == nullptr) return 0;
  return ReaderGuard([&] {
    SchemaScoredProperty record;
    if (ReadRequiredName(node, record.name) == 0) return 0;
    IXMLDOMNodePtr valueNode;
    // Having no value element is accepted and the record is appended without one; a value element
    // that is there but cannot be read drops the whole scored property.
    if (SelectValueNode(node, &valueNode) != 0 &&
        ReadTypedValue(node, valueNode, record.value) == 0) {
      return 0;
    }
    list.push_back(std::move(record));
    return 1;
  });
}

}  // namespace qoptpc
