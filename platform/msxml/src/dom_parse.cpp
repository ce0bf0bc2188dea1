#include "dom_parse.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <qo_utf.h>

#include "dom_limits.h"
#include "dom_reason.h"
#include "dom_scan.h"

namespace qo::dom {
namespace {

// libxml2 is always fed pieces of this size, however many bytes each Read
// returns: its push parser answers some faults differently at different
// piece boundaries, and a load must not depend on the host's stream.
constexpr ULONG kChunkSize = 64 * 1024;
// No single text may come near the 32-bit lengths of the tree and of BSTRs.
constexpr std::size_t kLongestText = std::size_t{1} << 30;
// Bytes of a thrown exception's message kept in a reason.
constexpr std::size_t kLongestWhat = 200;
// Other code looks for this reason.
constexpr char kDoctypeReason[] = "DTD is prohibited.";
constexpr char16_t kXmlnsUri[] = u"http://www.w3.org/2000/xmlns/";
constexpr char16_t kEmpty[] = u"";

// What a Read that threw instead of answering did. A Read may not throw:
// the exception does not go on through the DOM, whose callers expect an
// HRESULT, and the load fails as a failed read, or as running out of
// memory for std::bad_alloc.
struct ReadFault {
  bool threw = false;
  bool noMemory = false;
  std::string what;
};

// Parser errors keep libxml2's number in the low bits, under the facility
// that the platform's parser uses for its own.
LONG ParserErrorCode(int code) {
  return static_cast<LONG>(0xC00CE000u | (static_cast<unsigned>(code) & 0xFFFu));
}

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void IgnoreGeneric(void*, const char*, ...) {}
void IgnoreStructured(void*, xmlErrorPtr) {}

// libxml2 sends errors that it raises without a parser context to handlers
// that it keeps per thread and that print by default; they stay silent for
// the duration of a parse and are put back afterwards.
class QuietErrors {
 public:
  QuietErrors()
      : generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructured);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
  ~QuietErrors() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
  }

 private:
  xmlGenericErrorFunc generic_;
  void* genericContext_;
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
};

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsWhiteSpace(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsWhiteSpace(c); });
}

std::string Utf8Of(const Name* name) {
  return name == nullptr ? std::string() : Utf16ToUtf8({name->qualified, name->qualifiedLength});
}

// Copies UTF-8 from libxml2 into the arena as UTF-16.
const char16_t* CopyText(Arena& arena, const char* utf8, std::size_t size, std::uint32_t* length) {
  *length = 0;
  if (size == 0) return kEmpty;
  // One code unit per byte is the most that UTF-8 can need.
  char16_t* text = arena.MakeArray<char16_t>(size);
  std::size_t units = Utf8ToUtf16Unchecked(utf8, size, text);
  arena.Shrink(text, units * sizeof(char16_t));
  *length = static_cast<std::uint32_t>(units);
  return text;
}

// Names interned for one tree. During the parse they are found by the
// pointers that libxml2's dictionary hands out: one pointer per distinct
// string, valid until the parser context goes away.
class NameTable {
 public:
  explicit NameTable(Arena& arena) : arena_(arena), slots_(64) {}

  const Name* Get(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    Slot& slot = Find(local, prefix, uri);
    if (slot.name != nullptr) return slot.name;
    const Name* uriName = UriOf(uri);
    return Fill(Find(local, prefix, uri), Make(Chars(prefix), Chars(local), uriName));
  }

  // The name of a namespace declaration: "xmlns:prefix", or "xmlns".
  const Name* Declaration(const xmlChar* prefix) {
    Slot& slot = Find(prefix, &kDeclarationKey, nullptr);
    if (slot.name != nullptr) return slot.name;
    const Name* uri = &xmlnsUri_;
    return Fill(slot, prefix == nullptr ? Make(nullptr, "xmlns", uri) : Make("xmlns", Chars(prefix), uri));
  }

 private:
  struct Slot {
    const void* a;
    const void* b;
    const void* c;
    const Name* name;
  };
  static constexpr char kDeclarationKey = 0;
  static constexpr char kUriKey = 0;

  static std::size_t Hash(const void* a, const void* b, const void* c) {
    auto h = reinterpret_cast<std::uintptr_t>(a) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<std::uintptr_t>(b) * 0xC2B2AE3D27D4EB4Full;
    h ^= reinterpret_cast<std::uintptr_t>(c) * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  Slot& Find(const void* a, const void* b, const void* c) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(a, b, c) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.name == nullptr) {
        slot.a = a;
        slot.b = b;
        slot.c = c;
        return slot;
      }
      if (slot.a == a && slot.b == b && slot.c == c) return slot;
    }
  }

  // Keeps the table at most half full.
  const Name* Fill(Slot& slot, const Name* name) {
    slot.name = name;
    if (++used_ * 2 > slots_.size()) Grow();
    return name;
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.name != nullptr) Find(slot.a, slot.b, slot.c).name = slot.name;
    }
  }

  // Namespace URIs are interned too, as names whose text is the URI.
  const Name* UriOf(const xmlChar* uri) {
    if (uri == nullptr) return nullptr;
    Slot& slot = Find(uri, &kUriKey, nullptr);
    if (slot.name != nullptr) return slot.name;
    return Fill(slot, Make(nullptr, Chars(uri), nullptr));
  }

  const Name* Make(const char* prefix, const char* local, const Name* uri) {
    std::size_t prefixBytes = prefix == nullptr ? 0 : std::strlen(prefix);
    std::size_t localBytes = std::strlen(local);
    char16_t* text = arena_.MakeArray<char16_t>(prefixBytes + 1 + localBytes);
    std::size_t prefixUnits = 0;
    std::size_t units = 0;
    if (prefixBytes != 0) {
      prefixUnits = Utf8ToUtf16Unchecked(prefix, prefixBytes, text);
      text[prefixUnits] = u':';
      units = prefixUnits + 1;
    }
    units += Utf8ToUtf16Unchecked(local, localBytes, text + units);
    arena_.Shrink(text, units * sizeof(char16_t));
    Name* name = arena_.Make<Name>();
    name->qualified = text;
    name->qualifiedLength = static_cast<std::uint32_t>(units);
    name->prefixLength = static_cast<std::uint32_t>(prefixUnits);
    if (uri != nullptr) {
      name->uri = uri->qualified;
      name->uriLength = uri->qualifiedLength;
    }
    return name;
  }

  Arena& arena_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  Name xmlnsUri_{kXmlnsUri, nullptr, sizeof(kXmlnsUri) / sizeof(char16_t) - 1, 0, 0};
};

// Builds the tree from the SAX2 events of one parse.
class Builder {
 public:
  Builder(Tree& tree, const ParseOptions& options)
      : tree_(tree), arena_(tree.arena()), names_(tree.arena()), options_(options) {
    frames_.reserve(32);
    pending_.reserve(256);
    frames_.push_back({&tree.document(), 0, false, 0});
  }

  void Attach(xmlParserCtxtPtr context) { context_ = context; }
  bool Failed() const { return failed_; }
  bool OutOfMemory() const { return outOfMemory_; }
  const ParseError& Error() const { return error_; }

  void StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    const xmlChar** attributes);
  void EndElement();
  void Characters(const char* text, std::size_t size);
  void Cdata(const char* text, std::size_t size);
  void Comment(const char* text);
  void Instruction(const xmlChar* target, const char* data);
  void Doctype();
  void EndDocument() { ended_ = true; }
  void ParserError(const xmlError& error);
  void ReadFailed(HRESULT hr, const ReadFault& fault);
  void Halted();
  void NoMemory();
  void SetEncoding(std::string encoding) { encoding_ = std::move(encoding); }
  // True when the document ends inside what the parser waits to read.
  bool EndsEarly() const { return EndsInside(Site()); }
  // The document ends before its root element has closed.
  void Unfinished(Content content);
  void NotUtf8(const Utf8Check& check);
  void ScanFailed(const ScanFault& fault);
  // A fault found before the parser saw it, given in UTF-8.
  void Refuse(LONG code, std::string_view reason, LONG line, LONG column);
  // Closes the document node after the last event.
  void Finish(Content content);
  // Stops libxml2 at a point where that is safe: inside a content callback.
  void StopParser() {
    if (stopped_ || context_ == nullptr) return;
    stopped_ = true;
    xmlStopParser(context_);
  }

 private:
  struct Frame {
    Node* node;
    std::size_t firstChild;  // in pending_
    bool preserve;           // xml:space="preserve" is in scope
    long line;               // of the start tag
  };

  // Records the first failure; `reason` is UTF-8.
  void Fail(LONG code, std::string_view reason, LONG line, LONG column);
  // Fails with the reason that `make` words, unless it runs out of memory;
  // `make` may change the code.
  template <class Make>
  void FailWith(LONG code, LONG line, LONG column, Make&& make);
  void FailHere(LONG code, std::string_view reason);
  // Fails at the current place and stops the parser.
  void Abort(LONG code, std::string_view reason);
  // False, after aborting, when `size` more bytes would make `buffer` too long.
  bool RoomFor(const std::string& buffer, std::size_t size, const char* what);
  FaultSite Site() const;
  long StartTagLine() const;
  void EndPosition(LONG& line, LONG& column) const;
  LONG Line() const;
  LONG Column() const;
  Node* NewChild(DOMNodeType type);
  void FillAttribute(Node& attribute, std::uint32_t index, const Name* name, const char* value,
                     std::size_t size);
  void FillDeclarations(Node* map, int count, const xmlChar** namespaces);
  void FillAttributes(Node* map, std::uint32_t first, int count, const xmlChar** attributes, bool& preserve);
  void FlushText();
  void CloseCdata();
  // Ends the text or CDATA section in progress before another node begins.
  void EndCharacterData();
  bool CdataEndsAfter(const char* text, std::size_t size) const;
  std::size_t Offset(const char* text) const;
  bool InInput(const char* text) const;
  void CloseFrame();

  Tree& tree_;
  Arena& arena_;
  NameTable names_;
  ParseOptions options_;
  xmlParserCtxtPtr context_ = nullptr;
  // The children of every open container, innermost last; a container's
  // children are copied into the arena when it closes.
  std::vector<Node*> pending_;
  std::vector<Frame> frames_;
  // Character data is delivered in pieces and merged into one text node.
  std::string text_;
  std::string cdata_;
  bool cdataOpen_ = false;
  std::size_t cdataEnd_ = 0;  // input offset where the open section's last piece ended
  const Name* root_ = nullptr;
  std::string encoding_;
  bool failed_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  bool outOfMemory_ = false;
  ParseError error_;
};

void Builder::Fail(LONG code, std::string_view reason, LONG line, LONG column) {
  if (failed_) return;
  failed_ = true;
  error_.code = code;
  error_.line = line;
  error_.linepos = column;
  if (context_ != nullptr && context_->input != nullptr) {
    error_.filepos = static_cast<LONG>(Offset(Chars(context_->input->cur)));
  }
  try {
    error_.reason = Utf8ToUtf16Lenient(reason);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
}

template <class Make>
void Builder::FailWith(LONG code, LONG line, LONG column, Make&& make) {
  if (failed_) return;
  std::string reason;
  try {
    reason = make(code);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
  Fail(code, reason, line, column);
}

LONG Builder::Line() const {
  return context_ != nullptr && context_->input != nullptr ? context_->input->line : 0;
}

LONG Builder::Column() const {
  return context_ != nullptr && context_->input != nullptr ? context_->input->col : 0;
}

void Builder::FailHere(LONG code, std::string_view reason) { Fail(code, reason, Line(), Column()); }

void Builder::Abort(LONG code, std::string_view reason) {
  FailHere(code, reason);
  StopParser();
}

bool Builder::RoomFor(const std::string& buffer, std::size_t size, const char* what) {
  if (buffer.size() + size <= kLongestText) return true;
  Abort(ParserErrorCode(XML_ERR_INTERNAL_ERROR),
        std::string(what) + " is longer than the limit of " + std::to_string(kLongestText) + " bytes");
  return false;
}

void Builder::EndCharacterData() {
  CloseCdata();
  FlushText();
}

FaultSite Builder::Site() const {
  FaultSite site;
  if (frames_.size() > 1) {
    site.place = Place::InElement;
    site.open = Utf8Of(frames_.back().node->name);
    site.openLine = frames_.back().line;
  } else if (root_ != nullptr) {
    site.place = Place::AfterRoot;
  }
  site.root = Utf8Of(root_);
  site.encoding = encoding_;
  if (context_ != nullptr && context_->input != nullptr) {
    site.base = Chars(context_->input->base);
    site.cur = Chars(context_->input->cur);
    site.end = Chars(context_->input->end);
    site.state = context_->instate;
    site.line = context_->input->line;
  }
  return site;
}

// libxml2 reports a start tag with its input at the tag's end; the tag
// holds no other '<', so its lines are counted back to that.
long Builder::StartTagLine() const {
  const xmlParserInput& input = *context_->input;
  long line = input.line;
  for (const xmlChar* p = input.cur; p > input.base;) {
    --p;
    if (*p == '<') return line;
    if (*p == '\n') --line;
  }
  return input.line;
}

// A DOCTYPE refused wherever it stands: libxml2 reports one outside the
// prolog as content it cannot parse.
void Builder::ParserError(const xmlError& error) {
  FailWith(ParserErrorCode(error.code), error.line, error.int2, [&](LONG& code) {
    FaultSite site = Site();
    if (!DoctypeAt(site)) return ReasonFor(error, site);
    code = ParserErrorCode(XML_ERR_USER_STOP);
    return std::string(kDoctypeReason);
  });
}

// The end of the input, counted on from where the parser stands.
void Builder::EndPosition(LONG& line, LONG& column) const {
  line = Line();
  column = Column();
  if (context_ == nullptr || context_->input == nullptr) return;
  for (const xmlChar* p = context_->input->cur; p < context_->input->end; ++p) {
    if (*p == '\n') {
      ++line;
      column = 1;
    } else if ((*p & 0xC0) != 0x80) {
      ++column;
    }
  }
}

void Builder::Unfinished(Content content) {
  LONG line = 1;
  LONG column = 1;
  if (content != Content::None) EndPosition(line, column);
  FailWith(ParserErrorCode(XML_ERR_DOCUMENT_END), line, column, [&](LONG& code) {
    FaultSite site = Site();
    if (!DoctypeAt(site)) return UnfinishedReason(site, content);
    code = ParserErrorCode(XML_ERR_USER_STOP);
    return std::string(kDoctypeReason);
  });
}

void Builder::NotUtf8(const Utf8Check& check) {
  if (failed_) return;
  FailWith(ParserErrorCode(XML_ERR_INVALID_CHAR), check.Line(), check.Column(),
           [&](LONG&) { return check.Reason(); });
  error_.filepos = static_cast<LONG>(check.Offset());
}

// The DOM's limits share the code of its depth; UTF-16 faults that of
// UTF-8 ones.
void Builder::ScanFailed(const ScanFault& fault) {
  if (failed_) return;
  bool limit = fault.kind == ScanFault::Kind::Limit;
  LONG code = ParserErrorCode(limit ? XML_ERR_INTERNAL_ERROR : XML_ERR_INVALID_CHAR);
  FailWith(code, fault.line, fault.column, [&](LONG&) {
    if (limit) return LimitReason(fault.limit, fault.element);
    return Utf16Reason(fault.kind == ScanFault::Kind::HalfUnit, fault.unit, fault.offset);
  });
  error_.filepos = static_cast<LONG>(fault.offset);
}

void Builder::Refuse(LONG code, std::string_view reason, LONG line, LONG column) { Fail(code, reason, line, column); }

void Builder::ReadFailed(HRESULT hr, const ReadFault& fault) {
  if (fault.noMemory) {
    NoMemory();
    return;
  }
  FailWith(hr, Line(), Column(), [&](LONG&) {
    if (fault.threw) {
      std::string what = fault.what.empty() ? std::string() : ": " + fault.what.substr(0, kLongestWhat);
      return OneLine("the stream could not be read (Read threw an exception" + what + ")");
    }
    char text[64];
    std::snprintf(text, sizeof text, "the stream could not be read (Read answered 0x%08X)", static_cast<unsigned>(hr));
    return std::string(text);
  });
}

void Builder::Halted() {
  FailWith(ParserErrorCode(XML_ERR_INVALID_ENCODING), Line(), Column(),
           [&](LONG&) { return "the document's bytes are not valid in " + encoding_; });
}

void Builder::NoMemory() {
  outOfMemory_ = true;
  Abort(E_OUTOFMEMORY, "out of memory");
}

void Builder::Doctype() { Abort(ParserErrorCode(XML_ERR_USER_STOP), kDoctypeReason); }

Node* Builder::NewChild(DOMNodeType type) {
  Frame& frame = frames_.back();
  Node* node = arena_.Make<Node>();
  node->type = static_cast<std::uint8_t>(type);
  node->parent = frame.node;
  node->index = static_cast<std::uint32_t>(pending_.size() - frame.firstChild);
  pending_.push_back(node);
  return node;
}

void Builder::FillAttribute(Node& attribute, std::uint32_t index, const Name* name,
                            const char* value, std::size_t size) {
  new (&attribute) Node{};
  attribute.type = NODE_ATTRIBUTE;
  attribute.name = name;
  attribute.index = index;
  attribute.text = CopyText(arena_, value, size, &attribute.count);
}

void Builder::StartElement(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount,
                           const xmlChar** attributes) {
  EndCharacterData();
  // The depth is the DOM's own: libxml2's push parser applies none, and its
  // process-wide setting is anyone's to change.
  const Name* name = names_.Get(local, prefix, uri);
  if (frames_.size() > kDeepest) {
    Abort(ParserErrorCode(XML_ERR_INTERNAL_ERROR), LimitReason(Limit::Depth, Utf8Of(name)));
    return;
  }
  if (frames_.size() == 1) root_ = name;
  Node* element = NewChild(NODE_ELEMENT);
  element->name = name;
  bool preserve = frames_.back().preserve;
  auto total = static_cast<std::uint32_t>(namespaceCount + attributeCount);
  if (total != 0) {
    element->attributes = arena_.MakeArray<Node>(total);
    element->attributeCount = total;
    FillDeclarations(element->attributes, namespaceCount, namespaces);
    FillAttributes(element->attributes, static_cast<std::uint32_t>(namespaceCount), attributeCount, attributes,
                   preserve);
  }
  frames_.push_back({element, pending_.size(), preserve, StartTagLine()});
}

// libxml2's SAX2 interface hands the namespace declarations apart from the
// attributes; the map lists the declarations first, then the attributes,
// each group in document order.
void Builder::FillDeclarations(Node* map, int count, const xmlChar** namespaces) {
  for (int i = 0; i < count; ++i) {
    const char* value = Chars(namespaces[2 * i + 1]);
    FillAttribute(map[i], static_cast<std::uint32_t>(i), names_.Declaration(namespaces[2 * i]), value,
                  value == nullptr ? 0 : std::strlen(value));
  }
}

void Builder::FillAttributes(Node* map, std::uint32_t first, int count, const xmlChar** attributes,
                             bool& preserve) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;
    std::string_view value(Chars(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    std::uint32_t n = first + static_cast<std::uint32_t>(i);
    FillAttribute(map[n], n, names_.Get(a[0], a[1], a[2]), value.data(), value.size());
    // The dictionary hands out one pointer per string, so the prefix is
    // compared by pointer.
    if (a[1] != nullptr && a[1] == context_->str_xml && std::strcmp(Chars(a[0]), "space") == 0) {
      if (value == "preserve") preserve = true;
      if (value == "default") preserve = false;
    }
  }
}

void Builder::CloseFrame() {
  Frame frame = frames_.back();
  frames_.pop_back();
  std::size_t count = pending_.size() - frame.firstChild;
  Node* node = frame.node;
  node->count = static_cast<std::uint32_t>(count);
  node->children = nullptr;
  if (count != 0) {
    node->children = arena_.MakeArray<Node*>(count);
    std::copy_n(pending_.data() + frame.firstChild, count, node->children);
  }
  pending_.resize(frame.firstChild);
}

void Builder::EndElement() {
  EndCharacterData();
  if (frames_.size() > 1) CloseFrame();
}

void Builder::Characters(const char* text, std::size_t size) {
  CloseCdata();
  if (!RoomFor(text_, size, "a text")) return;
  text_.append(text, size);
}

void Builder::FlushText() {
  if (text_.empty()) return;
  if (!options_.preserveWhiteSpace && !frames_.back().preserve && IsWhiteSpace(text_)) {
    text_.clear();
    return;
  }
  Node* node = NewChild(NODE_TEXT);
  node->text = CopyText(arena_, text_.data(), text_.size(), &node->count);
  text_.clear();
}

bool Builder::InInput(const char* text) const {
  const xmlParserInput* input = context_ == nullptr ? nullptr : context_->input;
  return input != nullptr && text >= Chars(input->base) && text <= Chars(input->end);
}

std::size_t Builder::Offset(const char* text) const {
  const xmlParserInput& input = *context_->input;
  return input.consumed + static_cast<std::size_t>(text - Chars(input.base));
}

// The push parser hands a section over in pieces, straight from its input
// buffer, and skips the closing "]]>" after the last one.
bool Builder::CdataEndsAfter(const char* text, std::size_t size) const {
  const char* after = text + size;
  const char* end = Chars(context_->input->end);
  return end - after >= 3 && std::memcmp(after, "]]>", 3) == 0;
}

void Builder::Cdata(const char* text, std::size_t size) {
  FlushText();
  // An empty section comes as an empty piece from outside the input.
  if (size == 0 || !InInput(text)) {
    CloseCdata();
    cdata_.assign(text, size);
    cdataOpen_ = true;
    CloseCdata();
    return;
  }
  std::size_t start = Offset(text);
  // A piece that does not continue the open section begins a new one: the
  // parser skipped "]]><![CDATA[" in between.
  if (cdataOpen_ && start != cdataEnd_) CloseCdata();
  if (!RoomFor(cdata_, size, "a CDATA section")) return;
  cdata_.append(text, size);
  cdataOpen_ = true;
  cdataEnd_ = start + size;
  if (CdataEndsAfter(text, size)) CloseCdata();
}

void Builder::CloseCdata() {
  if (!cdataOpen_) return;
  cdataOpen_ = false;
  Node* node = NewChild(NODE_CDATA_SECTION);
  node->text = CopyText(arena_, cdata_.data(), cdata_.size(), &node->count);
  cdata_.clear();
}

void Builder::Comment(const char* text) {
  EndCharacterData();
  Node* node = NewChild(NODE_COMMENT);
  node->text = CopyText(arena_, text, std::strlen(text), &node->count);
}

void Builder::Instruction(const xmlChar* target, const char* data) {
  EndCharacterData();
  Node* node = NewChild(NODE_PROCESSING_INSTRUCTION);
  node->name = names_.Get(target, nullptr, nullptr);
  node->text = CopyText(arena_, data, data == nullptr ? 0 : std::strlen(data), &node->count);
}

void Builder::Finish(Content content) {
  if (failed_) return;
  EndCharacterData();
  if (!ended_ || frames_.size() != 1) {
    Unfinished(content);
    return;
  }
  CloseFrame();
  if (tree_.Root() == nullptr) Unfinished(content);
}

Builder& Of(void* context) { return *static_cast<Builder*>(context); }

// Every content event goes through here: nothing is built after the first
// error, and running out of memory ends the parse instead of unwinding
// through libxml2.
template <class Event>
void Deliver(void* context, Event&& event) {
  Builder& builder = Of(context);
  if (builder.Failed()) {
    builder.StopParser();
    return;
  }
  try {
    event(builder);
  } catch (const std::bad_alloc&) {
    builder.NoMemory();
  }
}

void OnStartElement(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    int /*defaulted*/, const xmlChar** attributes) {
  Deliver(context, [&](Builder& b) {
    b.StartElement(local, prefix, uri, namespaceCount, namespaces, attributeCount, attributes);
  });
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  Deliver(context, [](Builder& b) { b.EndElement(); });
}

void OnCharacters(void* context, const xmlChar* text, int size) {
  Deliver(context, [&](Builder& b) { b.Characters(Chars(text), static_cast<std::size_t>(size)); });
}

void OnCdata(void* context, const xmlChar* text, int size) {
  Deliver(context, [&](Builder& b) { b.Cdata(Chars(text), static_cast<std::size_t>(size)); });
}

void OnComment(void* context, const xmlChar* text) {
  Deliver(context, [&](Builder& b) { b.Comment(Chars(text)); });
}

void OnInstruction(void* context, const xmlChar* target, const xmlChar* data) {
  Deliver(context, [&](Builder& b) { b.Instruction(target, Chars(data)); });
}

void OnInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  Deliver(context, [](Builder& b) { b.Doctype(); });
}

void OnEndDocument(void* context) { Of(context).EndDocument(); }

// Nothing outside the document is ever read.
void RefuseSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
xmlParserInputPtr RefuseResolve(void*, const xmlChar*, const xmlChar*) { return nullptr; }
xmlEntityPtr RefuseEntity(void*, const xmlChar*) { return nullptr; }

// libxml2 reports some of its warnings at the level of an error, such as a
// namespace name that is not a valid URI; they do not stop a load.
constexpr xmlParserErrors kWarnings[] = {
    XML_WAR_UNDECLARED_ENTITY, XML_WAR_CATALOG_PI,       XML_WAR_UNKNOWN_VERSION,
    XML_WAR_LANG_VALUE,        XML_WAR_NS_URI,           XML_WAR_NS_URI_RELATIVE,
    XML_WAR_SPACE_VALUE,       XML_WAR_NS_COLUMN,        XML_WAR_ENTITY_REDEFINED,
};

bool IsWarning(const xmlError& error) {
  if (error.level == XML_ERR_WARNING) return true;
  for (xmlParserErrors code : kWarnings) {
    if (error.code == code) return true;
  }
  return false;
}

// Stopping libxml2 from inside its error report is not safe: the error is
// recorded here and the parser is stopped at the next content event.
void OnError(void* context, xmlErrorPtr error) {
  if (error != nullptr && !IsWarning(*error)) Of(context).ParserError(*error);
}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.internalSubset = OnInternalSubset;
  handler.externalSubset = RefuseSubset;
  handler.resolveEntity = RefuseResolve;
  handler.getEntity = RefuseEntity;
  handler.getParameterEntity = RefuseEntity;
  handler.startElementNs = OnStartElement;
  handler.endElementNs = OnEndElement;
  handler.characters = OnCharacters;
  handler.ignorableWhitespace = OnCharacters;
  handler.cdataBlock = OnCdata;
  handler.comment = OnComment;
  handler.processingInstruction = OnInstruction;
  handler.endDocument = OnEndDocument;
  handler.serror = OnError;
  return handler;
}

struct FreeContext {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

// One parse: the silenced error handlers, the tree being built and the
// parser context, released in the reverse order.
class Session {
 public:
  explicit Session(const ParseOptions& options) {
    tree_ = Ref<Tree>::Adopt(Tree::Create());
    if (!tree_) return;
    try {
      builder_.emplace(*tree_.get(), options);
    } catch (const std::bad_alloc&) {
    }
  }

  bool Ready() const { return builder_.has_value(); }
  bool Failed() const { return !context_ || builder_->Failed(); }

  // Starts on the first chunk of a stream, whose first bytes tell the
  // encoding; the chunk is left for Push. libxml2 gets no bytes at its
  // creation: given some, it would know a UTF-16 document's encoding before
  // its first chunk and then decode only a first line of that chunk before
  // parsing what follows the declaration. Told the encoding by the chunk
  // itself, it decodes all of the chunk once past the declaration.
  bool Begin(const char* data, std::size_t size, std::size_t* taken) {
    head_ = ReadHead(Bytes(data), size);
    builder_->SetEncoding(EncodingName(head_));
    if (ReadAsUtf8(head_)) utf8_.emplace(head_.bomBytes);
    scan_.emplace(UnitsOf(head_.family), head_.bomBytes);
    if (SwitchesEncoding(head_)) scan_->DecodeFrom(head_.switchAt, head_.encoding);
    if (!Create(false)) return false;
    *taken = 0;
    // libxml2 waits for four bytes to tell the encoding; a shorter document
    // without a byte order mark is UTF-8 and parsed as a longer one is.
    if (size < 4 && head_.family == Family::Utf8 && head_.bomBytes == 0) {
      context_->charset = XML_CHAR_ENCODING_UTF8;
    }
    std::string unread = UnreadFamily(head_);
    std::string conflict = BomConflict(head_);
    if (!unread.empty()) {
      builder_->Refuse(ParserErrorCode(XML_ERR_UNSUPPORTED_ENCODING), unread, 1, 1);
    } else if (!conflict.empty()) {
      builder_->Refuse(ParserErrorCode(XML_ERR_INVALID_ENCODING), conflict, 1, head_.encodingColumn);
    }
    return true;
  }

  // Starts on UTF-16LE text, whatever encoding it declares; its first
  // unit stands at `start`.
  bool BeginText(std::uint64_t start) {
    head_.family = Family::Utf16LE;
    builder_->SetEncoding("UTF-16");
    scan_.emplace(Units::Utf16LE, 0, start);
    return Create(true);
  }

  // Parses the next bytes of the document; when `more` follow, the ']'
  // units at their end are left for the next call. The number taken.
  std::size_t Push(const char* data, std::size_t size, bool more) {
    if (Failed()) return size;
    if (more) size -= Brackets(data, size);
    Count(data, size);
    Parse(data, Checked(data, size));
    return size;
  }

  void ReadFailed(HRESULT hr, const ReadFault& fault) { builder_->ReadFailed(hr, fault); }

  ParseOutcome Finish() {
    ParseOutcome outcome;
    if (!Ready() || !context_) {
      outcome.outOfMemory = true;
      outcome.error.code = E_OUTOFMEMORY;
      outcome.error.reason = u"out of memory";
      return outcome;
    }
    End();
    builder_->Finish(Seen());
    outcome.error = builder_->Error();
    outcome.outOfMemory = builder_->OutOfMemory();
    if (!builder_->Failed()) outcome.tree = std::move(tree_);
    return outcome;
  }

 private:
  static const unsigned char* Bytes(const char* data) { return reinterpret_cast<const unsigned char*>(data); }

  bool Create(bool utf16) {
    xmlSAXHandler handler = MakeHandler();
    context_.reset(xmlCreatePushParserCtxt(&handler, &*builder_, nullptr, 0, nullptr));
    if (!context_) return false;
    int options = XML_PARSE_NONET | XML_PARSE_NOENT | (utf16 ? XML_PARSE_IGNORE_ENC : 0);
    xmlCtxtUseOptions(context_.get(), options);
    // Whatever a host set as libxml2's defaults, no DTD is read or used.
    context_->validate = 0;
    context_->loadsubset = 0;
    context_->replaceEntities = 1;
    context_->keepBlanks = 1;
    context_->recovery = 0;
    builder_->Attach(context_.get());
    // Text is shown to be UTF-16LE by a byte order mark that libxml2 reads
    // first, as in a stream: an encoding switched to beforehand would have
    // it decode only a first line of the text before parsing on.
    if (utf16) Check(xmlParseChunk(context_.get(), "\xFF\xFE", 2, 0));
    return true;
  }

  // Notes whether the document holds anything but its byte order mark and
  // white space.
  void Count(const char* data, std::size_t size) {
    std::size_t skip = seen_ < head_.bomBytes ? std::min(size, head_.bomBytes - seen_) : 0;
    seen_ += size;
    if (!markup_) {
      markup_ = std::any_of(data + skip, data + size, [](char c) { return !IsWhiteSpace(c) && c != '\0'; });
    }
  }

  Content Seen() const {
    if (seen_ <= head_.bomBytes) return Content::None;
    return markup_ ? Content::Markup : Content::WhiteSpace;
  }

  static Units UnitsOf(Family family) {
    if (family == Family::Utf16LE) return Units::Utf16LE;
    return family == Family::Utf16BE ? Units::Utf16BE : Units::Bytes;
  }

  // How many of the bytes may go to libxml2: those before a bad UTF-8
  // sequence, bad UTF-16 or the attribute that passes one of the DOM's
  // limits, which the builder is then told about.
  std::size_t Checked(const char* data, std::size_t size) {
    std::size_t good = size;
    if (utf8_) {
      good = utf8_->Check(Bytes(data), size);
      if (utf8_->Failed()) failAfterParse_ = true;
    }
    good = scan_->Scan(Bytes(data), good);
    if (scan_->Failed()) failAfterParse_ = true;
    return good;
  }

  // The scan reads only what comes before a bad UTF-8 sequence, so its
  // fault comes first.
  void CheckFailed() {
    if (scan_->Failed()) {
      builder_->ScanFailed(scan_->Fault());
    } else if (utf8_ && utf8_->Failed()) {
      builder_->NotUtf8(*utf8_);
    }
  }

  // libxml2 misses a "]]>" in text that the end of its input splits, so no
  // piece that it is given ends in ']' while more follows.
  void Parse(const char* data, std::size_t size) {
    while (size != 0 && !Failed()) {
      std::size_t piece = std::min<std::size_t>(size, kChunkSize);
      if (piece < size) piece -= Brackets(data, piece);
      Check(xmlParseChunk(context_.get(), data, static_cast<int>(piece), 0));
      data += piece;
      size -= piece;
    }
    // What came before the fault is parsed first: a fault there comes
    // first.
    if (failAfterParse_ && !Failed()) Check(xmlParseChunk(context_.get(), nullptr, 0, 0));
    if (failAfterParse_) CheckFailed();
    // Nothing after a byte that the scan could not decode is read unseen.
    if (scan_->Blind() && !Failed()) builder_->Halted();
  }

  // libxml2 parses what it held back for more input. A document that ends
  // inside what libxml2 still waits for is not handed to libxml2's own end
  // of input, which reports the first thing it finds missing there.
  void End() {
    if (Failed()) return;
    if (utf8_ && !utf8_->End()) {
      builder_->NotUtf8(*utf8_);
      return;
    }
    if (!scan_->End()) {
      builder_->ScanFailed(scan_->Fault());
      return;
    }
    Check(xmlParseChunk(context_.get(), nullptr, 0, 0));
    if (Failed()) return;
    if (builder_->EndsEarly()) {
      builder_->Unfinished(Seen());
      return;
    }
    Check(xmlParseChunk(context_.get(), nullptr, 0, 1));
  }

  // The bytes of the ']' units that end `data`, two at most.
  std::size_t Brackets(const char* data, std::size_t size) const {
    std::size_t unit = UnitOf(head_.family);
    std::size_t count = 0;
    while (unit != 0 && count < 2 * unit && count + unit <= size && IsBracket(data + size - count - unit)) {
      count += unit;
    }
    return count;
  }

  static std::size_t UnitOf(Family family) {
    if (family == Family::Utf8) return 1;
    return family == Family::Utf16LE || family == Family::Utf16BE ? 2 : 0;
  }

  bool IsBracket(const char* unit) const {
    if (head_.family == Family::Utf16LE) return unit[0] == ']' && unit[1] == 0;
    if (head_.family == Family::Utf16BE) return unit[0] == 0 && unit[1] == ']';
    return unit[0] == ']';
  }

  // A failure that libxml2 reported through no callback, such as input that
  // its decoder rejects, still ends the load.
  void Check(int code) {
    if (code != 0 && !builder_->Failed()) builder_->Halted();
  }

  // libxml2 is initialised before its error handlers are touched.
  struct Init {
    Init() { InitLibxml(); }
  } init_;
  QuietErrors quiet_;
  Ref<Tree> tree_;
  std::optional<Builder> builder_;
  std::unique_ptr<xmlParserCtxt, FreeContext> context_;
  Head head_;
  std::optional<Utf8Check> utf8_;
  std::optional<MarkupScan> scan_;
  std::size_t seen_ = 0;
  bool markup_ = false;
  bool failAfterParse_ = false;
};

// One Read; S_OK with the number of bytes, or the failing Read's code
// (E_UNEXPECTED for one that threw).
HRESULT ReadSome(ISequentialStream* stream, char* buffer, ULONG size, ULONG* got, ReadFault& fault) {
  *got = 0;
  ULONG read = 0;
  HRESULT hr = E_UNEXPECTED;
  try {
    hr = stream->Read(buffer, size, &read);
  } catch (const std::bad_alloc&) {
    fault.noMemory = true;
    return E_OUTOFMEMORY;
  } catch (const std::exception& exception) {
    fault.threw = true;
    fault.what = exception.what();
    return E_UNEXPECTED;
  } catch (...) {
    fault.threw = true;
    return E_UNEXPECTED;
  }
  if (FAILED(hr)) return hr;
  if (read > size) return E_UNEXPECTED;
  *got = read;
  return S_OK;
}

// Reads until the buffer of kChunkSize bytes, which holds `have` already, is
// full or the stream ends.
HRESULT Fill(ISequentialStream* stream, char* buffer, ULONG* have, bool* atEnd, ReadFault& fault) {
  while (*have < kChunkSize) {
    ULONG got = 0;
    HRESULT hr = ReadSome(stream, buffer + *have, kChunkSize - *have, &got, fault);
    if (FAILED(hr)) return hr;
    if (got == 0) {
      *atEnd = true;
      break;
    }
    *have += got;
  }
  return S_OK;
}

}  // namespace

ParseOutcome ParseStream(ISequentialStream* stream, const ParseOptions& options) {
  Session session(options);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkSize]);
  if (!session.Ready() || !buffer) return session.Finish();
  // A chunk that a failing Read cut short is not parsed. What the session
  // does not take of a chunk begins the next one.
  ULONG have = 0;
  bool atEnd = false;
  ReadFault fault;
  HRESULT hr = Fill(stream, buffer.get(), &have, &atEnd, fault);
  std::size_t taken = 0;
  if (!session.Begin(buffer.get(), FAILED(hr) ? 0 : have, &taken)) return session.Finish();
  while (SUCCEEDED(hr) && !session.Failed()) {
    taken += session.Push(buffer.get() + taken, have - taken, !atEnd);
    if (atEnd) break;
    have -= static_cast<ULONG>(taken);
    std::memmove(buffer.get(), buffer.get() + taken, have);
    taken = 0;
    hr = Fill(stream, buffer.get(), &have, &atEnd, fault);
  }
  if (FAILED(hr)) session.ReadFailed(hr, fault);
  return session.Finish();
}

ParseOutcome ParseText(std::u16string_view text, const ParseOptions& options) {
  static_assert(std::endian::native == std::endian::little, "BSTR text is handed over as UTF-16LE");
  Session session(options);
  bool bom = !text.empty() && text.front() == u'\xFEFF';
  if (bom) text.remove_prefix(1);
  if (!session.Ready() || !session.BeginText(bom ? sizeof(char16_t) : 0)) return session.Finish();
  session.Push(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), false);
  return session.Finish();
}

}  // namespace qo::dom
