/*
 * Turns a fault from libxml2, or a document that ends too early, into one line of plain English.
 * ReasonFor takes the first wording whose code and message prefix fit and lets Worded gather its
 * values; when Expand finds one of them absent, the next wording is tried, and libxml2's own
 * message is the last resort. UnfinishedReason and the {misplaced} value both go through Placed,
 * which classifies the input at the stop and searches a table by kind and place. Nothing here
 * keeps state, but the pointers in a FaultSite are read directly, so the parser's input must still
 * be there when these functions run.
 */
#include "dom_reason.h"

#include <algorithm>
#include <cstdio>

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
  // A prefix of libxml2's message, not a search inside it. An empty one fits every message with
  // the code.
  std::string_view when;
  std::string_view text;
  bool third = false;  // fits only errors that carry a third string
};

// Within one code the order decides: entries with a message prefix must come before the entry with
// an empty one, which would otherwise hide them. Two entries with the same prefix form a fallback.
// For a mismatched end tag, the first needs {end} from the input, and if EndTagBefore finds none
// the second uses libxml2's {2}.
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
  // The tables use the same constants that name the limits, so the number in the text follows a
  // change of the limit.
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

// The closer is searched for only after the length of `start`, so an opening never supplies part
// of its own closer.
struct Opening {
  std::string_view start;
  Kind kind;
  std::string_view closer;
};

// Longer openings stand before the shorter ones that are their prefixes. "<!" ahead of "<!--"
// would turn comments into declarations, and "<" must stay last because it fits any markup.
constexpr Opening kOpenings[] = {
    {"<!DOCTYPE", Kind::Doctype, ">"}, {"<!--", Kind::Comment, "-->"}, {"<![CDATA[", Kind::Cdata, "]]>"},
    {"<?", Kind::Instruction, "?>"},   {"</", Kind::EndTag, ">"},      {"<!", Kind::Declaration, ">"},
    {"<", Kind::StartTag, ">"},
};

// The empty start lets the search for '<' begin at the first character.
constexpr Opening kText = {"", Kind::Text, "<"};

// What libxml2 waits to have whole before it parses it, by its kind.
struct Noun {
  Kind kind;
  std::string_view text;
};

// Kind::Nothing has no entry, so NounOf gives an empty string for it and Lookahead falls back to a
// general phrase.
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
// Used when the parser is already past "<![CDATA[", so there is no opening to skip and the search
// for "]]>" starts at once.
constexpr Opening kInsideCdata = {"", Kind::Cdata, "]]>"};

// Two characters are too few to decide: "<!" begins a DOCTYPE, a comment and a CDATA section
// alike, and counts as a plain declaration. With a third, "<!-" can only be a comment.
constexpr std::size_t kPartialOpening = 3;
// How far back a fault inside a DOCTYPE is traced to its "<!DOCTYPE".
constexpr std::size_t kLongestDeclarationScan = 64 * 1024;

// How an unfinished or misplaced construct reads, by where it stands; the
// first entry that fits is taken. {name} is the tag's name, {root} the root
// element.
constexpr unsigned kAnywhere = 0;
// One bit for each Place, so that an entry can name several places at once. kAnywhere has no bit
// set and is tested separately in Fits.
constexpr unsigned kBeforeRoot = 1u << static_cast<int>(Place::BeforeRoot);
constexpr unsigned kInElement = 1u << static_cast<int>(Place::InElement);
constexpr unsigned kAfterRoot = 1u << static_cast<int>(Place::AfterRoot);
constexpr unsigned kOutside = kBeforeRoot | kAfterRoot;

struct Placement {
  Kind kind;
  unsigned places;
  std::string_view text;
};

// Where two entries share a kind and a place, the one with {name} comes first. A document ending
// in "<item" is told with the name; one ending in a bare "<" has no name, so that entry expands to
// nothing and the next is used.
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

// A combination without an entry, such as a start tag inside an element, gives an empty text. The
// wording that asked for {misplaced} then does not fit, and ReasonFor goes on to later wordings or
// libxml2's message.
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

// Indexed by the numeric value of Content, so the order here must follow that enum.
constexpr std::string_view kHowEmpty[] = {
    "the document is empty",
    "the document holds only white space",
    "the document has no root element",
};


// The unread input without its leading white space. The result is a view into the parser's buffer,
// not a copy.
std::string_view Rest(const FaultSite& site) {
  // Missing or reversed pointers count as no input left. Without the last test the difference
  // would be negative and become a huge length.
  if (site.cur == nullptr || site.end == nullptr || site.end < site.cur) return {};
  std::string_view rest(site.cur, static_cast<std::size_t>(site.end - site.cur));
  while (!rest.empty() && IsXmlBlank(rest.front())) rest.remove_prefix(1);
  return rest;
}

// The construct that `rest` begins; null when nothing is left.
const Opening* OpeningOf(const FaultSite& site, std::string_view rest) {
  // This comes before the test for an empty rest: inside a CDATA section even the end of input, or
  // a '<', still belongs to the section.
  if (site.state == libxml::State::CdataSection) return &kInsideCdata;
  if (rest.empty()) return nullptr;
  for (const Opening& opening : kOpenings) {
    if (rest.substr(0, opening.start.size()) == opening.start) return &opening;
    // Input cut off in the middle of an opening. "<![CD" is shorter than "<![CDATA[" but equals
    // its first five characters, so it counts as a CDATA section.
    if (rest.size() >= kPartialOpening && rest.size() < opening.start.size() &&
        opening.start.substr(0, rest.size()) == rest) {
      return &opening;
    }
  }
  // Reached only when the first character is not '<', since the last entry of kOpenings takes
  // everything that begins with one.
  return &kText;
}

Kind KindOf(const FaultSite& site, std::string_view rest) {
  const Opening* opening = OpeningOf(site, rest);
  return opening == nullptr ? Kind::Nothing : opening->kind;
}

// '<' is included so that a tag left open, as in "<a<b", gives the name "a" and does not run into
// the next one.
bool EndsName(char c) { return IsXmlBlank(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '?'; }

// The name of the tag that `rest` begins.
std::string TagName(std::string_view rest) {
  // `rest` must begin with '<'; an empty one would make substr throw. "</item >" starts at 2 and
  // gives "item", while a lone "<" gives an empty name.
  std::size_t start = rest.substr(0, 2) == "</" ? 2 : 1;
  std::size_t stop = start;
  while (stop < rest.size() && !EndsName(rest[stop])) ++stop;
  return Quoted(rest.substr(start, stop - start));
}

// The end tag that the parser has just read, as written: it stops right
// after the '>'.
std::string EndTagBefore(const FaultSite& site) {
  // Walks backwards from the stop over '>', white space and the name, and accepts the name only if
  // "</" stands before it. For "</b >" that gives "b". An empty result makes the wording that uses
  // {end} not fit.
  if (site.base == nullptr || site.cur == nullptr) return {};
  const char* p = site.cur;
  if (p > site.base && p[-1] == '>') --p;
  while (p > site.base && IsXmlBlank(p[-1])) --p;
  const char* stop = p;
  while (p > site.base && !EndsName(p[-1]) && static_cast<std::size_t>(stop - p) <= libxml::kLongestName) --p;
  // The test for two bytes keeps p[-2] inside the buffer. A name longer than libxml2's limit stops
  // the walk in its middle, where no '/' precedes it, and so is refused as well.
  if (p == stop || p - site.base < 2 || p[-1] != '/' || p[-2] != '<') return {};
  return Quoted(std::string_view(p, static_cast<std::size_t>(stop - p)));
}

std::string CharacterName(int value) {
  char text[16];
  // At least four digits, more when needed: 1 gives "U+0001" and 0x1F600 gives "U+1F600". Even
  // eight digits fit the buffer.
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
  // One pass from left to right. Inserted values are not scanned again, so a brace inside an
  // element's name stays as it is.
  while (!text.empty()) {
    std::size_t open = text.find('{');
    std::size_t close = text.find('}', open);
    // Without a complete pair of braces, what is left is plain text and is appended after the
    // loop.
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    std::string_view key = text.substr(open + 1, close - open - 1);
    const Value* value = std::find_if(values, values + count, [&](const Value& v) { return v.key == key; });
    // One absent value discards the whole text, which is how callers learn that they must try
    // another entry. Numbers are never absent, because even 0 is written as "0".
    if (value == values + count || value->text.empty()) return {};
    out += value->text;
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

// Takes the count from the array type, so it cannot drift from the list of values.
template <std::size_t N>
std::string Expand(std::string_view text, const Value (&values)[N]) {
  return Expand(text, values, N);
}

bool Fits(const Placement& placement, Kind kind, Place place) {
  if (placement.kind != kind) return false;
  // kAnywhere is 0, so the bit test alone would refuse it everywhere.
  return placement.places == kAnywhere || (placement.places & (1u << static_cast<int>(place))) != 0;
}

template <std::size_t N>
std::string Placed(const Placement (&table)[N], const FaultSite& site) {
  std::string_view rest = Rest(site);
  Kind kind = KindOf(site, rest);
  // TagName relies on a leading '<', so it is called only for the two kinds that surely have one.
  std::string name = kind == Kind::StartTag || kind == Kind::EndTag ? TagName(rest) : std::string();
  const Value values[] = {
      {"name", name},
      {"open", Quoted(site.open)},
      {"line", std::to_string(site.openLine)},
      {"root", Quoted(site.root)},
      {"here", std::to_string(site.line)},
  };
  // An entry is passed over both when its kind or place differs and when one of its values is
  // empty.
  for (const Placement& placement : table) {
    if (!Fits(placement, kind, site.place)) continue;
    std::string text = Expand(placement.text, values);
    if (!text.empty()) return text;
  }
  return {};
}

std::string Misplaced(const FaultSite& site) { return Placed(kMisplaced, site); }

bool IsDeclaration(std::string_view text) {
  // The white space after "<?xml" matters: "<?xml-stylesheet" is an ordinary processing
  // instruction.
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
  // Each round measures one construct and steps over it. In "ab<c/>" the text takes 2 bytes and
  // the tag 4, which ends the walk at 6.
  while (at < read.size()) {
    std::string_view rest = read.substr(at);
    const Opening* opening = &kText;
    for (const Opening& candidate : kOpenings) {
      // Only complete openings count here, unlike in OpeningOf.
      if (rest[0] == '<' && rest.substr(0, candidate.start.size()) == candidate.start) {
        opening = &candidate;
        break;
      }
    }
    bool text = opening == &kText;
    // Text is searched from its second character, so each step moves on by at least one byte.
    // Markup is searched after its opening, so the "-->" inside "<!-->" does not close the
    // comment.
    std::size_t end = text ? rest.find('<', 1) : rest.find(opening->closer, opening->start.size());
    // A construct without a closer reaches to the end of the input. Text stops before the '<' that
    // follows, while markup includes its closer.
    end = end == std::string_view::npos ? rest.size() : end + (text ? 0 : opening->closer.size());
    if (end > libxml::kLongestLookup) return NounOf(opening->kind, rest);
    at += end;
  }
  return {};
}

// What libxml2 waits to read whole where it stopped, or read whole last.
std::string Lookahead(const FaultSite& site) {
  // When the input already read is itself past the limit, the long construct lies behind the stop.
  // Otherwise, or when no single construct there is long enough, what follows the stop is named.
  if (site.base != nullptr && site.cur != nullptr &&
      static_cast<std::size_t>(site.cur - site.base) > libxml::kLongestLookup) {
    std::string noun = LongestRead(std::string_view(site.base, static_cast<std::size_t>(site.cur - site.base)));
    if (!noun.empty()) return noun;
  }
  std::string_view rest = Rest(site);
  std::string noun = NounOf(KindOf(site, rest), rest);
  return noun.empty() ? "what libxml2 reads at once" : noun;
}

// A null string becomes an empty one, which Expand treats as absent.
std::string Text(const char* text) { return text == nullptr ? std::string() : Quoted(text); }

std::string InQuotes(std::string_view message) {
  std::size_t first = message.find('\'');
  std::size_t last = message.rfind('\'');
  // Rejects a message with no quote, a single quote, where both searches find the same place, and
  // an empty pair. Using the outermost quotes keeps a quote inside the name.
  if (first == std::string_view::npos || last <= first + 1) return {};
  return Quoted(message.substr(first + 1, last - first - 1));
}

// The '<' that begins the markup that the parser is in, or null.
const char* MarkupStart(const FaultSite& site) {
  if (site.base == nullptr || site.cur == nullptr) return nullptr;
  const char* p = site.cur;
  // Finds the nearest '<' before the stop; the character at the stop itself is not looked at. The
  // bound keeps a long input from being scanned to its start.
  while (p > site.base && static_cast<std::size_t>(site.cur - p) < kLongestDeclarationScan) {
    if (*--p == '<') return p;
  }
  return nullptr;
}

std::string Worded(const Wording& wording, const libxml::Fault& error, const FaultSite& site) {
  std::string qname = Text(error.str1);
  // With both strings the name reads as "a:b", with only the first as "a". Without the first it
  // stays empty, so a wording with {qname} does not fit.
  if (error.str2 != nullptr && !qname.empty()) qname += ":" + Text(error.str2);
  // These two values need a look at the input, and {lookahead} may walk all of what was read, so
  // they are worked out only for texts that use them.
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
      {"limit", std::to_string(libxml::kLongestConstruct)},
      {"namelimit", std::to_string(libxml::kLongestName)},
      {"lookup", std::to_string(libxml::kLongestLookup)},
      {"lookahead", lookahead ? Lookahead(site) : std::string()},
      {"encoding", site.encoding},
      {"quoted", InQuotes(error.message)},
  };
  return Expand(wording.text, values);
}

}  // namespace

std::string Quoted(std::string_view name) {
  // The limit counts bytes of UTF-8, not characters; a name of exactly 200 bytes is kept whole.
  if (name.size() <= kLongestQuotedName) return std::string(name);
  // name[cut] is the first byte to be dropped. While it continues a character, the cut moves back
  // to that character's first byte. A three-byte character at bytes 199 to 201 is left out whole,
  // and 199 bytes remain before the dots.
  std::size_t cut = kLongestQuotedName;
  while (cut > 0 && bytes::IsContinuation(static_cast<unsigned char>(name[cut]))) --cut;
  return std::string(name.substr(0, cut)) + "...";
}

// The result is empty for a limit without a wording, and also for an empty element name, because
// {name} then has no value.
std::string LimitReason(Limit limit, std::string_view element) {
  for (const LimitWording& wording : kLimitWordings) {
    if (wording.limit != limit) continue;
    const Value values[] = {{"name", Quoted(element)}, {"bound", std::to_string(wording.bound)}};
    return OneLine(Expand(wording.text, values));
  }
  return {};
}

// `unit` is a single byte when halfUnit is set and a whole code unit otherwise, hence two or four
// hexadecimal digits. A byte 0x41 left over at offset 10 reads "its last byte 0x41 at offset 10
// makes no code unit".
std::string Utf16Reason(bool halfUnit, unsigned unit, std::uint64_t offset) {
  char text[128];
  // %llu needs exactly this type, which std::uint64_t is not on every platform.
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
    // The cast is needed where char is signed: bytes of UTF-8 above 0x7F would be negative there
    // and be taken for control characters.
    bool space = static_cast<unsigned char>(c) < 0x20;
    // Control characters at the start, or after a space, are dropped, so a run of line breaks
    // becomes one space. Ordinary spaces are kept as they are. After the loop, trailing spaces and
    // colons go too: "a:" with a line break behind it becomes "a".
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == ':')) line.pop_back();
  return line;
}

std::string ReasonFor(const libxml::Fault& error, const FaultSite& site) {
  std::string_view message = error.message;
  for (const Wording& wording : kWordings) {
    // An empty `when` compares two empty strings and so fits any message.
    if (static_cast<int>(wording.code) != error.code || message.substr(0, wording.when.size()) != wording.when) continue;
    if (wording.third && error.str3 == nullptr) continue;
    std::string reason = Worded(wording, error, site);
    // An empty reason means that a value was absent, so the search goes on with the later entries.
    if (!reason.empty()) return OneLine(reason);
  }
  // Codes without a fitting wording still get a reason, in libxml2's own words.
  return OneLine(message);
}

// Tells whether the input runs out before the construct at the stop is complete.
bool EndsInside(const FaultSite& site) {
  std::string_view rest = Rest(site);
  const Opening* opening = OpeningOf(site, rest);
  // With nothing left, the document is unfinished unless its root element has already closed.
  if (opening == nullptr) return site.place != Place::AfterRoot;
  // For text, the closer is the next '<', so text up to the end of input counts as unfinished.
  // When only part of an opening is there, as in "<!-", the search starts past the end and finds
  // nothing, which gives the same answer.
  return rest.find(opening->closer, opening->start.size()) == std::string_view::npos;
}

std::string UnfinishedReason(const FaultSite& site, Content content) {
  bool nothing = KindOf(site, Rest(site)) == Kind::Nothing;
  // The wordings for an empty document come first, since kUnfinished has no entry for nothing left
  // before the root element.
  if (content == Content::None || (site.place == Place::BeforeRoot && nothing)) {
    return std::string(kHowEmpty[static_cast<int>(content)]);
  }
  std::string reason = Placed(kUnfinished, site);
  // The general sentence covers each kind and place that kUnfinished does not list.
  return reason.empty() ? "the document ends before its root element closes" : OneLine(reason);
}

// A fault that libxml2 finds where a DOCTYPE stands, or inside one before
// the root element, is a DOCTYPE all the same.
bool DoctypeAt(const FaultSite& site) {
  if (KindOf(site, Rest(site)) == Kind::Doctype) return true;
  // In a comment or an instruction, the nearest '<' may be mere content, as in a comment that
  // quotes "<!DOCTYPE", so looking back would mislead.
  if (site.place != Place::BeforeRoot || site.state == libxml::State::Comment || site.state == libxml::State::Instruction) {
    return false;
  }
  const char* start = MarkupStart(site);
  // The view runs on to the end of the input, not just to the stop, so a stop in the middle of the
  // keyword still sees all nine characters if they have arrived.
  return start != nullptr &&
         std::string_view(start, static_cast<std::size_t>(site.end - start)).substr(0, 9) == "<!DOCTYPE";
}

}  // namespace qo::dom
