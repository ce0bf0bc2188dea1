// Print Schema as IPP: a ticket as the Job Template attributes of a job, a
// capabilities document as a printer's attributes. Every element that no
// row of ipp_mapping.h takes is listed under "unmapped", never dropped.
#pragma once

#include <QoPTPCParser.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qo_ipp {

// The prefixes a document declares and the namespaces they stand for. The
// records keep names as written, so a name is resolved through these. A
// prefix declared for two namespaces in one document cannot be told apart
// by name alone: its names are listed as unmapped.
struct Namespaces {
  std::map<std::string, std::string> prefixes;
  std::set<std::string> ambiguous;
};

// The namespace declarations of a document's bytes; empty for bytes that
// are not well-formed XML. Reads no DTD and nothing from the network.
// Running out of memory leaves as std::bad_alloc.
Namespaces NamespacesOf(std::string_view document);

template <class Record>
struct Document {
  const Record& record;
  const Namespaces& namespaces;
};
using Ticket = Document<PrintTicketData>;
using Capabilities = Document<PrintCapabilitiesData>;

// {"attributes":{...},"unmapped":[...]}: the ticket's Job Template
// attributes, IPP names as keys. With `capabilities`, a value the printer
// does not offer is left out and said in "unsupported":[...].
nlohmann::json JobAttributes(const Ticket& ticket, const Capabilities* capabilities = nullptr);

// {"attributes":{...},"unmapped":[...]}: the printer's xxx-supported
// attributes, and xxx-default from `defaults` (whose own unmapped elements
// are in "defaultsUnmapped":[...]).
nlohmann::json PrinterAttributes(const Capabilities& capabilities,
                                 const Ticket* defaults = nullptr);

// The attributes as arguments of CUPS's lp, quoted for a POSIX shell. A
// request gives one of media and media-col: media, unless `printer` (its
// attributes) does not list the name, when the size goes as media-col (a
// custom size).
std::string LpArguments(const nlohmann::json& attributes, const nlohmann::json* printer = nullptr);
// Whether a request gives media-col rather than media, by the same rule.
bool SizeAsMediaCol(const nlohmann::json& attributes, const nlohmann::json* printer);
// The attributes as "ATTR syntax name value" lines, the form of ipptool's
// test files and of ippeveprinter's attributes file (-a).
std::string AttributeLines(const nlohmann::json& attributes);

}  // namespace qo_ipp
