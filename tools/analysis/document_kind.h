// Which kind of Print Schema document a loaded document is, told by its
// root element, and what in it the library's reading rules pass over.
#pragma once

#include <msxml6.h>

#include <optional>
#include <string>
#include <vector>

namespace ptpc {

// What a command reads its documents as: tickets or capabilities documents.
enum class Kind { Ticket, Caps };

struct RootFacts {
  // A root named PrintTicket or PrintCapabilities; none for any other root.
  std::optional<Kind> kind;
  std::string name;  // the root element's name as written
  // What a person should know of a document that is read all the same.
  std::vector<std::string> warnings;
};

// The facts of the document's root. Out of memory, and any other failure
// of the DOM, leave as _com_error.
RootFacts InspectRoot(IXMLDOMDocument2* document);

// "PrintTicket", "PrintCapabilities".
const char* KindName(Kind kind);
// Why a document is not of the kind `wanted` ("the root element is 'html',
// not a PrintTicket"), or nothing when it is.
std::optional<std::string> WrongKind(const RootFacts& root, Kind wanted);
// Why a document is not Print Schema at all, or nothing when it is.
std::optional<std::string> NotPrintSchema(const RootFacts& root);

}  // namespace ptpc
