#include "dom_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <qo_bytes.h>

#include "dom_cdata.h"

namespace qo::dom {
namespace {

// Bytes of an element's name kept for a reason, which quotes fewer.
constexpr std::size_t kLongestName = 256;
constexpr char kXmlns[] = "xmlns";
constexpr std::size_t kXmlnsLength = sizeof(kXmlns) - 1;
constexpr char kCdata[] = "CDATA[";
constexpr int kCdataLength = sizeof(kCdata) - 1;

// Where the markup may go on: the bytes that end an element's name, those
// that end an attribute's name, the blanks that a tag is passed over
// by, and what after '<' begins no element's name.
enum : unsigned char { kEndsName = 1, kEndsAttributeName = 2, kBlank = 4, kNoElement = 8 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  for (unsigned c = 0; c < classes.size(); ++c) {
    if (IsXmlBlank(static_cast<unsigned char>(c))) classes[c] = kEndsName | kEndsAttributeName | kBlank | kNoElement;
  }
  for (unsigned char c : {'>', '/'}) classes[c] = kEndsName | kEndsAttributeName;
  for (unsigned char c : {'=', '"', '\''}) classes[c] = kEndsAttributeName;
  for (unsigned char c : {'>', '/', '!', '?', '<'}) classes[c] |= kNoElement;
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

const unsigned char* PastBlanks(const unsigned char* p, const unsigned char* end) {
  while (p < end && (kClasses[*p] & kBlank) != 0) ++p;
  return p;
}

using bytes::Find;

const unsigned char* NameEnd(const unsigned char* p, const unsigned char* end) {
  return bytes::UntilClass<'>'>(p, end, kClasses.data(), kEndsName);
}

const unsigned char* AttributeNameEnd(const unsigned char* p, const unsigned char* end) {
  return bytes::UntilClass<'>', '='>(p, end, kClasses.data(), kEndsAttributeName);
}

}  // namespace

MarkupScan::MarkupScan(std::size_t bomBytes, SectionLengths& sections) : bom_(bomBytes), sections_(sections) {}

void MarkupScan::Counted(Position start, Position end) {
  MoveTo(start);
  counted_ = true;
  end_ = end;
}

std::size_t MarkupScan::Scan(const unsigned char* data, std::size_t size) {
  if (Failed()) return 0;
  pieceStart_ = offset_;
  ScanBytes(data, size);
  counted_ = false;
  if (!Failed()) return size;
  std::uint64_t cut = attributeAt_.offset;
  return cut > pieceStart_ ? static_cast<std::size_t>(cut - pieceStart_) : 0;
}

MarkupScan::Located MarkupScan::Here() {
  if (cur_ == nullptr) return {at_, offset_};
  std::uint64_t offset = dataOffset_ + static_cast<std::uint64_t>(cur_ - data_);
  if (counted_) return {Between(at_, synced_, cur_, end_, dataEnd_), offset};
  Sync(cur_);
  return {at_, offset};
}

// The start of an attribute is counted only when a limit is passed, or the
// bytes it stands among are left.
void MarkupScan::Mark() { mark_ = cur_; }

void MarkupScan::Resolve() {
  if (mark_ == nullptr) return;
  const unsigned char* reading = cur_;
  cur_ = mark_;
  attributeAt_ = Here();
  cur_ = reading;
  mark_ = nullptr;
}

// Text, quoted values, names and end tags are passed over in bulk. A byte
// order mark is not read, but counts in the offsets. Bytes counted already
// are not counted again: a position among them is placed back from their
// end.
void MarkupScan::ScanBytes(const unsigned char* data, std::size_t size) {
  data_ = data;
  dataEnd_ = data + size;
  dataOffset_ = offset_;
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  if (offset_ < bom_) p += std::min<std::uint64_t>(size, bom_ - offset_);
  synced_ = p;
  cur_ = p;
  if (state_ == State::Name) nameFrom_ = p;
  Run(p, end);
  if (!Failed()) {
    Resolve();
    if (!counted_) Sync(end);
  }
  KeepName(state_ == State::Name ? end : nameTo_);
  cur_ = nullptr;
  offset_ += size;
}

// Each state finds the next byte that matters to it at once, and text,
// tags and their attributes follow each other without going back here;
// what is rare goes through the markup a byte at a time. Only a '=' can pass
// a limit.
void MarkupScan::Run(const unsigned char* p, const unsigned char* end) {
  while (p < end && !Failed()) {
    switch (state_) {
      case State::Text:
        p = InText(p, end);
        break;
      case State::Open:
        p = Opening(p, end);
        break;
      case State::Name:
        p = Named(NameEnd(p, end), end);
        break;
      case State::Tag:
        p = InStartTag(p, end);
        break;
      case State::AttributeName:
        p = kind_ == Kind::Xmlns ? Stepped(p) : AttributeNamed(AttributeNameEnd(p, end), end);
        break;
      case State::Value:
        p = Find(p, end, quote_);
        if (p == end) return;
        state_ = State::Tag;
        p = InStartTag(p + 1, end);
        break;
      case State::EndTag:
        p = Closing(p, end);
        break;
      case State::Comment:
        p = UntilClosed(p, end, '-', 2);
        break;
      case State::Instruction:
        p = UntilClosed(p, end, '?', 1);
        break;
      default:
        p = Stepped(p);
        break;
    }
  }
}

const unsigned char* MarkupScan::Stepped(const unsigned char* p) {
  cur_ = p;
  Step(*p);
  return p + 1;
}

const unsigned char* MarkupScan::InText(const unsigned char* p, const unsigned char* end) {
  while (state_ == State::Text) {
    p = Find(p, end, '<');
    if (p == end) return end;
    state_ = State::Open;
    if (++p == end) return end;
    p = Opening(p, end);
  }
  return p;
}

// An element's name is kept where it stands in the bytes, and copied only
// when a limit is passed or the bytes are left inside its start tag.
const unsigned char* MarkupScan::Opening(const unsigned char* p, const unsigned char* end) {
  if (*p == '/') {
    state_ = State::EndTag;
    return Closing(p + 1, end);
  }
  if ((kClasses[*p] & kNoElement) != 0) return Stepped(p);
  state_ = State::Name;
  name_.clear();
  nameFrom_ = p;
  attributes_ = 0;
  declarations_ = 0;
  return Named(NameEnd(p + 1, end), end);
}

const unsigned char* MarkupScan::Closing(const unsigned char* p, const unsigned char* end) {
  p = Find(p, end, '>');
  if (p == end) return end;
  CloseElement();
  return p + 1;
}

// A comment or an instruction in bulk, as Close would go through it a byte
// at a time: it ends at the first '>' that `need` marks come right before,
// counted on from the bytes before these (run_).
const unsigned char* MarkupScan::UntilClosed(const unsigned char* p, const unsigned char* end,
                                             unsigned char mark, int need) {
  for (;;) {
    const unsigned char* close = Find(p, end, '>');
    const unsigned char* marks = close;
    while (marks > p && close - marks < need && marks[-1] == mark) --marks;
    int run = static_cast<int>(close - marks) + (marks == p ? run_ : 0);
    if (close == end) {
      run_ = run;
      return end;
    }
    if (run >= need) {
      state_ = State::Text;
      return close + 1;
    }
    run_ = 0;
    p = close + 1;
  }
}

// At what ends an element's name, or the end of the bytes.
const unsigned char* MarkupScan::Named(const unsigned char* p, const unsigned char* end) {
  if (p == end) return end;
  nameTo_ = p;
  if (*p == '>') {
    OpenElement();
    return p + 1;
  }
  if (*p == '/') {
    state_ = State::Slash;
    return p + 1;
  }
  state_ = State::Tag;
  return InStartTag(p + 1, end);
}

void MarkupScan::KeepName(const unsigned char* to) {
  if (nameFrom_ == nullptr) return;
  std::size_t room = kLongestName - std::min(kLongestName, name_.size());
  name_.append(reinterpret_cast<const char*>(nameFrom_), std::min(room, static_cast<std::size_t>(to - nameFrom_)));
  nameFrom_ = nullptr;
}

// Attributes and their quoted values, up to what ends the start tag or is
// rare in it. The state stays Tag while they follow each other, and is set
// to what the bytes end in.
const unsigned char* MarkupScan::InStartTag(const unsigned char* p, const unsigned char* end) {
  for (;;) {
    p = PastBlanks(p, end);
    if (p == end) return end;
    unsigned char c = *p;
    if (c == '"' || c == '\'') {
      // Each quote found as a constant.
      p = c == '"' ? Find(p + 1, end, '"') : Find(p + 1, end, '\'');
      if (p == end) {
        quote_ = c;
        state_ = State::Value;
        return end;
      }
      ++p;
    } else if (c == '>') {
      OpenElement();
      return p + 1;
    } else if ((kClasses[c] & kEndsAttributeName) == 0 && end - p > static_cast<std::ptrdiff_t>(kXmlnsLength)) {
      p = Attribute(p, end);
      if (state_ != State::Tag || Failed()) return p;
    } else {
      return Stepped(p);
    }
  }
}

// What an attribute's name begins with is told from its first six bytes, as
// Classify would tell it from one at a time.
[[gnu::always_inline]] inline const unsigned char* MarkupScan::Attribute(const unsigned char* p,
                                                                           const unsigned char* end) {
  mark_ = p;
  kind_ = Kind::Attribute;
  const unsigned char* rest = p + 1;
  if (std::memcmp(p, kXmlns, kXmlnsLength) == 0) {
    unsigned char next = p[kXmlnsLength];
    matched_ = kXmlnsLength;
    rest = p + kXmlnsLength + 1;
    if (next == ':') {
      kind_ = Kind::Declaration;
    } else if ((kClasses[next] & kEndsAttributeName) != 0) {
      kind_ = Kind::Xmlns;
      state_ = State::AttributeName;
      return p + kXmlnsLength;
    }
  }
  p = AttributeNameEnd(rest, end);
  if (p == end || *p != '=') {
    state_ = State::AttributeName;
    return p == end ? end : Stepped(p);
  }
  Count();
  return p + 1;
}

// At what ends an attribute's name, or the end of the bytes.
const unsigned char* MarkupScan::AttributeNamed(const unsigned char* p, const unsigned char* end) {
  if (p == end) return end;
  if (*p != '=') return Stepped(p);
  Count();
  return p + 1;
}

// Counts the characters and lines from where they were counted to `to`.
void MarkupScan::Sync(const unsigned char* to) {
  at_.Pass(synced_, to);
  synced_ = to;
}

void MarkupScan::Pass(Limit limit) {
  Resolve();
  KeepName(nameTo_);
  fault_.passed = true;
  fault_.limit = limit;
  fault_.element = name_;
  fault_.line = attributeAt_.at.line;
  fault_.column = attributeAt_.at.column;
  fault_.offset = attributeAt_.offset;
}

// --- The markup ---

// Inlined in the loops that read bytes.
[[gnu::always_inline]] inline void MarkupScan::Step(unsigned char c) {
  switch (state_) {
    case State::Text:
      if (c == '<') state_ = State::Open;
      break;
    case State::Open:
      Opened(c);
      break;
    case State::Bang:
      state_ = c == '-' ? State::BangDash : c == '[' ? State::CdataKeyword : State::Declaration;
      run_ = 0;
      break;
    case State::BangDash:
      state_ = c == '-' ? State::Comment : State::Declaration;
      run_ = 0;
      break;
    case State::Comment:
      Close(c, '-', 2);
      break;
    case State::CdataKeyword:
      Keyword(c);
      break;
    case State::Cdata:
      InCdata(c);
      break;
    case State::Instruction:
      Close(c, '?', 1);
      break;
    case State::Declaration:
      // A DOCTYPE stops the parser where it begins.
      if (c == '>') state_ = State::Text;
      break;
    case State::EndTag:
      if (c == '>') CloseElement();
      break;
    case State::Name:
      InName(c);
      break;
    case State::Tag:
      InTag(c);
      break;
    case State::AttributeName:
      InAttributeName(c);
      break;
    case State::AfterName:
      if (c == '=') {
        Count();
      } else if (!IsXmlBlank(c)) {
        InTag(c);
      }
      break;
    case State::Value:
      if (c == quote_) state_ = State::Tag;
      break;
    case State::Slash:
      if (c == '>') {
        state_ = State::Text;
      } else {
        InTag(c);
      }
      break;
  }
}

// What libxml2 refuses after '<' (white space, '>', '=') may be read any
// way: the load ends there.
void MarkupScan::Opened(unsigned char c) {
  if (c == '!') {
    state_ = State::Bang;
  } else if (c == '?') {
    state_ = State::Instruction;
    run_ = 0;
  } else if (c == '/') {
    state_ = State::EndTag;
  } else if (IsXmlBlank(c) || c == '>') {
    state_ = State::Text;
  } else if (c != '<') {
    state_ = State::Name;
    name_.assign(1, static_cast<char>(c));
    attributes_ = 0;
    declarations_ = 0;
  }
}

// Comments end at "-->", sections at "]]>", instructions at "?>".
void MarkupScan::Close(unsigned char c, unsigned char mark, int need) {
  if (c == '>' && run_ >= need) {
    state_ = State::Text;
    return;
  }
  run_ = c == mark ? run_ + 1 : 0;
}

void MarkupScan::Keyword(unsigned char c) {
  if (c != static_cast<unsigned char>(kCdata[run_])) {
    state_ = State::Declaration;
  } else if (++run_ == kCdataLength) {
    state_ = State::Cdata;
    run_ = 0;
    section_ = 0;
    afterCr_ = false;
  }
}

// A section's bytes are counted with their line ends folded; the "]]" of
// its end is taken off at the '>'.
void MarkupScan::InCdata(unsigned char c) {
  Close(c, ']', 2);
  if (state_ != State::Cdata) {
    sections_.Add(section_ - 2);
    return;
  }
  auto byte = static_cast<char>(c);
  FoldCdataLineEnds(&byte, 1, afterCr_, [&](const char*, std::size_t length) { section_ += length; });
}

void MarkupScan::InName(unsigned char c) {
  if (IsXmlBlank(c)) {
    state_ = State::Tag;
  } else if (c == '>') {
    OpenElement();
  } else if (c == '/') {
    state_ = State::Slash;
  } else if (name_.size() < kLongestName) {
    name_ += static_cast<char>(c);
  }
}

// Each attribute and declaration of a start tag is one '=' outside quotes.
void MarkupScan::InTag(unsigned char c) {
  state_ = State::Tag;
  if (IsXmlBlank(c)) return;
  if (c == '>') {
    OpenElement();
  } else if (c == '/') {
    state_ = State::Slash;
  } else if (c == '=') {
    Count();
  } else if (c == '"' || c == '\'') {
    quote_ = c;
    state_ = State::Value;
  } else {
    Mark();
    kind_ = Kind::Xmlns;
    matched_ = 0;
    state_ = State::AttributeName;
    Classify(c);
  }
}

void MarkupScan::InAttributeName(unsigned char c) {
  if (IsXmlBlank(c)) {
    state_ = State::AfterName;
  } else if (c == '=') {
    Count();
  } else if (c == '>' || c == '/' || c == '"' || c == '\'') {
    InTag(c);
  } else {
    Classify(c);
  }
}

// Follows the name while it may still be "xmlns" or begin "xmlns:".
void MarkupScan::Classify(unsigned char c) {
  if (kind_ != Kind::Xmlns) return;
  if (matched_ < kXmlnsLength) {
    if (c == static_cast<unsigned char>(kXmlns[matched_])) {
      ++matched_;
    } else {
      kind_ = Kind::Attribute;
    }
    return;
  }
  kind_ = c == ':' ? Kind::Declaration : Kind::Attribute;
}

void MarkupScan::Count() {
  state_ = State::Tag;
  bool declaration =
      kind_ == Kind::Declaration || (kind_ == Kind::Xmlns && matched_ == kXmlnsLength);
  kind_ = Kind::Attribute;
  if (!declaration) {
    if (++attributes_ > kMostAttributes) Pass(Limit::Attributes);
    return;
  }
  if (++declarations_ > kMostDeclarations) {
    Pass(Limit::Declarations);
  } else if (inScope_ + declarations_ > kMostInScope) {
    Pass(Limit::InScope);
  }
}

[[gnu::always_inline]] inline void MarkupScan::OpenElement() {
  state_ = State::Text;
  ++depth_;
  if (declarations_ == 0) return;
  scopes_.push_back({depth_, declarations_});
  inScope_ += declarations_;
}

void MarkupScan::CloseElement() {
  state_ = State::Text;
  if (!scopes_.empty() && scopes_.back().depth == depth_) {
    inScope_ -= scopes_.back().declarations;
    scopes_.pop_back();
  }
  if (depth_ != 0) --depth_;
}

}  // namespace qo::dom
