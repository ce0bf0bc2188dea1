// The tree of one load, built from the parser's events. Knows nothing of
// the parser behind the events but what the adapter tells.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dom_decode.h"
#include "dom_libxml.h"
#include "dom_limits.h"
#include "dom_parse.h"
#include "dom_reason.h"
#include "dom_scan.h"
#include "dom_utf8_check.h"
#include "dom_tree.h"

namespace qo::dom {

// What a Read that threw instead of answering did. A Read may not throw:
// the exception does not go on through the DOM, whose callers expect an
// HRESULT, and the load fails as a failed read, or as running out of
// memory for std::bad_alloc.
struct ReadFault {
  bool threw = false;
  bool noMemory = false;
  std::string what;
  // A Read that said it gave more bytes than it was asked for.
  ULONG asked = 0;
  ULONG answered = 0;
};

// Parser errors keep libxml2's number in the low bits, under the facility
// that the platform's parser uses for its own.
LONG ParserErrorCode(int code);
inline LONG ParserErrorCode(libxml::Code code) { return ParserErrorCode(static_cast<int>(code)); }

// Names interned for one tree. During the parse they are found by the
// pointers that the parser hands out: one pointer per distinct string.
class NameTable {
 public:
  explicit NameTable(Arena& arena);

  const Name* Get(const char* local, const char* prefix, const char* uri);
  // The name of a namespace declaration: "xmlns:prefix", or "xmlns".
  const Name* Declaration(const char* prefix);
  // A namespace URI as a name whose text is the URI; null for null.
  const Name* UriOf(const char* uri);

 private:
  struct Slot {
    const void* a;
    const void* b;
    const void* c;
    const Name* name;
  };

  Slot& Find(const void* a, const void* b, const void* c);
  const Name* Add(const char* local, const char* prefix, const char* uri);
  const Name* Fill(Slot& slot, const Name* name);
  void Grow();
  const Name* Make(const char* prefix, const char* local, const Name* uri);

  Arena& arena_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  Name xmlnsUri_;
};

class Builder final : public libxml::Events {
 public:
  // `sections` holds the lengths of the document's CDATA sections, as far
  // as they have been scanned.
  Builder(Tree& tree, const ParseOptions& options, SectionLengths& sections);

  void Attach(libxml::Parser* parser) { parser_ = parser; }
  bool Failed() const { return failed_; }
  bool OutOfMemory() const { return outOfMemory_; }
  const ParseError& Error() const { return error_; }

  void StartElement(const char* local, const char* prefix, const char* uri,
                    const libxml::Declarations& declarations, const libxml::Attributes& attributes) noexcept override;
  void EndElement() noexcept override;
  void Characters(const char* text, std::size_t size) noexcept override;
  void Cdata(const char* text, std::size_t size) noexcept override;
  void Comment(const char* text) noexcept override;
  void Instruction(const char* target, const char* data) noexcept override;
  void Doctype() noexcept override;
  void EndDocument() noexcept override { ended_ = true; }
  void Error(const libxml::Fault& fault) noexcept override;

  void ReadFailed(HRESULT hr, const ReadFault& fault);
  void Halted();
  void NoMemory();
  void SetEncoding(std::string encoding) { encoding_ = std::move(encoding); }
  // True when the document ends inside what the parser waits to read.
  bool EndsEarly() const { return EndsInside(Where()); }
  // The document ends before its root element has closed.
  void Unfinished(Content content);
  void NotUtf8(const Utf8Check& check);
  void ScanFailed(const ScanFault& fault);
  // The document's bytes could not be decoded where the decoded text that
  // came before them ends, at `line` and `column`.
  void Undecoded(const DecodeFault& fault, long line, long column);
  // libxml2 would have refused the encoding that the declaration names
  // where it read the name: unless the parse failed before, the document
  // fails with `fault`, at `offset` in the stream.
  void Declined(const libxml::Fault& fault, std::uint64_t offset);
  // A fault found before the parser saw it, given in UTF-8.
  void Refuse(LONG code, std::string_view reason, long line, long column);
  // Closes the document node after the last event.
  void Finish(Content content);
  // Stops the parser at a point where that is safe: inside a content event.
  void StopParser();

 private:
  struct Frame {
    Node* node;
    std::size_t firstChild;  // in pending_
    bool preserve;           // xml:space="preserve" is in scope
    long line;               // of the start tag
  };

  // The open containers, the document's first. Open refuses an element
  // deeper than kDeepest, so the stack never holds more than this; kept in
  // the builder, it costs a load no allocation and a push no growth check.
  class Frames {
   public:
    std::size_t size() const { return size_; }
    Frame& back() { return frames_[size_ - 1]; }
    const Frame& back() const { return frames_[size_ - 1]; }
    void push_back(const Frame& frame) { frames_[size_++] = frame; }
    void pop_back() { --size_; }

   private:
    std::array<Frame, kDeepest + 1> frames_;
    std::size_t size_ = 0;
  };

  // Every content event goes through here: nothing is built after the
  // first failure, and running out of memory ends the parse.
  template <class Event>
  void Deliver(Event&& event) noexcept;

  // Records the first failure; `reason` is UTF-8.
  void Fail(LONG code, std::string_view reason, long line, long column);
  // Fails with the reason that `make` words, unless it runs out of memory;
  // `make` may change the code.
  template <class Make>
  void FailWith(LONG code, long line, long column, Make&& make);
  void FailHere(LONG code, std::string_view reason);
  // Fails at the current place and stops the parser.
  void Abort(LONG code, std::string_view reason);
  // False, after aborting, when `size` more bytes would make `buffer` too long.
  bool RoomFor(const std::string& buffer, std::size_t size, const char* what);
  bool TooLong(const char* what);
  // Where the parser stands, without the names that a reason quotes.
  FaultSite Where() const;
  FaultSite Site() const;
  long StartTagLine() const;
  void EndPosition(LONG& line, LONG& column) const;
  LONG Line() const;
  LONG Column() const;
  [[noreturn, gnu::cold, gnu::noinline]] static void TooMany(Limit limit, const Name* name);
  // Throws TooLarge when the node's index or attribute count does not fit.
  Node* NewChild(DOMNodeType type, const Name* name = nullptr, std::size_t attributeCount = 0);
  static Node& NewAttribute(Node& attribute, std::uint32_t index, const Name* name) {
    new (&attribute) Node{};
    attribute.type = NODE_ATTRIBUTE;
    attribute.name = name;
    attribute.index = index;
    return attribute;
  }
  void FillAttribute(Node& attribute, std::uint32_t index, const Name* name, std::string_view value);
  void FillDeclarations(Node* map, const libxml::Declarations& declarations);
  void FillAttributes(Node* map, std::uint32_t first, const libxml::Attributes& attributes, bool& preserve);
  void Open(const char* local, const char* prefix, const char* uri, const libxml::Declarations& declarations,
            const libxml::Attributes& attributes);
  void AddText(const char* text, std::size_t size);
  // Called for every event, so inline; the work is out of line.
  void FlushText() {
    if (!text_.empty()) NewText();
  }
  void NewText();
  void AddCdata(const char* text, std::size_t size);
  void CloseCdata() {
    if (cdataOpen_) NewCdata();
  }
  void NewCdata();
  // Ends the text or CDATA section in progress before another node begins.
  void EndCharacterData() {
    CloseCdata();
    FlushText();
  }
  void CloseFrame();

  Tree& tree_;
  Arena& arena_;
  NameTable names_;
  ParseOptions options_;
  SectionLengths& sections_;
  libxml::Parser* parser_ = nullptr;
  // The children of every open container, innermost last; a container's
  // children are copied into the arena when it closes.
  std::vector<Node*> pending_;
  Frames frames_;
  // Character data is delivered in pieces and merged into one text node.
  std::string text_;
  bool textBlank_ = true;  // text_ holds nothing but white space
  std::string cdata_;
  bool cdataOpen_ = false;
  bool cdataAfterCr_ = false;  // the open section's last piece ended in CR
  const Name* root_ = nullptr;
  std::string encoding_;
  bool failed_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  bool outOfMemory_ = false;
  ParseError error_;
};

}  // namespace qo::dom
