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
class QO_DOM_INTERNAL NamespaceBindings {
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
  // A name that the test last matched in the tree of serial `matchedIn`
  // (see SelectFirst): a tree interns its names, so another element of that
  // name matches by pointer, without comparing the texts again.
  mutable const Name* matched = nullptr;
  mutable std::uint64_t matchedIn = 0;
};
using Path = std::vector<Step>;

// Compiles a query; false with a reason when it is outside the subset.
QO_DOM_INTERNAL bool CompilePath(std::u16string_view query, const NamespaceBindings& bindings,
                                 Path& path, std::u16string& reason);

// The first element in document order that the path selects from `context`.
// `tree` is a serial that no other tree ever gets, of a tree alive for the
// whole call and as long as the serial may be given again, or 0: a name
// pointer remembered with it can then never be one of a freed tree whose
// memory was reused.
QO_DOM_INTERNAL Node* SelectFirst(const Node& context, const Path& path, std::uint64_t tree);

}  // namespace qo::dom
