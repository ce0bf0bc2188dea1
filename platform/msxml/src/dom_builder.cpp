#include "dom_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <qo_bytes.h>
#include <qo_utf.h>

#include "dom_cdata.h"
#include "dom_cursor.h"
#include "dom_limits.h"

// The members that run for every node or piece of text are defined inline
// (they are used in this file alone): the platform is a shared library, and
// its other members the compiler must call through the PLT and may not
// inline, since another module could interpose them.
namespace qo::dom {
namespace {

using libxml::Code;

// The scan refuses a start tag with more, before the builder sees it.
static_assert(kMostAttributes + kMostDeclarations <= Node::kAttributeCountField,
              "an element's attributes are counted in its node");
// Bytes of a thrown exception's message kept in a reason.
constexpr std::size_t kLongestWhat = 200;
// Other code looks for this reason.
constexpr char kDoctypeReason[] = "DTD is prohibited.";
constexpr char16_t kXmlnsUri[] = u"http://www.w3.org/2000/xmlns/";
constexpr char16_t kEmpty[] = u"";
constexpr char kDeclarationKey = 0;
constexpr char kUriKey = 0;

// xml:space, whose value says whether the blanks of an element are kept.
bool IsXmlSpace(const Name* name) {
  constexpr std::u16string_view kXmlSpace = u"xml:space";
  return name->prefixLength == 3 && SameText(name->Qualified(), kXmlSpace);
}

std::string Utf8Of(const Name* name) {
  return name == nullptr ? std::string() : Utf16ToUtf8({name->qualified, name->qualifiedLength});
}

// A node's array of at most `capacity` items, of which `fill` keeps the
// first ones: its length goes in the node, or in front of the array when
// the node cannot hold it (Node::length).
template <class T, class Fill>
T* NewRun(Arena& arena, Node& node, std::size_t capacity, Fill&& fill) {
  if (capacity < Node::kLongLength) {
    T* run = arena.MakeArray<T>(capacity);
    std::size_t used = fill(run);
    // ASCII text and children fill their runs exactly.
    if (used != capacity) arena.Shrink(run, used * sizeof(T));  // NOLINT(bugprone-sizeof-expression): T may be Node*
    static_cast<void>(node.SetShortLength(used));  // used <= capacity, below kLongLength
    return run;
  }
  T* run = arena.MakeCounted<T>(capacity);
  arena.ShrinkCounted(run, fill(run));
  node.length = Node::kLongLength;
  return run;
}

// Copies UTF-8 into the arena as the node's UTF-16 text.
void CopyText(Arena& arena, Node& node, const char* utf8, std::size_t size) {
  if (size == 0) {
    node.text = kEmpty;
    return;
  }
  // One code unit per byte is the most that UTF-8 can need.
  node.text = NewRun<char16_t>(arena, node, size, [&](char16_t* text) {
    return Utf8ToUtf16Unchecked(utf8, size, text);
  });
}

// One multiplication, whose high bits mix all three pointers into the low
// bits that the table's mask keeps.
std::size_t Hash(const void* a, const void* b, const void* c) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(a) + 3 * reinterpret_cast<std::uintptr_t>(b) +
                    5 * reinterpret_cast<std::uintptr_t>(c);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32);
}

}  // namespace

LONG ParserErrorCode(int code) {
  return static_cast<LONG>(0xC00CE000u | (static_cast<unsigned>(code) & 0xFFFu));
}

// --- Names ---

NameTable::NameTable(Arena& arena)
    : arena_(arena), slots_(64), xmlnsUri_{kXmlnsUri, nullptr, sizeof(kXmlnsUri) / sizeof(char16_t) - 1, 0, 0} {}

// Find's probe again, for the lookups that nearly always hit: one per
// element and attribute.
inline const Name* NameTable::Get(const char* local, const char* prefix, const char* uri) {
  std::size_t mask = slots_.size() - 1;
  const Slot* slots = slots_.data();
  for (std::size_t i = Hash(local, prefix, uri) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.name == nullptr) return Add(local, prefix, uri);
    if (slot.a == local && slot.b == prefix && slot.c == uri) return slot.name;
  }
}

// The URI's name may grow the table, which moves the slot.
const Name* NameTable::Add(const char* local, const char* prefix, const char* uri) {
  const Name* uriName = UriOf(uri);
  return Fill(Find(local, prefix, uri), Make(prefix, local, uriName));
}

const Name* NameTable::Declaration(const char* prefix) {
  Slot& slot = Find(prefix, &kDeclarationKey, nullptr);
  if (slot.name != nullptr) return slot.name;
  const Name* uri = &xmlnsUri_;
  return Fill(slot, prefix == nullptr ? Make(nullptr, "xmlns", uri) : Make("xmlns", prefix, uri));
}

NameTable::Slot& NameTable::Find(const void* a, const void* b, const void* c) {
  std::size_t mask = slots_.size() - 1;
  Slot* slots = slots_.data();
  for (std::size_t i = Hash(a, b, c) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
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
const Name* NameTable::Fill(Slot& slot, const Name* name) {
  slot.name = name;
  if (++used_ * 2 > slots_.size()) Grow();
  return name;
}

void NameTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.name != nullptr) Find(slot.a, slot.b, slot.c).name = slot.name;
  }
}

// Namespace URIs are interned too, as names whose text is the URI.
const Name* NameTable::UriOf(const char* uri) {
  if (uri == nullptr) return nullptr;
  Slot& slot = Find(uri, &kUriKey, nullptr);
  if (slot.name != nullptr) return slot.name;
  return Fill(slot, Make(nullptr, uri, nullptr));
}

const Name* NameTable::Make(const char* prefix, const char* local, const Name* uri) {
  std::size_t prefixBytes = prefix == nullptr ? 0 : std::strlen(prefix);
  std::size_t localBytes = std::strlen(local);
  std::size_t most = prefixBytes + (prefixBytes != 0 ? 1 : 0) + localBytes;
  char16_t* text = arena_.MakeArray<char16_t>(most);
  std::size_t prefixUnits = 0;
  std::size_t units = 0;
  if (prefixBytes != 0) {
    prefixUnits = Utf8ToUtf16Unchecked(prefix, prefixBytes, text);
    text[prefixUnits] = u':';
    units = prefixUnits + 1;
  }
  units += Utf8ToUtf16Unchecked(local, localBytes, text + units);
  // An ASCII name fills its text exactly.
  if (units != most) arena_.Shrink(text, units * sizeof(char16_t));
  Name* name = arena_.Make<Name>();
  name->qualified = text;
  if (!name->SetLengths(units, prefixUnits, uri == nullptr ? 0 : uri->qualifiedLength)) {
    throw TooLarge("a name is longer than " + std::to_string(Name::kMostUnits) + " characters");
  }
  if (uri != nullptr) name->uri = uri->qualified;
  return name;
}

// --- Failures ---

Builder::Builder(Tree& tree, const ParseOptions& options, SectionLengths& sections)
    : tree_(tree), arena_(tree.arena()), names_(tree.arena()), options_(options), sections_(sections) {
  pending_.reserve(256);
  frames_.push_back({&tree.document(), 0, false, 0});
}

void Builder::StopParser() {
  if (stopped_ || parser_ == nullptr) return;
  stopped_ = true;
  parser_->Stop();
}

void Builder::Fail(LONG code, std::string_view reason, long line, long column) {
  if (failed_) return;
  failed_ = true;
  error_.code = code;
  error_.line = Saturated(line);
  error_.linepos = Saturated(column);
  if (parser_ != nullptr) {
    libxml::Window input = parser_->Here();
    if (input.base != nullptr) error_.filepos = Saturated(input.consumed + static_cast<std::uint64_t>(input.cur - input.base));
  }
  try {
    error_.reason = Utf8ToUtf16Lenient(reason);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
}

template <class Make>
void Builder::FailWith(LONG code, long line, long column, Make&& make) {
  if (failed_) return;
  std::string reason;
  try {
    reason = make(code);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
  Fail(code, reason, line, column);
}

LONG Builder::Line() const { return parser_ != nullptr ? parser_->Line() : 0; }

LONG Builder::Column() const { return parser_ != nullptr ? parser_->Column() : 0; }

void Builder::FailHere(LONG code, std::string_view reason) { Fail(code, reason, Line(), Column()); }

void Builder::Abort(LONG code, std::string_view reason) {
  FailHere(code, reason);
  StopParser();
}

inline bool Builder::RoomFor(const std::string& buffer, std::size_t size, const char* what) {
  return buffer.size() + size <= kLongestNodeText || TooLong(what);
}

bool Builder::TooLong(const char* what) {
  Abort(ParserErrorCode(Code::InternalError),
        std::string(what) + " is longer than the limit of " + std::to_string(kLongestNodeText) + " bytes");
  return false;
}

FaultSite Builder::Site() const {
  FaultSite site = Where();
  if (frames_.size() > 1) {
    site.open = Utf8Of(frames_.back().node->name);
    site.openLine = frames_.back().line;
  }
  site.root = Utf8Of(root_);
  site.encoding = encoding_;
  return site;
}

FaultSite Builder::Where() const {
  FaultSite site;
  if (frames_.size() > 1) {
    site.place = Place::InElement;
  } else if (root_ != nullptr) {
    site.place = Place::AfterRoot;
  }
  if (parser_ != nullptr) {
    libxml::Window input = parser_->Here();
    site.base = input.base;
    site.cur = input.cur;
    site.end = input.end;
    site.state = parser_->Reading();
    site.line = parser_->Line();
  }
  return site;
}

// The parser reports a start tag with its input at the tag's end; the tag
// holds no other '<', so its lines are counted back to that.
inline long Builder::StartTagLine() const {
  libxml::Window input = parser_->Here();
  if (input.base == nullptr) return parser_->Line();
  return LineOfLastOpen(input.base, input.cur, input.line);
}

// A DOCTYPE refused wherever it stands: libxml2 reports one outside the
// prolog as content it cannot parse.
void Builder::Error(const libxml::Fault& fault) noexcept {
  FailWith(ParserErrorCode(fault.code), fault.line, fault.column, [&](LONG& code) {
    FaultSite site = Site();
    if (!DoctypeAt(site)) return ReasonFor(fault, site);
    code = ParserErrorCode(Code::UserStop);
    return std::string(kDoctypeReason);
  });
}

// The end of the input, counted on from where the parser stands.
void Builder::EndPosition(LONG& line, LONG& column) const {
  Position at{Line(), Column()};
  if (parser_ != nullptr) {
    libxml::Window input = parser_->Here();
    at.Pass(input.cur, input.end);
  }
  line = static_cast<LONG>(at.line);
  column = static_cast<LONG>(at.column);
}

void Builder::Unfinished(Content content) {
  LONG line = 1;
  LONG column = 1;
  if (content != Content::None) EndPosition(line, column);
  FailWith(ParserErrorCode(Code::DocumentEnd), line, column, [&](LONG& code) {
    FaultSite site = Site();
    if (!DoctypeAt(site)) return UnfinishedReason(site, content);
    code = ParserErrorCode(Code::UserStop);
    return std::string(kDoctypeReason);
  });
}

void Builder::NotUtf8(const Utf8Check& check) {
  if (failed_) return;
  FailWith(ParserErrorCode(Code::InvalidChar), check.Line(), check.Column(), [&](LONG&) { return check.Reason(); });
  error_.filepos = Saturated(check.Offset());
}

// The DOM's limits share the code of its depth.
void Builder::ScanFailed(const ScanFault& fault) {
  if (failed_) return;
  FailWith(ParserErrorCode(Code::InternalError), fault.line, fault.column,
           [&](LONG&) { return LimitReason(fault.limit, fault.element); });
  error_.filepos = Saturated(fault.offset);
}

// UTF-16 faults share the code of UTF-8 ones.
void Builder::Undecoded(const DecodeFault& fault, long line, long column) {
  if (failed_) return;
  bool utf16 = fault.kind != DecodeFault::Kind::Undecodable;
  LONG code = ParserErrorCode(utf16 ? Code::InvalidChar : Code::InvalidEncoding);
  FailWith(code, line, column, [&](LONG&) {
    if (!utf16) return "the document's bytes are not valid in " + encoding_;
    return Utf16Reason(fault.kind == DecodeFault::Kind::HalfUnit, fault.unit, fault.offset);
  });
  error_.filepos = Saturated(fault.offset);
}

void Builder::Declined(const libxml::Fault& fault, std::uint64_t offset) {
  if (failed_) return;
  Error(fault);
  error_.filepos = Saturated(offset);
}

void Builder::Refuse(LONG code, std::string_view reason, long line, long column) { Fail(code, reason, line, column); }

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
    char text[128];
    if (fault.answered > fault.asked) {
      std::snprintf(text, sizeof text, "the stream could not be read (Read said it gave %lu bytes where %lu were asked for)",
                    static_cast<unsigned long>(fault.answered), static_cast<unsigned long>(fault.asked));
    } else {
      std::snprintf(text, sizeof text, "the stream could not be read (Read answered 0x%08X)", static_cast<unsigned>(hr));
    }
    return std::string(text);
  });
}

void Builder::Halted() {
  FailWith(ParserErrorCode(Code::InvalidEncoding), Line(), Column(),
           [&](LONG&) { return "the document's bytes are not valid in " + encoding_; });
}

void Builder::NoMemory() {
  outOfMemory_ = true;
  Abort(E_OUTOFMEMORY, "out of memory");
}

// --- Events ---

template <class Event>
void Builder::Deliver(Event&& event) noexcept {
  if (failed_) {
    StopParser();
    return;
  }
  try {
    event();
  } catch (const std::bad_alloc&) {
    NoMemory();
  } catch (const TooLarge& large) {
    Abort(ParserErrorCode(Code::InternalError), large.what());
  }
}

void Builder::Doctype() noexcept {
  Deliver([&] { Abort(ParserErrorCode(Code::UserStop), kDoctypeReason); });
}

// Out of line: it runs only when a document is refused.
void Builder::TooMany(Limit limit, const Name* name) {
  throw TooLarge(LimitReason(limit, name == nullptr ? "#document" : Utf8Of(name)));
}

inline Node* Builder::NewChild(DOMNodeType type, const Name* name, std::size_t attributeCount) {
  Frame& frame = frames_.back();
  // The element's attributes follow it (Node::Attributes); FillAttribute
  // makes them.
  Node* node = new (arena_.MakeArray<Node>(1 + attributeCount)) Node{};
  if (!node->SetIndex(pending_.size() - frame.firstChild)) [[unlikely]] {
    TooMany(Limit::Children, frame.node->name);
  }
  if (!node->SetAttributeCount(attributeCount)) [[unlikely]] TooMany(Limit::Attributes, name);
  node->name = name;
  node->type = static_cast<std::uint8_t>(type);
  node->parent = frame.node;
  pending_.push_back(node);
  return node;
}

inline void Builder::FillAttribute(Node& attribute, std::uint32_t index, const Name* name, std::string_view value) {
  CopyText(arena_, NewAttribute(attribute, index, name), value.data(), value.size());
}

void Builder::StartElement(const char* local, const char* prefix, const char* uri,
                           const libxml::Declarations& declarations,
                           const libxml::Attributes& attributes) noexcept {
  Deliver([&] { Open(local, prefix, uri, declarations, attributes); });
}

inline void Builder::Open(const char* local, const char* prefix, const char* uri,
                          const libxml::Declarations& declarations, const libxml::Attributes& attributes) {
  EndCharacterData();
  // The depth is the DOM's own: libxml2's push parser applies none, and its
  // process-wide setting is anyone's to change.
  const Name* name = names_.Get(local, prefix, uri);
  if (frames_.size() > kDeepest) {
    Abort(ParserErrorCode(Code::InternalError), LimitReason(Limit::Depth, Utf8Of(name)));
    return;
  }
  if (frames_.size() == 1) root_ = name;
  std::size_t mapped = static_cast<std::size_t>(declarations.size()) + static_cast<std::size_t>(attributes.size());
  Node* element = NewChild(NODE_ELEMENT, name, mapped);
  bool preserve = frames_.back().preserve;
  FillDeclarations(element->Attributes(), declarations);
  FillAttributes(element->Attributes(), static_cast<std::uint32_t>(declarations.size()), attributes, preserve);
  frames_.push_back({element, pending_.size(), preserve, StartTagLine()});
}

// The parser hands the namespace declarations apart from the attributes;
// the map lists the declarations first, then the attributes, each group in
// document order. A declaration's value is a URI interned as the names'
// are, so the attribute shares the text of the URI's name, which the
// element or its descendants mostly need too, instead of a copy of its own.
inline void Builder::FillDeclarations(Node* map, const libxml::Declarations& declarations) {
  for (int i = 0; i < declarations.size(); ++i) {
    auto index = static_cast<std::uint32_t>(i);
    const Name* name = names_.Declaration(declarations.Prefix(i));
    const char* value = declarations.Uri(i);
    const Name* uri = value == nullptr || *value == '\0' ? nullptr : names_.UriOf(value);
    if (uri == nullptr || uri->qualifiedLength >= Node::kLongLength) {
      FillAttribute(map[i], index, name, value == nullptr ? std::string_view() : std::string_view(value));
      continue;
    }
    Node& attribute = NewAttribute(map[i], index, name);
    attribute.text = uri->qualified;
    static_cast<void>(attribute.SetShortLength(uri->qualifiedLength));  // below kLongLength, as tested
  }
}

inline void Builder::FillAttributes(Node* map, std::uint32_t first, const libxml::Attributes& attributes,
                                    bool& preserve) {
  for (int i = 0; i < attributes.size(); ++i) {
    std::string_view value = attributes.Value(i);
    std::uint32_t n = first + static_cast<std::uint32_t>(i);
    const Name* name = names_.Get(attributes.Local(i), attributes.Prefix(i), attributes.Uri(i));
    FillAttribute(map[n], n, name, value);
    if (IsXmlSpace(name)) {
      if (value == "preserve") preserve = true;
      if (value == "default") preserve = false;
    }
  }
}

void Builder::CloseFrame() {
  Node* node = frames_.back().node;
  auto first = pending_.begin() + static_cast<std::ptrdiff_t>(frames_.back().firstChild);
  frames_.pop_back();
  auto count = static_cast<std::size_t>(pending_.end() - first);
  node->children = nullptr;
  if (count != 0) {
    node->children = NewRun<Node*>(arena_, *node, count, [&](Node** children) {
      std::copy(first, pending_.end(), children);
      return count;
    });
  }
  pending_.erase(first, pending_.end());
}

void Builder::EndElement() noexcept {
  Deliver([&] {
    EndCharacterData();
    if (frames_.size() > 1) CloseFrame();
  });
}

void Builder::Characters(const char* text, std::size_t size) noexcept {
  Deliver([&] { AddText(text, size); });
}

inline void Builder::AddText(const char* text, std::size_t size) {
  CloseCdata();
  if (!RoomFor(text_, size, "a text")) return;
  // Most of a document's text pieces are the blanks between its tags,
  // which are dropped: they are recognised as they arrive.
  if (textBlank_) textBlank_ = bytes::AllBlank(text, size);
  text_.append(text, size);
}

void Builder::NewText() {
  bool blank = textBlank_;
  textBlank_ = true;
  if (blank && !options_.preserveWhiteSpace && !frames_.back().preserve) {
    text_.clear();
    return;
  }
  Node* node = NewChild(NODE_TEXT);
  CopyText(arena_, *node, text_.data(), text_.size());
  text_.clear();
}

void Builder::Cdata(const char* text, std::size_t size) noexcept {
  Deliver([&] { AddCdata(text, size); });
}

// A section ends once its text is as long as the scan found it; the next
// piece then begins another. An empty section that the parser passed over
// without a piece is skipped.
void Builder::AddCdata(const char* text, std::size_t size) {
  FlushText();
  if (!cdataOpen_) {
    while (size != 0 && sections_.Known() && sections_.Next() == 0) sections_.Drop();
    cdataOpen_ = true;
    cdataAfterCr_ = false;
  }
  if (!RoomFor(cdata_, size, "a CDATA section")) return;
  FoldCdataLineEnds(text, size, cdataAfterCr_,
                    [&](const char* run, std::size_t length) { cdata_.append(run, length); });
  if (sections_.Known() && cdata_.size() >= sections_.Next()) CloseCdata();
}

void Builder::NewCdata() {
  cdataOpen_ = false;
  if (sections_.Known()) sections_.Drop();
  Node* node = NewChild(NODE_CDATA_SECTION);
  CopyText(arena_, *node, cdata_.data(), cdata_.size());
  cdata_.clear();
}

void Builder::Comment(const char* text) noexcept {
  Deliver([&] {
    EndCharacterData();
    Node* node = NewChild(NODE_COMMENT);
    CopyText(arena_, *node, text, std::strlen(text));
  });
}

void Builder::Instruction(const char* target, const char* data) noexcept {
  Deliver([&] {
    EndCharacterData();
    Node* node = NewChild(NODE_PROCESSING_INSTRUCTION, names_.Get(target, nullptr, nullptr));
    CopyText(arena_, *node, data, data == nullptr ? 0 : std::strlen(data));
  });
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

}  // namespace qo::dom
