/*
 * Compiles a small XPath subset into a vector of steps and walks the element tree with it.
 * CompilePath reads the query through a Scanner, one ParseStep for each part between slashes, and
 * resolves prefixes through NamespaceBindings while compiling, so bindings changed later do not
 * reach a path already compiled. SelectFirst then compares URIs and local names, each Step
 * remembering a name it matched. Parsing failures come back as false with a reason.
 */
#include "dom_xpath.h"

#include <qo_bytes.h>

namespace qo::dom {
namespace {

constexpr char16_t kXmlUri[] = u"http://www.w3.org/XML/1998/namespace";

struct Range {
  char16_t first;
  char16_t last;
};

// XML's name characters; surrogates are let through so that names beyond
// the BMP are accepted too.
constexpr Range kNameStart[] = {
    {u'A', u'Z'},         {u'_', u'_'},         {u'a', u'z'},         {0xC0, 0xD6},
    {0xD8, 0xF6},         {0xF8, 0x2FF},        {0x370, 0x37D},       {0x37F, 0x1FFF},
    {0x200C, 0x200D},     {0x2070, 0x218F},     {0x2C00, 0x2FEF},     {0x3001, 0xDFFF},
    {0xF900, 0xFDCF},     {0xFDF0, 0xFFFD},
};
// The colon is in neither table, so Scanner::Name stops at it and a qualified name is read in two
// parts.
constexpr Range kNameRest[] = {
    {u'-', u'.'}, {u'0', u'9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

bool InRanges(char16_t c, const Range* begin, const Range* end) {
  for (const Range* r = begin; r != end; ++r) {
    if (c >= r->first && c <= r->last) return true;
  }
  return false;
}

bool IsNameStart(char16_t c) { return InRanges(c, std::begin(kNameStart), std::end(kNameStart)); }
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || InRanges(c, std::begin(kNameRest), std::end(kNameRest));
}

// What a query may not contain, by the character that starts it.
struct Unsupported {
  char16_t start;
  const char16_t* reason;
};
// An entry is looked up by the character that parsing stopped at: 'a[1]' leaves '[' after the step
// a and so gets the predicate reason. The '/' entry serves a second slash, as in 'a//b'.
constexpr Unsupported kUnsupported[] = {
    {u'/', u"Only relative location paths are supported, without '//'."},
    {u'@', u"Only the child axis is supported."},
    {u'.', u"Only the child axis is supported."},
    {u'[', u"Predicates are not supported."},
    {u'(', u"Functions and node type tests are not supported."},
    {u'|', u"Unions are not supported."},
    {u'$', u"Variables are not supported."},
};

const char16_t* ReasonFor(char16_t c) {
  for (const Unsupported& u : kUnsupported) {
    if (u.start == c) return u.reason;
  }
  return u"The query is not a location path of name tests.";
}

class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Past the end this gives a null character, which no caller asks Take for, so Take cannot move
  // pos_ beyond the text.
  char16_t Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : u'\0';
  }
  void SkipSpace() {
    while (!AtEnd() && IsXmlBlank(text_[pos_])) ++pos_;
  }
  bool Take(char16_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  bool TakeText(std::u16string_view expected) {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }
  // An NCName, or an empty view when none starts here.
  std::u16string_view Name() {
    std::size_t start = pos_;
    if (AtEnd() || !IsNameStart(text_[pos_])) return {};
    while (!AtEnd() && IsNameChar(text_[pos_]) ) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  std::u16string_view Until(char16_t quote) {
    std::size_t start = pos_;
    while (!AtEnd() && text_[pos_] != quote) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  // A view, not a copy: the names cut from it live no longer than the caller's text, so steps and
  // bindings copy them.
  std::u16string_view text_;
  std::size_t pos_ = 0;
};

bool Fail(std::u16string& reason, std::u16string_view why) {
  reason.assign(why);
  return false;
}

// The name test after an optional axis: *, prefix:*, prefix:local or local.
bool ParseNameTest(Scanner& in, std::u16string_view name, const NamespaceBindings& bindings,
                   Step& step, std::u16string& reason) {
  // ParseStep passes a name it has already read when no '::' followed; after 'child::' it passes
  // none and the test is read here.
  if (name.empty()) {
    if (in.Take(u'*')) {
      step.test = Step::Test::kAnyElement;
      return true;
    }
    name = in.Name();
    if (name.empty()) return Fail(reason, ReasonFor(in.Peek()));
  }
  // No blanks are skipped before the colon: 'p :x' becomes a test for p, and CompilePath then
  // refuses the leftover ':'.
  if (!in.Take(u':')) {
    step.test = Step::Test::kName;
    step.local.assign(name);
    return true;
  }
  const std::u16string* uri = bindings.Find(name);
  if (uri == nullptr) {
    return Fail(reason, u"Reference to undeclared namespace prefix: '" + std::u16string(name) + u"'.");
  }
  step.uri = *uri;
  step.inNamespace = true;
  if (in.Take(u'*')) {
    step.test = Step::Test::kAnyInNamespace;
    return true;
  }
  std::u16string_view local = in.Name();
  if (local.empty()) return Fail(reason, u"A prefix must be followed by a local name or '*'.");
  step.test = Step::Test::kName;
  step.local.assign(local);
  return true;
}

bool ParseStep(Scanner& in, const NamespaceBindings& bindings, Step& step, std::u16string& reason) {
  in.SkipSpace();
  std::u16string_view name = in.Name();
  if (!name.empty()) {
    // White space may separate an axis name from its "::", but not the
    // prefix and local name of a qualified name.
    Scanner afterName = in;
    // The look ahead runs on a copy, so without '::' the real scanner still stands right after the
    // name, where a colon would mark a prefix.
    afterName.SkipSpace();
    if (afterName.TakeText(u"::")) {
      if (name != u"child") return Fail(reason, u"Only the child axis is supported.");
      in = afterName;
      in.SkipSpace();
      name = {};
    }
  }
  return ParseNameTest(in, name, bindings, step, reason);
}

bool MatchesText(const Step& step, const Name& name) {
  switch (step.test) {
    case Step::Test::kAnyElement:
      return true;
    case Step::Test::kAnyInNamespace:
      return name.HasUri() && SameText(name.Uri(), step.uri);
    case Step::Test::kName:
      if (!SameText(name.Local(), step.local)) return false;
      // An unprefixed test refuses names that have a URI, even from a default namespace: 'a' does
      // not match an element a under xmlns='u'.
      return step.inNamespace ? name.HasUri() && SameText(name.Uri(), step.uri) : !name.HasUri();
  }
  return false;
}

// A name of another tree than the current one is never the remembered one,
// as both trees are alive.
bool Matches(const Step& step, const Name& name, bool current) {
  if (&name == step.matched) return true;
  if (!MatchesText(step, name)) return false;
  // Names of other trees are not remembered: the pointer could outlive its tree, and a later name
  // at the same address would match wrongly.
  if (current) step.matched = &name;
  return true;
}

// Depth first over the matching children is document order, since every
// step goes exactly one level down.
Node* Select(const Node& context, const Path& path, std::size_t at, bool current) {
  const Step& step = path[at];
  const std::uint32_t count = context.ChildCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Node* child = context.Child(i);
    // The type is tested first because text nodes have no name to dereference.
    if (child->type != NODE_ELEMENT || !Matches(step, *child->name, current)) continue;
    if (at + 1 == path.size()) return child;
    // A dead end goes on with the next sibling: for a/b, a first a without b is passed over and
    // the second a is searched. Recursion is as deep as the path, not the document.
    if (Node* found = Select(*child, path, at + 1, current)) return found;
  }
  return nullptr;
}

// One declaration: xmlns='uri' or xmlns:prefix='uri'.
bool ParseDeclaration(Scanner& in, std::u16string& prefix, std::u16string& uri, std::u16string& reason) {
  constexpr std::u16string_view kExpected = u"SelectionNamespaces expects declarations of the form xmlns:prefix='uri'.";
  if (!in.TakeText(u"xmlns")) return Fail(reason, kExpected);
  prefix.clear();
  if (in.Take(u':')) {
    prefix.assign(in.Name());
    if (prefix.empty()) return Fail(reason, kExpected);
  } else if (IsNameChar(in.Peek())) {
    return Fail(reason, kExpected);
  }
  in.SkipSpace();
  if (!in.Take(u'=')) return Fail(reason, kExpected);
  in.SkipSpace();
  char16_t quote = in.Peek();
  if (quote != u'\'' && quote != u'"') return Fail(reason, kExpected);
  in.Take(quote);
  uri.assign(in.Until(quote));
  if (!in.Take(quote)) return Fail(reason, u"SelectionNamespaces has a URI without its closing quote.");
  if (!prefix.empty() && uri.empty()) {
    return Fail(reason, u"SelectionNamespaces cannot bind a prefix to an empty URI.");
  }
  if (!in.AtEnd() && !IsXmlBlank(in.Peek())) {
    return Fail(reason, u"SelectionNamespaces declarations must be separated by white space.");
  }
  return true;
}

}  // namespace

bool NamespaceBindings::Parse(std::u16string_view text, std::u16string& reason) {
  // Collected apart so that an error in the third declaration does not leave the first two bound.
  // Blank text parses to nothing and so clears the bindings.
  std::vector<std::pair<std::u16string, std::u16string>> parsed;
  Scanner in(text);
  for (in.SkipSpace(); !in.AtEnd(); in.SkipSpace()) {
    std::u16string prefix;
    std::u16string uri;
    if (!ParseDeclaration(in, prefix, uri, reason)) return false;
    // The default namespace is accepted, but name tests never use it.
    if (!prefix.empty()) parsed.emplace_back(std::move(prefix), std::move(uri));
  }
  prefixes_ = std::move(parsed);
  return true;
}

const std::u16string* NamespaceBindings::Find(std::u16string_view prefix) const {
  // A later declaration of the same prefix wins.
  for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it) {
    if (it->first == prefix) return &it->second;
  }
  // Reached when no declaration binds xml, so one that does takes precedence. The string is static
  // because the caller gets a pointer to it.
  if (prefix == u"xml") {
    static const std::u16string xml(kXmlUri);
    return &xml;
  }
  return nullptr;
}

// On failure `path` may hold the steps read before the error, so it is usable only after true.
// Success leaves at least one step.
bool CompilePath(std::u16string_view query, const NamespaceBindings& bindings, Path& path,
                 std::u16string& reason) {
  path.clear();
  Scanner in(query);
  in.SkipSpace();
  if (in.AtEnd()) return Fail(reason, u"The query is empty.");
  if (in.Peek() == u'/') return Fail(reason, u"Only relative location paths are supported.");
  for (;;) {
    Step step;
    if (!ParseStep(in, bindings, step, reason)) return false;
    path.push_back(std::move(step));
    in.SkipSpace();
    if (in.AtEnd()) return true;
    if (!in.Take(u'/')) return Fail(reason, ReasonFor(in.Peek()));
    // Blanks are skipped first so that 'a/ /b' is refused like 'a//b', and 'a/ ' like 'a/'.
    in.SkipSpace();
    if (in.Peek() == u'/') return Fail(reason, ReasonFor(u'/'));
    if (in.AtEnd()) return Fail(reason, u"The query ends with '/'.");
  }
}

Node* SelectFirst(const Node& context, const Path& path, bool current) {
  // Select reads path[at] without a check, so an empty path must stop here.
  if (path.empty()) return nullptr;
  return Select(context, path, 0, current);
}

}  // namespace qo::dom
