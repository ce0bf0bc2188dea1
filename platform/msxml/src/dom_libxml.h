// libxml2 behind the few things that loading needs from it: bytes go in,
// the SAX events of the document and its first fatal error come out. No
// other file of the DOM includes libxml2 or calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qo::dom::libxml {

// libxml2's numbers for the errors that the DOM words or raises itself.
// They are the low bits of the codes that a load reports, so they stay
// libxml2's; the adapter checks each against libxml2's headers.
enum class Code : int {
  InternalError = 1,
  NoMemory = 2,
  DocumentEmpty = 4,
  DocumentEnd = 5,
  InvalidHexCharRef = 6,
  InvalidDecCharRef = 7,
  InvalidCharRef = 8,
  InvalidChar = 9,
  EntityRefSemicolonMissing = 23,
  UndeclaredEntity = 26,
  UnknownEncoding = 31,
  UnsupportedEncoding = 32,
  LtInAttribute = 38,
  AttributeNotStarted = 39,
  AttributeNotFinished = 40,
  AttributeWithoutValue = 41,
  AttributeRedefined = 42,
  CommentNotFinished = 45,
  PiNotStarted = 46,
  PiNotFinished = 47,
  XmlDeclNotFinished = 57,
  MisplacedCdataEnd = 62,
  CdataNotFinished = 63,
  ReservedXmlName = 64,
  SpaceRequired = 65,
  NameRequired = 68,
  GtRequired = 73,
  TagNameMismatch = 76,
  TagNotFinished = 77,
  StandaloneValue = 78,
  EncodingName = 79,
  HyphenInComment = 80,
  InvalidEncoding = 81,
  VersionMissing = 96,
  UnknownVersion = 108,
  NameTooLong = 110,
  UserStop = 111,
  NsXmlNamespace = 200,
  NsUndefinedNamespace = 201,
  NsQname = 202,
  NsAttributeRedefined = 203,
};

// libxml2's bounds, as it applies them without its "huge" option: on an
// attribute value, a comment or an instruction, on a name, and on what it
// reads whole at once. The DOM's own bounds are in dom_limits.h.
inline constexpr std::size_t kLongestConstruct = 10000000;
inline constexpr std::size_t kLongestName = 50000;
inline constexpr std::size_t kLongestLookup = 10000000;

// A fatal error, as libxml2 reports it. Its strings may be null.
struct Fault {
  int code = 0;
  std::string_view message;
  const char* str1 = nullptr;
  const char* str2 = nullptr;
  const char* str3 = nullptr;
  int int1 = 0;
  long line = 0;
  long column = 0;
};

// What the parser is inside when it stops, as far as a reason needs it.
enum class State { Other, Comment, Instruction, CdataSection };

// The parser's input in UTF-8, read only: from `base` to `end`, the parser
// standing at `cur`, on `line`; `consumed` bytes came before `base`. Empty
// before the first bytes.
struct Window {
  const char* base = nullptr;
  const char* cur = nullptr;
  const char* end = nullptr;
  std::uint64_t consumed = 0;
  long line = 0;
};

// A start tag's namespace declarations: a prefix (null for the default
// namespace) and a URI each, both interned as names are.
class Declarations {
 public:
  Declarations(const unsigned char* const* items, int count) : items_(items), count_(count) {}
  int size() const { return count_; }
  const char* Prefix(int i) const { return Text(items_[2 * i]); }
  const char* Uri(int i) const { return Text(items_[2 * i + 1]); }

 private:
  static const char* Text(const unsigned char* p) { return reinterpret_cast<const char*>(p); }
  const unsigned char* const* items_;
  int count_;
};

// A start tag's attributes; values are not terminated.
class Attributes {
 public:
  Attributes(const unsigned char* const* items, int count) : items_(items), count_(count) {}
  int size() const { return count_; }
  const char* Local(int i) const { return Text(items_[5 * i]); }
  const char* Prefix(int i) const { return Text(items_[5 * i + 1]); }
  const char* Uri(int i) const { return Text(items_[5 * i + 2]); }
  std::string_view Value(int i) const {
    const unsigned char* const* a = items_ + 5 * i;
    return {Text(a[3]), static_cast<std::size_t>(a[4] - a[3])};
  }

 private:
  static const char* Text(const unsigned char* p) { return reinterpret_cast<const char*>(p); }
  const unsigned char* const* items_;
  int count_;
};

// What a parse tells. Names (local names, prefixes, URIs, targets) are
// interned: one pointer per distinct string, valid for the parse. Text is
// UTF-8 and comes in pieces; a CDATA section's pieces are as the document
// writes them, line ends included. No event may throw: libxml2 is C.
class Events {
 public:
  virtual void StartElement(const char* local, const char* prefix, const char* uri,
                            const Declarations& declarations, const Attributes& attributes) noexcept = 0;
  virtual void EndElement() noexcept = 0;
  virtual void Characters(const char* text, std::size_t size) noexcept = 0;
  virtual void Cdata(const char* text, std::size_t size) noexcept = 0;
  virtual void Comment(const char* text) noexcept = 0;
  virtual void Instruction(const char* target, const char* data) noexcept = 0;
  virtual void Doctype() noexcept = 0;
  virtual void EndDocument() noexcept = 0;
  // A fatal error; warnings are not passed on. The parser may not be
  // stopped from here, only from the next content event.
  virtual void Error(const Fault& fault) noexcept = 0;

 protected:
  ~Events() = default;
};

struct Context;
struct Kept;

// One document's parse through libxml2's push parser. Each thread keeps a
// parser context per kind of input, reset between documents; a context
// goes back to the thread only after a document that loaded, and not once
// its dictionary has grown large. Its dictionary has no bound, so that what
// one document reads never depends on the names that earlier ones left in
// it. The thread's contexts are freed when it ends. libxml2's per-thread
// error handlers are silenced for the parse, and the failed allocations of
// its allocator counted.
class Parser {
 public:
  // Bytes: a stream's bytes; Utf16Text: loadXML's text. Either reaches
  // libxml2 as UTF-8, which it never switches from on a declaration.
  enum class Input { Bytes, Utf16Text };

  Parser(Events& events, Input input);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // False when no context could be made.
  bool Ready() const { return context_ != nullptr; }
  // Reads the document as UTF-8 from its first byte on, without libxml2
  // looking at its first four bytes for another encoding (or waiting for
  // them).
  void AssumeUtf8();
  // Parses the next bytes; `last` ends the document. False when libxml2
  // failed without reporting an error.
  bool Parse(const char* data, std::size_t size, bool last);
  // Safe from a content event, not from Error.
  void Stop();
  // The document loaded: the context may serve the thread's next one.
  void Succeeded() { succeeded_ = true; }
  // An allocation of libxml2's failed on this thread since the parser was
  // made, whether libxml2 reported it or not.
  bool Starved() const;

  long Line() const;
  long Column() const;
  Window Here() const;
  State Reading() const;

 private:
  Kept* kept_ = nullptr;  // the thread's contexts
  Context* context_ = nullptr;
  bool owned_ = false;  // not one of the thread's, which is in use or gone
  bool succeeded_ = false;
  std::size_t inputIndex_ = 0;
  unsigned long failedBefore_ = 0;  // the thread's failed allocations when the parse began
};

// libxml2's decoder for a declared encoding, to UTF-8.
class Decoder {
 public:
  // Null when libxml2 has no decoder for `encoding` (or one that only
  // encodes).
  static std::unique_ptr<Decoder> Open(const char* encoding);
  virtual ~Decoder() = default;

  // Appends bytes to decode; throws std::bad_alloc.
  virtual void Add(const unsigned char* data, std::size_t size) = 0;
  // Decodes what it can of the bytes added into the output; false when
  // they are not valid in the encoding.
  virtual bool Decode() = 0;
  // The bytes added and not yet decoded.
  virtual std::size_t Pending() const = 0;
  virtual std::string_view Output() const = 0;
  virtual void ClearOutput() = 0;
  // The handler's own name for the encoding, whatever alias found it.
  virtual std::string_view Name() const = 0;
};

}  // namespace qo::dom::libxml
