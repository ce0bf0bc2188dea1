// Why a document does not load, in one line of plain words: libxml2's
// errors worded through a table, and the faults that the DOM finds itself
// (how the document ends, its first bytes, its UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dom_cursor.h"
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

// Checks a stream as UTF-8 piece by piece, and finds the first byte that
// does not belong to a well-formed sequence (overlong forms, surrogates and
// values above U+10FFFF included), with its line and column as the parser
// counts them: lines by '\n', columns by characters, the byte order mark
// not counted.
class __attribute__((visibility("hidden"))) Utf8Check {
 public:
  explicit Utf8Check(std::size_t bomBytes) : bom_(bomBytes) {}

  // Checks the next `size` bytes of the stream. Answers how many of them
  // come before the first bad sequence: `size` while all is well.
  std::size_t Check(const unsigned char* data, std::size_t size);
  // At the end of the stream: false when it ends inside a sequence.
  bool End();

  bool Failed() const { return failed_; }
  std::string Reason() const;
  long Line() const { return at_.line; }
  long Column() const { return startColumn_; }
  // Where the next byte stands, as the markup scan counts it: a sequence
  // that is under way counts as its character.
  Position Next() const { return {at_.line, at_.column + (need_ != 0 ? 1 : 0)}; }
  std::uint64_t Offset() const { return start_; }

 private:
  bool Begin(unsigned char lead);
  void Fail() { failed_ = true; }

  std::size_t bom_;
  std::uint64_t offset_ = 0;  // of the next byte
  Position at_;  // of the next character
  int need_ = 0;     // continuation bytes still expected
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  // The sequence in progress, or the bad one.
  std::uint64_t start_ = 0;
  unsigned char lead_ = 0;
  long startColumn_ = 1;
  bool failed_ = false;
};

// The encoding families that the first bytes of a document can show.
enum class Family { Utf8, Utf16LE, Utf16BE, Other };

// What the first bytes of a document say: its byte order mark, or the
// family that its first characters show.
struct Head {
  std::size_t bomBytes = 0;
  bool bom = false;
  Family family = Family::Utf8;
  std::string_view label;  // the family's name, as its first bytes show it
  bool unmarked = false;   // UTF-16 without a byte order mark or declaration
};

Head ReadHead(const unsigned char* data, std::size_t size);
// The reason why the byte order mark, or the UTF-16 that the first bytes
// show, and the encoding that the declaration names disagree, or empty
// when they do not.
std::string BomConflict(const Head& head, std::string_view declared);
// The reason why the family that the first bytes show is not read (UCS-4,
// EBCDIC, UTF-16 without its mark), or empty when it is.
std::string UnreadFamily(const Head& head);
// UTF-8, and UTF-16 named without its byte order, under the names that
// libxml2 takes for them.
bool NamesUtf8(std::string_view name);
bool NamesUtf16(std::string_view name);
// The name of the encoding that the document is read in: as declared, or
// as its first bytes show it.
std::string EncodingName(const Head& head, const std::string* declared);

}  // namespace qo::dom
