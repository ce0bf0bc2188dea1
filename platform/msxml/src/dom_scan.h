// Reads each piece of the document before libxml2 does. libxml2 parses a
// start tag only once the whole tag has come, and then in time quadratic
// in its attributes, so the DOM's limits are counted here, on the way in,
// in one linear pass that follows the markup: start and end tags, quoted
// values, comments, CDATA sections, instructions. The same pass checks
// UTF-16, which libxml2 lets through after the root element.
//
// The pass reads the characters that libxml2 reads: UTF-8 and the
// encodings whose first bytes are ASCII as bytes, UTF-16 as code units,
// and from the end of a declared encoding's name on (where libxml2
// switches to it) a copy decoded by libxml2's own decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dom_libxml.h"
#include "dom_limits.h"

namespace qo::dom {

enum class Units { Bytes, Utf16LE, Utf16BE };

struct ScanFault {
  enum class Kind { None, Limit, LoneSurrogate, HalfUnit };
  Kind kind = Kind::None;
  Limit limit = Limit::Attributes;
  std::string element;  // the start tag's name as written, in UTF-8, cut short
  unsigned unit = 0;    // a lone surrogate
  // Lines by '\n', columns by characters, the byte order mark not counted.
  long line = 1;
  long column = 1;
  // A bad UTF-16 unit: its offset in the stream. A limit: the offset of the
  // attribute that passes it in the decoded input, as libxml2 counts.
  std::uint64_t offset = 0;
};

// The length of each CDATA section that the scan has passed, in order: the
// bytes of its text in UTF-8 with each CR LF and each lone CR counted as one
// LF. The parser hands a section over in pieces, and two sections that
// follow each other as pieces alike; the lengths tell where one ends.
class SectionLengths {
 public:
  void Add(std::uint64_t length) { lengths_.push_back(length); }
  bool Known() const { return !lengths_.empty(); }
  std::uint64_t Next() const { return lengths_.front(); }
  void Drop() { lengths_.pop_front(); }

 private:
  std::deque<std::uint64_t> lengths_;
};

// Hidden, as only the DOM's parse uses it: its calls to itself then go
// straight to the function, not through the library's exports.
class __attribute__((visibility("hidden"))) MarkupScan {
 public:
  // The scan adds the length of each CDATA section to `sections`.
  MarkupScan(Units units, std::size_t bomBytes, SectionLengths& sections, std::uint64_t start = 0);
  ~MarkupScan();
  MarkupScan(const MarkupScan&) = delete;
  MarkupScan& operator=(const MarkupScan&) = delete;

  // From the stream's byte `at` on, the document is in `encoding`. Without
  // a decoder for it libxml2 refuses the document at its declaration.
  void DecodeFrom(std::uint64_t at, const std::string& encoding);
  // The line and column where the next bytes begin, counted already (by
  // the UTF-8 check): the scan then counts its bytes only as far as a
  // position is asked for. Holds for the next Scan alone.
  void CountedTo(long line, long column);
  // Scans the next `size` bytes of the stream. Answers how many of them
  // may go to libxml2: all while nothing is wrong, else those before the
  // fault (before the attribute that passes a limit).
  std::size_t Scan(const unsigned char* data, std::size_t size);
  // At the end of the stream: false when it ends inside a UTF-16 unit or
  // surrogate pair.
  bool End();
  bool Failed() const { return fault_.kind != ScanFault::Kind::None; }
  const ScanFault& Fault() const { return fault_; }
  // The declared encoding's decoder failed: libxml2's fails at the same
  // byte and ends the load, so nothing after it was read.
  bool Blind() const { return blind_; }

 private:
  enum class State : unsigned char {
    Text,
    Open,
    Bang,
    BangDash,
    Comment,
    CdataKeyword,
    Cdata,
    Instruction,
    Declaration,
    EndTag,
    Name,
    Tag,
    AttributeName,
    AfterName,
    Value,
    Slash,
  };
  // What an attribute's name, as far as it has come, says of it.
  enum class Kind : unsigned char { Xmlns, Declaration, Attribute };
  struct Position {
    long line = 1;
    long column = 1;
    std::uint64_t raw = 0;      // in the stream
    std::uint64_t decoded = 0;  // in the decoded input
  };
  struct Scope {
    std::size_t depth;
    std::size_t declarations;
  };

  void ScanBytes(const unsigned char* data, std::size_t size, bool decoded, bool counted = false);
  void Run(const unsigned char* p, const unsigned char* end);
  const unsigned char* Stepped(const unsigned char* p);
  const unsigned char* InText(const unsigned char* p, const unsigned char* end);
  const unsigned char* Opening(const unsigned char* p, const unsigned char* end);
  const unsigned char* Closing(const unsigned char* p, const unsigned char* end);
  const unsigned char* Named(const unsigned char* p, const unsigned char* end);
  void KeepName(const unsigned char* to);
  const unsigned char* InStartTag(const unsigned char* p, const unsigned char* end);
  const unsigned char* Attribute(const unsigned char* p, const unsigned char* end);
  const unsigned char* AttributeNamed(const unsigned char* p, const unsigned char* end);
  void Sync(const unsigned char* to);
  void ScanUnits(const unsigned char* data, std::size_t size);
  void ScanDecoded(const unsigned char* data, std::size_t size);
  void Unit(unsigned unit, std::uint64_t raw);
  void Character(std::uint32_t code, std::uint64_t raw);
  void Counted(bool newLine);
  Position Here();
  void Mark();
  void Resolve();
  void Settle(const unsigned char* end);
  void BadUnit(ScanFault::Kind kind, unsigned unit, const Position& at);

  // The markup, one ASCII character or one byte of a UTF-8 sequence at a time.
  void Step(unsigned char c);
  void Opened(unsigned char c);
  void Close(unsigned char c, unsigned char mark, int need);
  void InCdata(unsigned char c);
  void Keyword(unsigned char c);
  void InName(unsigned char c);
  void InTag(unsigned char c);
  void InAttributeName(unsigned char c);
  void Classify(unsigned char c);
  void Count();
  void OpenElement();
  void CloseElement();
  void Pass(Limit limit);

  Units units_;
  std::size_t bom_;
  // Where the current piece begins in the stream.
  std::uint64_t pieceStart_ = 0;
  std::uint64_t raw_ = 0;      // of the next byte
  std::uint64_t decoded_ = 0;  // of the next character, in the decoded input
  // The characters before `synced_` (or, reading units, before the one
  // being read), and where the line of the next one begins.
  std::uint64_t chars_ = 0;
  std::uint64_t lineStart_ = 0;
  long line_ = 1;
  bool counted_ = false;  // CountedTo was told where the bytes begin
  // Reading bytes: the buffer, where its first byte stands, and the byte
  // being read; characters are counted only up to where a position is
  // asked for.
  const unsigned char* data_ = nullptr;
  const unsigned char* synced_ = nullptr;
  const unsigned char* cur_ = nullptr;
  std::uint64_t dataRaw_ = 0;
  std::uint64_t dataDecoded_ = 0;
  bool decodedData_ = false;
  // Reading units: the character being read.
  std::uint64_t atRaw_ = 0;
  std::uint64_t atDecoded_ = 0;

  // UTF-16: a byte of a unit, a high surrogate waiting for its low one.
  bool haveByte_ = false;
  unsigned char byte_ = 0;
  std::uint64_t byteAt_ = 0;
  bool haveHigh_ = false;
  unsigned high_ = 0;
  Position highAt_;

  // A declared encoding, decoded through libxml2.
  std::uint64_t switchAt_ = UINT64_MAX;
  std::unique_ptr<libxml::Decoder> decoder_;
  bool blind_ = false;  // the decoder failed; libxml2 stops there too

  // The CDATA section being read: its length so far, and whether its last
  // character was a CR.
  SectionLengths& sections_;
  std::uint64_t section_ = 0;
  bool afterCr_ = false;

  State state_ = State::Text;
  int run_ = 0;
  unsigned char quote_ = 0;
  Kind kind_ = Kind::Attribute;
  std::size_t matched_ = 0;
  std::string name_;
  // Reading bytes: the rest of the name, where it stands in them, not yet
  // in name_, and where it ends once it has.
  const unsigned char* nameFrom_ = nullptr;
  const unsigned char* nameTo_ = nullptr;
  std::size_t attributes_ = 0;
  std::size_t declarations_ = 0;
  Position attributeAt_;
  // Bytes counted already: the line ends after the attribute's start in the
  // bytes it stood among, until the line where they end is known.
  bool lineToCome_ = false;
  long linesAfter_ = 0;
  const unsigned char* mark_ = nullptr;  // where attributeAt_ is, while not yet counted
  std::size_t depth_ = 0;
  std::size_t inScope_ = 0;
  std::vector<Scope> scopes_;  // the open elements that declare namespaces
  ScanFault fault_;
};

}  // namespace qo::dom
