// The XPath subset of selectSingleNode: location paths of name tests on the
// child axis, and the namespace bindings that their prefixes refer to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dom_support.h"
#include "dom_tree.h"

namespace qo::dom {

// The prefixes bound by the SelectionNamespaces property.
class NamespaceBindings {
 public:
  // Parses white-space separated declarations xmlns:p='uri', xmlns:p="uri"
  // or xmlns='uri'. Leaves the bindings unchanged and gives a reason when
  // the text is malformed.
  bool Parse(std::u16string_view text, std::u16string& reason);
  // The URI bound to a prefix, "xml" included; null when it is unbound.
  const std::u16string* Find(std::u16string_view prefix) const;

 private:
  std::vector<std::pair<std::u16string, std::u16string>> prefixes_;
};

// One step: a name test on the child axis, matched against elements by
// namespace URI and local name.
struct Step {
  enum class Test : std::uint8_t { kAnyElement, kAnyInNamespace, kName };
  Test test = Test::kAnyElement;
  bool inNamespace = false;  // kName: false matches only names in no namespace
  std::u16string uri;
  std::u16string local;
  // The name that the test last matched in the document's current tree,
  // which interns its names: another element of that name then matches by
  // pointer, without comparing the texts again, which on a 1 MB document
  // costs 1.4% more own instructions a call (scripts/measure-instructions).
  // The document forgets it with its compiled paths when it adopts a tree.
  mutable const Name* matched = nullptr;
};
using Path = std::vector<Step>;

// Compiles a query; false with a reason when it is outside the subset.
bool CompilePath(std::u16string_view query, const NamespaceBindings& bindings, Path& path,
                 std::u16string& reason);

// The first element in document order that the path selects from `context`.
// `current`: the context is in the document's current tree, the only one
// whose names the steps may remember (Step::matched).
Node* SelectFirst(const Node& context, const Path& path, bool current);

}  // namespace qo::dom
