/*
 * Looks at a parsed XML document through its DOM and tells what its root element claims to be, a
 * print ticket or a print capabilities document, with warnings about namespaces and prefixes.
 * InspectRoot gathers the facts, and the functions after it turn them into messages without
 * touching the DOM again. A failing DOM call throws _com_error out of InspectRoot, while an
 * unknown or unwanted root is no failure and is told through the returned facts.
 */
#include "document_kind.h"

#include <comdef.h>
#include <qo_utf8.h>

#include <cstddef>
#include <iterator>

#include "schema_view.h"

namespace ptpc {
namespace {

_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);

constexpr const WCHAR* kFrameworkNamespace =
    WSTR("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");

struct RootName {
  const WCHAR* localName;
  Kind kind;
  const char* shown;  // as a message names a document of the kind
};

constexpr RootName kRootNames[] = {
    {WSTR("PrintTicket"), Kind::Ticket, "a PrintTicket"},
    {WSTR("PrintCapabilities"), Kind::Caps, "a PrintCapabilities document"},
};

// S_FALSE passes: MSXML answers it, with a null result, for a missing child, sibling or prefix.
// Text then gives an empty string and Step a null pointer.
void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

template <class Getter>
CString Text(IXMLDOMNode* node, Getter getter) {
  _bstr_t text;
  Check((node->*getter)(text.GetAddress()));
  return CString(static_cast<const WCHAR*>(text));
}

template <class Getter>
IXMLDOMNodePtr Step(IXMLDOMNode* node, Getter getter) {
  IXMLDOMNodePtr next;
  Check((node->*getter)(&next));
  return next;
}

// The library knows the elements it reads by their names as written, under
// the prefix psf in any case of letters, and finds a value element by its
// namespace alone: an element of the framework's namespace under another
// prefix, or under a default namespace, is passed over.
bool PassedOver(IXMLDOMNode* element) {
  if (Text(element, &IXMLDOMNode::get_namespaceURI) != kFrameworkNamespace) return false;
  CString prefix = Text(element, &IXMLDOMNode::get_prefix);
  if (prefix.CompareNoCase(WSTR("psf")) == 0) return false;
  return Text(element, &IXMLDOMNode::get_baseName) != WSTR("Value");
}

struct PassedOverCount {
  std::size_t count = 0;
  CString first;
};

// Every element below the root, in document order, without recursion.
PassedOverCount CountPassedOver(IXMLDOMNode* root) {
  PassedOverCount passed;
  IXMLDOMNodePtr node = Step(root, &IXMLDOMNode::get_firstChild);
  std::size_t depth = 1;
  while (node) {
    DOMNodeType type = NODE_INVALID;
    Check(node->get_nodeType(&type));
    // The count goes up only for an element that is passed over, so first keeps the earliest name.
    if (type == NODE_ELEMENT && PassedOver(node) && passed.count++ == 0) {
      passed.first = Text(node, &IXMLDOMNode::get_nodeName);
    }
    IXMLDOMNodePtr next = Step(node, &IXMLDOMNode::get_firstChild);
    if (next) ++depth;
    // Climbs until a node on the way up has a next sibling. depth is 1 for the children of the
    // root; when it falls to 0 the climb has reached the root and stops, so the root's own
    // siblings are never visited.
    while (!next && depth > 0) {
      next = Step(node, &IXMLDOMNode::get_nextSibling);
      if (next) break;
      node = Step(node, &IXMLDOMNode::get_parentNode);
      if (--depth == 0) node = nullptr;
    }
    node = next;
  }
  return passed;
}

std::string PassedOverWarning(const PassedOverCount& passed) {
  bool one = passed.count == 1;
  return "the library does not read the " + std::to_string(passed.count) +
         (one ? " element" : " elements") +
         " of the Print Schema framework namespace written without the prefix psf (" +
         (one ? "'" : "the first: '") + CutName(passed.first) + "')";
}

const RootName& NameOf(Kind kind) {
  for (const auto& name : kRootNames) {
    if (name.kind == kind) return name;
  }
  return kRootNames[0];
}

}  // namespace

RootFacts InspectRoot(IXMLDOMDocument2* document) {
  IXMLDOMElementPtr element;
  Check(document->get_documentElement(&element));
  // A document without a root element succeeds above with a null pointer, so it is turned into an
  // error here.
  if (!element) _com_issue_error(E_UNEXPECTED);
  IXMLDOMNodePtr root(element);
  RootFacts facts;
  CString name = Text(root, &IXMLDOMNode::get_nodeName);
  facts.name = QoUtf8FromCString(name);
  CString localName = Text(root, &IXMLDOMNode::get_baseName);
  // The local name alone decides the kind, and case matters. A root in another namespace keeps its
  // kind and gets a warning below.
  for (const auto& known : kRootNames) {
    if (localName == known.localName) facts.kind = known.kind;
  }
  if (facts.kind && Text(root, &IXMLDOMNode::get_namespaceURI) != kFrameworkNamespace) {
    facts.warnings.push_back("the root element '" + CutName(name) +
                             "' is not in the Print Schema framework namespace");
  }
  PassedOverCount passed = CountPassedOver(root);
  if (passed.count > 0) facts.warnings.push_back(PassedOverWarning(passed));
  return facts;
}

const char* KindName(Kind kind) {
  return kind == Kind::Ticket ? "PrintTicket" : "PrintCapabilities";
}

std::optional<std::string> WrongKind(const RootFacts& root, Kind wanted) {
  // An unknown root has no kind, and an empty optional equals no value, so it gets the message
  // too.
  if (root.kind == wanted) return std::nullopt;
  return "the root element is '" + CutName(QoCStringFromUtf8(root.name)) + "', not " +
         NameOf(wanted).shown;
}

std::optional<std::string> NotPrintSchema(const RootFacts& root) {
  if (root.kind) return std::nullopt;
  return "the root element is '" + CutName(QoCStringFromUtf8(root.name)) +
         "', not a PrintTicket or a PrintCapabilities document";
}

}  // namespace ptpc
