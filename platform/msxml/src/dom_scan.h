// Reads each piece of the document before libxml2 does. libxml2 parses a
// start tag only once the whole tag has come, and then in time quadratic
// in its attributes, so the DOM's limits are counted here, on the way in,
// in one linear pass that follows the markup: start and end tags, quoted
// values, comments, CDATA sections, instructions.
//
// The pass reads the very bytes that libxml2 is given, all UTF-8: a
// document in another encoding is decoded before either reads it
// (dom_decode.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dom_cursor.h"
#include "dom_limits.h"

namespace qo::dom {

// A limit passed in a start tag.
struct ScanFault {
  bool passed = false;
  Limit limit = Limit::Attributes;
  std::string element;  // the start tag's name as written, in UTF-8, cut short
  // Lines by '\n', columns by characters, the byte order mark not counted.
  long line = 1;
  long column = 1;
  // Of the attribute that passes it, in the bytes scanned, as libxml2
  // counts.
  std::uint64_t offset = 0;
};

// The length of each CDATA section that the scan has passed, in order: the
// bytes of its text in UTF-8 with each CR LF and each lone CR counted as one
// LF. The parser hands a section over in pieces, and two sections that
// follow each other as pieces alike; the lengths tell where one ends.
//
// A vector read from `next_` on, emptied whenever the parser has taken every
// length, rather than a deque: a deque allocates at its construction, and
// most documents have no CDATA section at all.
class SectionLengths {
 public:
  void Add(std::uint64_t length) { lengths_.push_back(length); }
  bool Known() const { return next_ < lengths_.size(); }
  std::uint64_t Next() const { return lengths_[next_]; }
  void Drop() {
    if (++next_ < lengths_.size()) return;
    lengths_.clear();
    next_ = 0;
  }

 private:
  std::vector<std::uint64_t> lengths_;
  std::size_t next_ = 0;
};

// Hidden, as only the DOM's parse uses it: its calls to itself then go
// straight to the function, not through the library's exports.
class MarkupScan {
 public:
  // The scan adds the length of each CDATA section to `sections`. The
  // first `bomBytes` bytes are a byte order mark.
  MarkupScan(std::size_t bomBytes, SectionLengths& sections);
  MarkupScan(const MarkupScan&) = delete;
  MarkupScan& operator=(const MarkupScan&) = delete;
  // Where the next bytes begin and end, counted already (by the UTF-8
  // check): the scan then counts none of them on, and places what it
  // must back from their end. Holds for the next Scan alone.
  void Counted(Position start, Position end);
  // Where the next bytes begin, from which the scan counts on by itself.
  void MoveTo(Position at) { at_ = at; }
  // Scans the next `size` bytes. Answers how many of them may go to
  // libxml2: all while nothing is wrong, else those before the attribute
  // that passes a limit.
  std::size_t Scan(const unsigned char* data, std::size_t size);
  bool Failed() const { return fault_.passed; }
  const ScanFault& Fault() const { return fault_; }
  // Where the next byte stands, when the scan counted the bytes itself.
  long Line() const { return at_.line; }
  long Column() const { return at_.column; }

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
  struct Located {
    Position at;
    std::uint64_t offset = 0;
  };
  struct Scope {
    std::size_t depth;
    std::size_t declarations;
  };

  void ScanBytes(const unsigned char* data, std::size_t size);
  void Run(const unsigned char* p, const unsigned char* end);
  const unsigned char* Stepped(const unsigned char* p);
  const unsigned char* InText(const unsigned char* p, const unsigned char* end);
  const unsigned char* Opening(const unsigned char* p, const unsigned char* end);
  const unsigned char* Closing(const unsigned char* p, const unsigned char* end);
  const unsigned char* UntilClosed(const unsigned char* p, const unsigned char* end, unsigned char mark,
                                   int need);
  const unsigned char* Named(const unsigned char* p, const unsigned char* end);
  void KeepName(const unsigned char* to);
  const unsigned char* InStartTag(const unsigned char* p, const unsigned char* end);
  const unsigned char* Attribute(const unsigned char* p, const unsigned char* end);
  const unsigned char* AttributeNamed(const unsigned char* p, const unsigned char* end);
  void Sync(const unsigned char* to);
  Located Here();
  void Mark();
  void Resolve();

  // The markup, one byte at a time.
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

  std::size_t bom_;
  std::uint64_t pieceStart_ = 0;  // of the current piece
  std::uint64_t offset_ = 0;      // of the next byte
  Position at_;  // of the byte at `synced_`
  // Counted was told where the bytes end.
  bool counted_ = false;
  Position end_;
  // The buffer, where its first byte stands, and the byte being read;
  // characters are counted only up to where a position is asked for.
  const unsigned char* data_ = nullptr;
  const unsigned char* dataEnd_ = nullptr;
  const unsigned char* synced_ = nullptr;
  const unsigned char* cur_ = nullptr;
  std::uint64_t dataOffset_ = 0;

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
  Located attributeAt_;
  const unsigned char* mark_ = nullptr;  // where attributeAt_ is, while not yet counted
  std::size_t depth_ = 0;
  std::size_t inScope_ = 0;
  std::vector<Scope> scopes_;  // the open elements that declare namespaces
  ScanFault fault_;
};

}  // namespace qo::dom
