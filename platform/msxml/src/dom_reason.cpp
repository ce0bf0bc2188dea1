#include "dom_reason.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <qo_bytes.h>

namespace qo::dom {
namespace {

using libxml::Code;

// Names quoted in a reason are cut to this many bytes.
constexpr std::size_t kLongestQuotedName = 200;

// How libxml2's errors read. Several faults share a code, told apart by the
// start of libxml2's message; the first entry that fits is taken, and an
// entry whose text names a value that the error lacks does not fit. In the
// texts, {1} {2} {3} are libxml2's strings, {qname} is {1}:{2} or {1},
// {char} the character in int1, {open} and {line} the innermost open element
// and the line of its start tag, {end} the end tag as written, {misplaced}
// what stands where the parser stopped, {limit}, {namelimit} and {lookup}
// libxml2's size limits, {lookahead} what libxml2 waits to read whole where
// it stopped, {encoding} the document's encoding, {quoted} the part of
// libxml2's message in quotes.
struct Wording {
  Code code;
  std::string_view when;
  std::string_view text;
  bool third = false;  // fits only errors that carry a third string
};

constexpr Wording kWordings[] = {
    {Code::InternalError, "internal error: detected an error in element content", "{misplaced}"},
    {Code::InternalError, "internal error: Huge input lookup",
     "{lookahead} is longer than the limit of {lookup} bytes"},
    {Code::NoMemory, "", "out of memory"},
    {Code::DocumentEmpty, "", "{misplaced}"},
    {Code::DocumentEnd, "", "{misplaced}"},
    {Code::InvalidHexCharRef, "", "a character reference '&#x...;' holds something other than hexadecimal digits"},
    {Code::InvalidDecCharRef, "", "a character reference '&#...;' holds something other than decimal digits"},
    {Code::InvalidCharRef, "", "a character reference is not valid"},
    {Code::InvalidChar, "xmlParseCharRef", "a character reference names {char}, which XML does not allow"},
    {Code::InvalidChar, "invalid character in attribute value",
     "an attribute value holds a character that XML does not allow"},
    {Code::InvalidChar, "Input is not proper UTF-8", "the document is not valid UTF-8"},
    {Code::InvalidChar, "", "the character {char} is not allowed in XML"},
    {Code::EntityRefSemicolonMissing, "", "an entity reference is not closed with ';'"},
    {Code::UndeclaredEntity, "", "the entity '&{1};' is not defined: only &lt; &gt; &amp; &quot; and &apos; are"},
    {Code::UnknownEncoding, "", "the encoding '{1}' that the XML declaration names is not supported"},
    {Code::UnsupportedEncoding, "", "the encoding '{1}' that the XML declaration names is not supported"},
    {Code::LtInAttribute, "", "an attribute value holds '<': write &lt; instead"},
    {Code::AttributeNotStarted, "", "an attribute value is not in quotes"},
    {Code::AttributeNotFinished, "AttValue length too long",
     "an attribute value is longer than the limit of {limit} bytes"},
    {Code::AttributeNotFinished, "", "an attribute value has no closing quote"},
    {Code::AttributeWithoutValue, "", "the attribute '{1}' has no '=' and quoted value"},
    {Code::AttributeRedefined, "", "the attribute '{qname}' appears twice in one start tag"},
    {Code::NsAttributeRedefined, "",
     "the attribute '{1}' in the namespace '{2}' appears twice in one start tag"},
    {Code::CommentNotFinished, "Comment too big", "a comment is longer than the limit of {limit} bytes"},
    {Code::CommentNotFinished, "", "a comment is not closed with '-->'"},
    {Code::HyphenInComment, "", "a comment holds '--', which may only end it"},
    {Code::PiNotFinished, "PI ", "the processing instruction '{1}' is longer than the limit of {limit} bytes"},
    {Code::PiNotFinished, "", "the processing instruction '{1}' is not closed with '?>'"},
    {Code::PiNotStarted, "", "a processing instruction has no valid name"},
    {Code::XmlDeclNotFinished, "", "the XML declaration is not closed with '?>'"},
    {Code::MisplacedCdataEnd, "", "the text holds ']]>', which may only end a CDATA section"},
    {Code::CdataNotFinished, "", "a CDATA section is not closed with ']]>'"},
    {Code::ReservedXmlName, "Invalid PI name",
     "a processing instruction may not be named 'xml' in any mix of cases"},
    {Code::ReservedXmlName, "",
     "the XML declaration '<?xml ...?>' may only stand at the very start of the document"},
    {Code::SpaceRequired, "attributes construct error", "an attribute must be followed by white space, '>' or '/>'"},
    {Code::SpaceRequired, "", "white space is missing here"},
    {Code::NameRequired, "StartTag: invalid element name",
     "'<' is not followed by a valid element name: write &lt; for a '<' in text"},
    {Code::NameRequired, "error parsing attribute name",
     "a start tag is not closed with '>', or holds an attribute name that is not valid"},
    {Code::NameRequired, "xmlParseEntityRef: no name",
     "'&' is not followed by an entity name: write &amp; for a '&' in text"},
    {Code::GtRequired, "Couldn't find end of Start Tag", "the start tag '{1}' is not closed with '>'"},
    {Code::GtRequired, "", "an end tag is not closed with '>'"},
    {Code::TagNameMismatch, "", "the end tag '{end}' does not match the start tag '{open}' on line {line}"},
    {Code::TagNameMismatch, "", "the end tag '{2}' does not match the start tag '{open}' on line {line}"},
    {Code::TagNotFinished, "", "the document ends inside the element '{open}' opened on line {line}"},
    {Code::StandaloneValue, "", "standalone in the XML declaration must be 'yes' or 'no'"},
    {Code::EncodingName, "", "the XML declaration names no valid encoding"},
    {Code::InvalidEncoding, "Document labelled UTF-16",
     "the XML declaration names UTF-16, but the document is not UTF-16"},
    {Code::InvalidEncoding, "", "the document's bytes are not valid in {encoding}"},
    {Code::VersionMissing, "", "the XML declaration has no version"},
    {Code::UnknownVersion, "", "the XML version '{1}' is not supported: only 1.0 is"},
    {Code::NameTooLong, "", "a name is longer than the limit of {namelimit} bytes"},
    {Code::NsUndefinedNamespace, "", "the prefix '{1}' of the attribute '{1}:{2}' is not declared", true},
    {Code::NsUndefinedNamespace, "", "the prefix '{1}' of the element '{1}:{2}' is not declared"},
    {Code::NsQname, "", "the name beginning '{quoted}' is not a valid qualified name"},
    {Code::NsXmlNamespace, "xmlns:", "the prefix '{1}' is bound to an empty namespace name"},
    {Code::NsXmlNamespace, "xml namespace prefix mapped to wrong URI",
     "the prefix 'xml' may only be bound to http://www.w3.org/XML/1998/namespace"},
};

// How the DOM's own limits read; {name} is the element, {bound} the limit.
struct LimitWording {
  Limit limit;
  std::size_t bound;
  std::string_view text;
};

constexpr LimitWording kLimitWordings[] = {
    {Limit::Depth, kDeepest, "the element '{name}' is nested deeper than the limit of {bound} elements"},
    {Limit::Attributes, kMostAttributes, "the element '{name}' has more than {bound} attributes"},
    {Limit::Declarations, kMostDeclarations, "the element '{name}' has more than {bound} namespace declarations"},
    {Limit::InScope, kMostInScope, "the element '{name}' puts more than {bound} namespace declarations in scope"},
    {Limit::Children, kMostChildren, "the element '{name}' has more than {bound} children"},
};

// What stands where the parser stopped, told by its first characters. A
// shorter rest that could begin one of them counts as it from three
// characters on. Each ends with its closer; text ends where markup follows.
enum class Kind { Nothing, Text, Doctype, Comment, Cdata, Instruction, EndTag, Declaration, StartTag };

struct Opening {
  std::string_view start;
  Kind kind;
  std::string_view closer;
};

constexpr Opening kOpenings[] = {
    {"<!DOCTYPE", Kind::Doctype, ">"}, {"<!--", Kind::Comment, "-->"}, {"<![CDATA[", Kind::Cdata, "]]>"},
    {"<?", Kind::Instruction, "?>"},   {"</", Kind::EndTag, ">"},      {"<!", Kind::Declaration, ">"},
    {"<", Kind::StartTag, ">"},
};

constexpr Opening kText = {"", Kind::Text, "<"};

// What libxml2 waits to have whole before it parses it, by its kind.
struct Noun {
  Kind kind;
  std::string_view text;
};

constexpr Noun kLookaheads[] = {
    {Kind::Comment, "a comment"},
    {Kind::Cdata, "a CDATA section"},
    {Kind::Instruction, "a processing instruction"},
    {Kind::Doctype, "a DOCTYPE"},
    {Kind::Declaration, "a declaration"},
    {Kind::EndTag, "an end tag"},
    {Kind::StartTag, "a start tag"},
    {Kind::Text, "a text"},
};
constexpr Opening kInsideCdata = {"", Kind::Cdata, "]]>"};

constexpr std::size_t kPartialOpening = 3;
// How far back a fault inside a DOCTYPE is traced to its "<!DOCTYPE".
constexpr std::size_t kLongestDeclarationScan = 64 * 1024;

// How an unfinished or misplaced construct reads, by where it stands; the
// first entry that fits is taken. {name} is the tag's name, {root} the root
// element.
constexpr unsigned kAnywhere = 0;
constexpr unsigned kBeforeRoot = 1u << static_cast<int>(Place::BeforeRoot);
constexpr unsigned kInElement = 1u << static_cast<int>(Place::InElement);
constexpr unsigned kAfterRoot = 1u << static_cast<int>(Place::AfterRoot);
constexpr unsigned kOutside = kBeforeRoot | kAfterRoot;

struct Placement {
  Kind kind;
  unsigned places;
  std::string_view text;
};

const Placement kUnfinished[] = {
    {Kind::Comment, kAnywhere, "the document ends inside a comment"},
    {Kind::Cdata, kAnywhere, "the document ends inside a CDATA section"},
    {Kind::Instruction, kAnywhere, "the document ends inside a processing instruction"},
    {Kind::Declaration, kAnywhere, "the document ends inside a declaration"},
    {Kind::StartTag, kAnywhere, "the document ends inside the start tag '{name}'"},
    {Kind::StartTag, kAnywhere, "the document ends inside a start tag"},
    {Kind::EndTag, kAnywhere, "the document ends inside the end tag '{name}'"},
    {Kind::EndTag, kAnywhere, "the document ends inside an end tag"},
    {Kind::Text, kBeforeRoot, "text is not allowed before the root element"},
    {Kind::Text, kInElement, "the document ends inside the element '{open}' opened on line {line}"},
    {Kind::Text, kAfterRoot, "text is not allowed after the root element '{root}'"},
    {Kind::Nothing, kInElement, "the document ends inside the element '{open}' opened on line {line}"},
};

const Placement kMisplaced[] = {
    {Kind::StartTag, kAfterRoot, "a second root element '{name}' follows the root element '{root}'"},
    {Kind::EndTag, kOutside, "the end tag '{name}' has no start tag"},
    {Kind::Text, kAfterRoot, "text is not allowed after the root element '{root}'"},
    {Kind::Text, kBeforeRoot, "text is not allowed before the root element"},
    {Kind::Cdata, kAfterRoot, "a CDATA section is not allowed after the root element '{root}'"},
    {Kind::Cdata, kBeforeRoot, "a CDATA section is not allowed before the root element"},
    // libxml2 reads nothing of a document shorter than four bytes.
    {Kind::StartTag, kBeforeRoot, "the document ends inside the element '{name}' opened on line {here}"},
    {Kind::Declaration, kInElement, "'<!' inside an element must begin a comment or a CDATA section"},
    {Kind::Declaration, kOutside,
     "'<!' outside the root element must begin a comment"},
    // Only an unfinished comment or instruction stops the parser outside
    // the root element.
    {Kind::Comment, kOutside, "the document ends inside a comment"},
    {Kind::Instruction, kOutside, "the document ends inside a processing instruction"},
};

constexpr std::string_view kHowEmpty[] = {
    "the document is empty",
    "the document holds only white space",
    "the document has no root element",
};


std::string_view Rest(const FaultSite& site) {
  if (site.cur == nullptr || site.end == nullptr || site.end < site.cur) return {};
  std::string_view rest(site.cur, static_cast<std::size_t>(site.end - site.cur));
  while (!rest.empty() && IsXmlBlank(rest.front())) rest.remove_prefix(1);
  return rest;
}

// The construct that `rest` begins; null when nothing is left.
const Opening* OpeningOf(const FaultSite& site, std::string_view rest) {
  if (site.state == libxml::State::CdataSection) return &kInsideCdata;
  if (rest.empty()) return nullptr;
  for (const Opening& opening : kOpenings) {
    if (rest.substr(0, opening.start.size()) == opening.start) return &opening;
    if (rest.size() >= kPartialOpening && rest.size() < opening.start.size() &&
        opening.start.substr(0, rest.size()) == rest) {
      return &opening;
    }
  }
  return &kText;
}

Kind KindOf(const FaultSite& site, std::string_view rest) {
  const Opening* opening = OpeningOf(site, rest);
  return opening == nullptr ? Kind::Nothing : opening->kind;
}

// Cuts a long name at a character boundary.
std::string Quoted(std::string_view name) {
  if (name.size() <= kLongestQuotedName) return std::string(name);
  std::size_t cut = kLongestQuotedName;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "...";
}

bool EndsName(char c) { return IsXmlBlank(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '?'; }

// The name of the tag that `rest` begins.
std::string TagName(std::string_view rest) {
  std::size_t start = rest.substr(0, 2) == "</" ? 2 : 1;
  std::size_t stop = start;
  while (stop < rest.size() && !EndsName(rest[stop])) ++stop;
  return Quoted(rest.substr(start, stop - start));
}

// The end tag that the parser has just read, as written: it stops right
// after the '>'.
std::string EndTagBefore(const FaultSite& site) {
  if (site.base == nullptr || site.cur == nullptr) return {};
  const char* p = site.cur;
  if (p > site.base && p[-1] == '>') --p;
  while (p > site.base && IsXmlBlank(p[-1])) --p;
  const char* stop = p;
  while (p > site.base && !EndsName(p[-1]) && static_cast<std::size_t>(stop - p) <= libxml::kLongestName) --p;
  if (p == stop || p - site.base < 2 || p[-1] != '/' || p[-2] != '<') return {};
  return Quoted(std::string_view(p, static_cast<std::size_t>(stop - p)));
}

std::string CharacterName(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(value));
  std::string name = text;
  if (value == 0) return name + " (NUL)";
  if (value < 0x20) return name + " (a control character)";
  if (value >= 0xD800 && value <= 0xDFFF) return name + " (a surrogate)";
  return name;
}

struct Value {
  std::string_view key;
  std::string text;
};

// Fills in the values that `text` names; empty when one of them is absent.
std::string Expand(std::string_view text, const Value* values, std::size_t count) {
  std::string out;
  while (!text.empty()) {
    std::size_t open = text.find('{');
    std::size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    std::string_view key = text.substr(open + 1, close - open - 1);
    const Value* value = std::find_if(values, values + count, [&](const Value& v) { return v.key == key; });
    if (value == values + count || value->text.empty()) return {};
    out += value->text;
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

template <std::size_t N>
std::string Expand(std::string_view text, const Value (&values)[N]) {
  return Expand(text, values, N);
}

bool Fits(const Placement& placement, Kind kind, Place place) {
  if (placement.kind != kind) return false;
  return placement.places == kAnywhere || (placement.places & (1u << static_cast<int>(place))) != 0;
}

template <std::size_t N>
std::string Placed(const Placement (&table)[N], const FaultSite& site) {
  std::string_view rest = Rest(site);
  Kind kind = KindOf(site, rest);
  std::string name = kind == Kind::StartTag || kind == Kind::EndTag ? TagName(rest) : std::string();
  const Value values[] = {
      {"name", name},
      {"open", Quoted(site.open)},
      {"line", std::to_string(site.openLine)},
      {"root", Quoted(site.root)},
      {"here", std::to_string(site.line)},
  };
  for (const Placement& placement : table) {
    if (!Fits(placement, kind, site.place)) continue;
    std::string text = Expand(placement.text, values);
    if (!text.empty()) return text;
  }
  return {};
}

std::string Misplaced(const FaultSite& site) { return Placed(kMisplaced, site); }

bool IsDeclaration(std::string_view text) {
  return text.size() > 5 && text.substr(0, 5) == "<?xml" && IsXmlBlank(text[5]);
}

std::string NounOf(Kind kind, std::string_view text) {
  if (kind == Kind::Instruction && IsDeclaration(text)) return "the XML declaration";
  for (const Noun& noun : kLookaheads) {
    if (noun.kind == kind) return std::string(noun.text);
  }
  return {};
}

// What libxml2 read whole since it last let go of its input, when that is
// what passes the limit: the construct in it that is longer than the
// limit, found by following them from the start, each to its closer.
std::string LongestRead(std::string_view read) {
  std::size_t at = 0;
  while (at < read.size()) {
    std::string_view rest = read.substr(at);
    const Opening* opening = &kText;
    for (const Opening& candidate : kOpenings) {
      if (rest[0] == '<' && rest.substr(0, candidate.start.size()) == candidate.start) {
        opening = &candidate;
        break;
      }
    }
    bool text = opening == &kText;
    std::size_t end = text ? rest.find('<', 1) : rest.find(opening->closer, opening->start.size());
    end = end == std::string_view::npos ? rest.size() : end + (text ? 0 : opening->closer.size());
    if (end > libxml::kLongestLookup) return NounOf(opening->kind, rest);
    at += end;
  }
  return {};
}

// What libxml2 waits to read whole where it stopped, or read whole last.
std::string Lookahead(const FaultSite& site) {
  if (site.base != nullptr && site.cur != nullptr &&
      static_cast<std::size_t>(site.cur - site.base) > libxml::kLongestLookup) {
    std::string noun = LongestRead(std::string_view(site.base, static_cast<std::size_t>(site.cur - site.base)));
    if (!noun.empty()) return noun;
  }
  std::string_view rest = Rest(site);
  std::string noun = NounOf(KindOf(site, rest), rest);
  return noun.empty() ? "what libxml2 reads at once" : noun;
}

std::string Text(const char* text) { return text == nullptr ? std::string() : Quoted(text); }

std::string InQuotes(std::string_view message) {
  std::size_t first = message.find('\'');
  std::size_t last = message.rfind('\'');
  if (first == std::string_view::npos || last <= first + 1) return {};
  return Quoted(message.substr(first + 1, last - first - 1));
}

// The '<' that begins the markup that the parser is in, or null.
const char* MarkupStart(const FaultSite& site) {
  if (site.base == nullptr || site.cur == nullptr) return nullptr;
  const char* p = site.cur;
  while (p > site.base && static_cast<std::size_t>(site.cur - p) < kLongestDeclarationScan) {
    if (*--p == '<') return p;
  }
  return nullptr;
}

std::string Worded(const Wording& wording, const libxml::Fault& error, const FaultSite& site) {
  std::string qname = Text(error.str1);
  if (error.str2 != nullptr && !qname.empty()) qname += ":" + Text(error.str2);
  bool misplaced = wording.text.find("{misplaced}") != std::string_view::npos;
  bool lookahead = wording.text.find("{lookahead}") != std::string_view::npos;
  const Value values[] = {
      {"1", Text(error.str1)},
      {"2", Text(error.str2)},
      {"3", Text(error.str3)},
      {"qname", qname},
      {"char", CharacterName(error.int1)},
      {"open", Quoted(site.open)},
      {"line", std::to_string(site.openLine)},
      {"end", EndTagBefore(site)},
      {"misplaced", misplaced ? Misplaced(site) : std::string()},
      {"limit", std::to_string(libxml::kLongestText)},
      {"namelimit", std::to_string(libxml::kLongestName)},
      {"lookup", std::to_string(libxml::kLongestLookup)},
      {"lookahead", lookahead ? Lookahead(site) : std::string()},
      {"encoding", site.encoding},
      {"quoted", InQuotes(error.message)},
  };
  return Expand(wording.text, values);
}

}  // namespace

std::string LimitReason(Limit limit, std::string_view element) {
  for (const LimitWording& wording : kLimitWordings) {
    if (wording.limit != limit) continue;
    const Value values[] = {{"name", Quoted(element)}, {"bound", std::to_string(wording.bound)}};
    return OneLine(Expand(wording.text, values));
  }
  return {};
}

std::string Utf16Reason(bool halfUnit, unsigned unit, std::uint64_t offset) {
  char text[128];
  auto at = static_cast<unsigned long long>(offset);
  if (halfUnit) {
    std::snprintf(text, sizeof text, "its last byte 0x%02X at offset %llu makes no code unit", unit, at);
  } else {
    std::snprintf(text, sizeof text, "lone surrogate 0x%04X at offset %llu", unit, at);
  }
  return std::string("the document is not valid UTF-16: ") + text;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    bool space = static_cast<unsigned char>(c) < 0x20;
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == ':')) line.pop_back();
  return line;
}

std::string ReasonFor(const libxml::Fault& error, const FaultSite& site) {
  std::string_view message = error.message;
  for (const Wording& wording : kWordings) {
    if (static_cast<int>(wording.code) != error.code || message.substr(0, wording.when.size()) != wording.when) continue;
    if (wording.third && error.str3 == nullptr) continue;
    std::string reason = Worded(wording, error, site);
    if (!reason.empty()) return OneLine(reason);
  }
  return OneLine(message);
}

bool EndsInside(const FaultSite& site) {
  std::string_view rest = Rest(site);
  const Opening* opening = OpeningOf(site, rest);
  if (opening == nullptr) return site.place != Place::AfterRoot;
  return rest.find(opening->closer, opening->start.size()) == std::string_view::npos;
}

std::string UnfinishedReason(const FaultSite& site, Content content) {
  bool nothing = KindOf(site, Rest(site)) == Kind::Nothing;
  if (content == Content::None || (site.place == Place::BeforeRoot && nothing)) {
    return std::string(kHowEmpty[static_cast<int>(content)]);
  }
  std::string reason = Placed(kUnfinished, site);
  return reason.empty() ? "the document ends before its root element closes" : OneLine(reason);
}

// A fault that libxml2 finds where a DOCTYPE stands, or inside one before
// the root element, is a DOCTYPE all the same.
bool DoctypeAt(const FaultSite& site) {
  if (KindOf(site, Rest(site)) == Kind::Doctype) return true;
  if (site.place != Place::BeforeRoot || site.state == libxml::State::Comment || site.state == libxml::State::Instruction) {
    return false;
  }
  const char* start = MarkupStart(site);
  return start != nullptr &&
         std::string_view(start, static_cast<std::size_t>(site.end - start)).substr(0, 9) == "<!DOCTYPE";
}

// --- UTF-8 ---

namespace {

// What a lead byte of 0xC2 to 0xF4 asks of the bytes after it.
struct Lead {
  int need = 0;  // continuation bytes; none for a byte that leads nothing
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
};

constexpr std::array<Lead, 64> MakeLeads() {
  struct Range {
    unsigned char first, last;
    Lead lead;
  };
  constexpr Range kRanges[] = {
      {0xC2, 0xDF, {1, 0x80, 0xBF}}, {0xE0, 0xE0, {2, 0xA0, 0xBF}}, {0xE1, 0xEC, {2, 0x80, 0xBF}},
      {0xED, 0xED, {2, 0x80, 0x9F}}, {0xEE, 0xEF, {2, 0x80, 0xBF}}, {0xF0, 0xF0, {3, 0x90, 0xBF}},
      {0xF1, 0xF3, {3, 0x80, 0xBF}}, {0xF4, 0xF4, {3, 0x80, 0x8F}},
  };
  std::array<Lead, 64> leads{};
  for (const Range& range : kRanges) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) leads[byte - 0xC0] = range.lead;
  }
  return leads;
}
constexpr std::array<Lead, 64> kLeads = MakeLeads();

// The length of the well-formed sequence that begins at `p` and ends before
// `end`, or 0.
std::size_t WellFormed(const unsigned char* p, const unsigned char* end) {
  if (*p < 0xC0) return 0;
  const Lead& lead = kLeads[*p - 0xC0];
  if (lead.need == 0 || end - p <= lead.need || p[1] < lead.low || p[1] > lead.high) return 0;
  for (int i = 2; i <= lead.need; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return static_cast<std::size_t>(lead.need) + 1;
}

// The text at the start of `data` that is ASCII or well-formed sequences,
// most of a document, counted into `at`; answers how many bytes.
std::size_t TextRun(const unsigned char* data, std::size_t size, Position& at) {
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  bytes::Tally tally;
  while (p < end) {
    p = bytes::AsciiRun(p, end, tally.lines);
    if (p == end) break;
    std::size_t length = WellFormed(p, end);
    if (length == 0) break;
    p += length;
    tally.continuations += length - 1;
  }
  at.Pass(data, p, tally);
  return static_cast<std::size_t>(p - data);
}

}  // namespace

bool Utf8Check::Begin(unsigned char lead) {
  start_ = offset_;
  lead_ = lead;
  startColumn_ = at_.column;
  if (lead < 0xC0) return false;
  const Lead& l = kLeads[lead - 0xC0];
  need_ = l.need;
  low_ = l.low;
  high_ = l.high;
  return l.need != 0;
}

std::size_t Utf8Check::Check(const unsigned char* data, std::size_t size) {
  if (failed_) return 0;
  std::uint64_t first = offset_;
  for (std::size_t i = 0; i < size; ++i, ++offset_) {
    if (need_ == 0 && offset_ >= bom_) {
      std::size_t text = TextRun(data + i, size - i, at_);
      i += text;
      offset_ += text;
      if (i == size) break;
    }
    unsigned char byte = data[i];
    if (need_ == 0 && byte < 0x80) {
      at_.Step(byte);
      continue;
    }
    bool good = need_ == 0 ? Begin(byte) : byte >= low_ && byte <= high_;
    if (!good) {
      Fail();
      return start_ > first ? static_cast<std::size_t>(start_ - first) : 0;
    }
    if (need_ != 0 && start_ != offset_) {
      low_ = 0x80;
      high_ = 0xBF;
      if (--need_ == 0 && offset_ >= bom_) ++at_.column;
    }
  }
  return size;
}

bool Utf8Check::End() {
  if (need_ != 0 && !failed_) Fail();
  return !failed_;
}

std::string Utf8Check::Reason() const {
  char text[96];
  std::snprintf(text, sizeof text, "the document is not valid UTF-8: bad byte 0x%02X at offset %llu",
                static_cast<unsigned>(lead_), static_cast<unsigned long long>(start_));
  return text;
}

// --- The first bytes ---

namespace {

struct Mark {
  std::string_view bytes;
  Family family;
  bool bom;
  std::string_view label;
  bool unmarked = false;  // UTF-16 that lacks its byte order mark
};

// All of a literal's bytes, NULs included.
template <std::size_t N>
constexpr std::string_view Bytes(const char (&text)[N]) {
  return {text, N - 1};
}

// Byte order marks, then the signatures of "<?" in the encodings that
// libxml2 tells apart without one, then the first characters of UTF-16
// that has neither a byte order mark nor a declaration, which XML does not
// allow, in either byte order alike.
constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", Family::Utf8, true, "UTF-8"},
    {Bytes("\xFF\xFE\0\0"), Family::Other, true, "UCS-4LE"},
    {"\xFF\xFE", Family::Utf16LE, true, "UTF-16LE"},
    {"\xFE\xFF", Family::Utf16BE, true, "UTF-16BE"},
    {Bytes("\0\0\xFE\xFF"), Family::Other, true, "UCS-4BE"},
    {Bytes("\0\0\0<"), Family::Other, false, "UCS-4BE"},
    {Bytes("<\0\0\0"), Family::Other, false, "UCS-4LE"},
    {Bytes("\0\0<\0"), Family::Other, false, "UCS-4 (2143)"},
    {Bytes("\0<\0\0"), Family::Other, false, "UCS-4 (3412)"},
    {Bytes("<\0?\0"), Family::Utf16LE, false, "UTF-16LE"},
    {Bytes("\0<\0?"), Family::Utf16BE, false, "UTF-16BE"},
    {"\x4C\x6F\xA7\x94", Family::Other, false, "EBCDIC"},
    {Bytes("<\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes(" \0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\t\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\n\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\r\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\0<"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0 "), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\t"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\n"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\r"), Family::Other, false, "UTF-16BE", true},
};

// The declared names that agree with each byte order mark, compared
// ignoring case. A UTF-16 document declared as UTF-8 is read by its mark,
// as libxml2 and the platform's parser both read it; any other name would
// switch libxml2 to another decoder inside the document.
struct BomNames {
  Family family;
  std::string_view label;
  std::string_view names[5];
};

constexpr BomNames kBomNames[] = {
    {Family::Utf8, "UTF-8", {}},  // any spelling of UTF-8: NamesUtf8
    {Family::Utf16LE, "UTF-16LE", {"UTF-16", "UTF16", "UTF-16LE", "UTF-8", "UTF8"}},
    {Family::Utf16BE, "UTF-16BE", {"UTF-16", "UTF16", "UTF-16BE", "UTF-8", "UTF8"}},
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

// Every mark is two bytes or more, and nearly every document begins with
// two bytes that begin none: those are compared before a call of memcmp.
bool Begins(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes[0] == mark[0] && bytes[1] == mark[1] &&
         bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// UTF-8 under any of the spellings that libxml2 or iconv take for it.
bool NamesUtf8(std::string_view name) {
  std::string bare;
  for (char c : name) {
    if (c != '-' && c != '_') bare += c;
  }
  return SameName(bare, "UTF8");
}

bool NamesUtf16(std::string_view name) { return SameName(name, "UTF-16") || SameName(name, "UTF16"); }

Head ReadHead(const unsigned char* data, std::size_t size) {
  Head head;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Mark& mark : kMarks) {
    if (!Begins(bytes, mark.bytes)) continue;
    head.family = mark.family;
    head.bom = mark.bom;
    head.bomBytes = mark.bom ? mark.bytes.size() : 0;
    head.label = mark.label;
    head.unmarked = mark.unmarked;
    break;
  }
  return head;
}

// Without a byte order mark UTF-16 is told by its first characters, and
// another encoding declared would have switched libxml2 to it all the same.
std::string BomConflict(const Head& head, std::string_view declared) {
  if (!head.bom && head.family == Family::Utf8) return {};
  if (head.family == Family::Utf8 && NamesUtf8(declared)) return {};
  for (const BomNames& entry : kBomNames) {
    if (entry.family != head.family) continue;
    for (std::string_view name : entry.names) {
      if (!name.empty() && SameName(name, declared)) return {};
    }
    std::string shown = head.bom ? "the byte order mark says " : "the document begins in ";
    return OneLine(shown + std::string(entry.label) + ", but the XML declaration names the encoding '" +
                   Quoted(declared) + "'");
  }
  return {};
}

// The markup is read ahead of libxml2 in UTF-8, to which nothing here turns
// these families.
std::string UnreadFamily(const Head& head) {
  if (head.family != Family::Other) return {};
  if (head.unmarked) {
    return "the document begins in " + std::string(head.label) +
           " without the byte order mark or XML declaration that UTF-16 must begin with";
  }
  return "the encoding " + std::string(head.label) + " that the document's first bytes show is not supported";
}

std::string EncodingName(const Head& head, const std::string* declared) {
  if (declared != nullptr) return Quoted(*declared);
  for (const BomNames& entry : kBomNames) {
    if (entry.family == head.family) return std::string(entry.label);
  }
  return "its encoding";
}

}  // namespace qo::dom
