// Why a document does not load, in one line of plain words: libxml2's
// errors worded through a table, and the faults that the DOM finds itself
// (how the document ends, its limits, its UTF-16). A change to a reason's
// words touches this file alone; where the fault stands is the reader's
// that finds it, counted by dom_cursor.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dom_libxml.h"
#include "dom_limits.h"

namespace qo::dom {

// Where the parser stands in the document's structure.
enum class Place { BeforeRoot, InElement, AfterRoot };

// What the builder and the parser's input tell about the point of a fault.
struct FaultSite {
  Place place = Place::BeforeRoot;
  std::string open;      // the innermost open element, as written
  long openLine = 0;     // the line of its start tag
  std::string root;      // the root element, once it has closed
  std::string encoding;  // the encoding the document is read in
  libxml::State state = libxml::State::Other;  // what the parser is inside
  long line = 0;                               // where the parser stands
  // The parser's decoded input around the point where it stopped.
  const char* base = nullptr;
  const char* cur = nullptr;
  const char* end = nullptr;
};

// How much a document that ends before its root element holds.
enum class Content { None, WhiteSpace, Markup };

// The reason for an error that libxml2 reports.
std::string ReasonFor(const libxml::Fault& error, const FaultSite& site);
// True when the document ends inside what stands where the parser stopped:
// its closer, or the markup after a text, is missing. libxml2 waits for
// these before it reads on, for a document that has ended as for one with a
// fault, which it reports only at the end of the input.
bool EndsInside(const FaultSite& site);
// The reason for a document that ends before its root element closes.
std::string UnfinishedReason(const FaultSite& site, Content content);
// True when a DOCTYPE stands where the parser stopped, or the parser is
// inside one before the root element.
bool DoctypeAt(const FaultSite& site);
// The reason for passing one of the DOM's limits in the start tag of
// `element`, as written.
std::string LimitReason(Limit limit, std::string_view element);
// The reason for UTF-16 that is not well-formed: a lone surrogate, or a
// last byte that makes no unit. `offset` is in the stream.
std::string Utf16Reason(bool halfUnit, unsigned unit, std::uint64_t offset);
// `text` with each run of control characters (line ends, tabs) made one
// space, and no trailing space or colon.
std::string OneLine(std::string_view text);

// Cuts a long name at a character boundary, for quoting in a reason.
std::string Quoted(std::string_view name);

}  // namespace qo::dom
