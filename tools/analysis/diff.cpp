/*
 * Compares two print tickets, or two capabilities records, and collects the differences as
 * changes, each with a line of text and the place on either side. The fixed fields come first,
 * driven by tables; then one generic list comparison pairs items by name, marks those that moved,
 * tells what was added or removed, and descends into each matched pair through a callback. Nested
 * properties and options go through the same comparison, so it recurses as deep as the data.
 * Changes are appended to one vector, so the order of calls is the order of the output.
 */
#include "diff.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <type_traits>

#include "keyword_sources.h"
#include "record_json.h"
#include "schema_view.h"
#include "terminal_text.h"

namespace ptpc {
namespace {

// An item of one record: where it stands in the JSON form, and how a line
// names it ("feature psk:PageMediaSize: option psk:ISOA4").
struct Place {
  std::string path;
  std::string where;
};

Place Under(const Place& item, const char* field) { return {item.path + "/" + field, item.where}; }

std::string Prefix(const Place& parent) { return parent.where.empty() ? "" : parent.where + ": "; }

// Stricter than == on zeros and looser on NaN: 0.0 and -0.0 differ, while any two NaNs count as
// the same, so a record holding a NaN shows no change against its copy.
bool SameReal(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  return x == y && std::signbit(x) == std::signbit(y);
}

bool SameValue(const SchemaValue& x, const SchemaValue& y) {
  return x.type == y.type && x.text == y.text && x.integer == y.integer && SameReal(x.real, y.real);
}

// The nth item of a name in one list is matched with the nth of that name
// in the other; bToA and aToB hold the matches.
struct Matching {
  std::vector<std::optional<std::size_t>> aToB;
  std::vector<std::optional<std::size_t>> bToA;
  // False for an added item too, which is why Anchor also asks for a match.
  std::vector<bool> moved;  // by the index in b
  // Kept its place (not moved): the items between two of these are what
  // was added and removed there.
  bool Anchor(std::size_t j) const { return bToA[j] && !moved[j]; }
};

// Queues the indices of b under their names in ascending order and lets each item of a take the
// front one. For a = [X, X] and b = [X, Y, X], aToB becomes [0, 2] and bToA [0, none, 1]. An item
// of a whose queue is absent or used up stays unmatched.
template <class Item>
Matching MatchByName(const std::vector<Item>& a, const std::vector<Item>& b) {
  Matching m{std::vector<std::optional<std::size_t>>(a.size()),
             std::vector<std::optional<std::size_t>>(b.size()), std::vector<bool>(b.size())};
  std::map<CString, std::deque<std::size_t>> unclaimed;
  for (std::size_t j = 0; j < b.size(); ++j) unclaimed[b[j].name].push_back(j);
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto found = unclaimed.find(a[i].name);
    if (found == unclaimed.end() || found->second.empty()) continue;
    m.aToB[i] = found->second.front();
    m.bToA[found->second.front()] = i;
    found->second.pop_front();
  }
  return m;
}

// The matched items that keep their order in both lists are the longest
// such run (patience sorting); the others moved.
void MarkMoves(Matching& m) {
  // With a = [A, B, C] and b = [C, A, B], bToA is [2, 0, 1]. The longest rising run in it is 0, 1,
  // so A and B stay and only C is marked as moved.
  std::vector<std::size_t> matched;  // indices in b, in b's order
  for (std::size_t j = 0; j < m.bToA.size(); ++j) {
    if (m.bToA[j]) matched.push_back(j);
  }
  // tails[n] ends the run of n + 1 items whose last index in a is the smallest found so far. Those
  // indices rise along tails, which is what makes the binary search valid.
  std::vector<std::size_t> tails;  // into matched: the last of the best run of each length
  // Links each item to the one ahead of it in its run; matched.size() is no valid position and
  // ends the chain.
  std::vector<std::size_t> before(matched.size(), matched.size());
  for (std::size_t k = 0; k < matched.size(); ++k) {
    std::size_t i = *m.bToA[matched[k]];
    auto at = std::lower_bound(
        tails.begin(), tails.end(), i,
        [&](std::size_t t, std::size_t value) { return *m.bToA[matched[t]] < value; });
    // The entry left of the insertion point ends the longest run this item can extend. It has to
    // be noted now, since a later item may replace that entry.
    if (at != tails.begin()) before[k] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(k);
    } else {
      *at = k;
    }
  }
  // Everything counts as moved until the walk back from the end of the longest run clears its
  // members. With nothing matched, tails is empty and the walk stops before its first step.
  for (std::size_t j : matched) m.moved[j] = true;
  for (std::size_t k = tails.empty() ? matched.size() : tails.back(); k < matched.size();
       k = before[k]) {
    m.moved[matched[k]] = false;
  }
}

// Between two items that kept their places, one removed and one added are
// taken for the same item renamed.
void PairRenames(Matching& m) {
  // a0 and b0 open the gap after the last anchor. For a = [A, X, C] and b = [A, Y, C] the anchors
  // are A and C, the gap holds X alone on one side and Y alone on the other, and the two are
  // paired. Had Y and Z both been added, nothing would be paired, since either could be the new
  // name of X.
  std::size_t a0 = 0, b0 = 0;
  // Goes one step past the end of b, so that the gap after the last anchor is looked at too.
  for (std::size_t j = 0; j <= m.bToA.size(); ++j) {
    bool end = j == m.bToA.size();
    if (!end && !m.Anchor(j)) continue;
    std::size_t a1 = end ? m.aToB.size() : *m.bToA[j];
    // Items that moved into or out of the gap have a match, so they count as neither removed nor
    // added.
    std::vector<std::size_t> removed, added;
    for (std::size_t i = a0; i < a1; ++i) {
      if (!m.aToB[i]) removed.push_back(i);
    }
    for (std::size_t k = b0; k < j; ++k) {
      if (!m.bToA[k]) added.push_back(k);
    }
    if (removed.size() == 1 && added.size() == 1) {
      // moved stays false for the pair, so the renamed item is an anchor for the steps that
      // follow. Its index in b lies before j, so this loop does not meet it again.
      m.aToB[removed[0]] = added[0];
      m.bToA[added[0]] = removed[0];
    }
    a0 = a1 + 1;
    b0 = j + 1;
  }
}

// For each index in b, the index in a of the next item at or after it that
// kept its place (a's size when none does): what was removed before that
// is told before what was added there.
std::vector<std::size_t> NextAnchors(const Matching& m) {
  std::vector<std::size_t> next(m.bToA.size());
  std::size_t at = m.aToB.size();
  // Runs backwards so that each entry can take over the one after it. For a = [A, X, B] and b =
  // [A, Y, Z, B] the result is [0, 2, 2, 2], which makes List tell of the removal of X before the
  // additions of Y and Z.
  for (std::size_t j = m.bToA.size(); j-- > 0;) {
    if (m.Anchor(j)) at = *m.bToA[j];
    next[j] = at;
  }
  return next;
}

// How often each item's name came up so far, itself included: the second
// "psk:JobInputBin" of a list reads "feature psk:JobInputBin [2]".
template <class Item>
std::vector<int> Occurrences(const std::vector<Item>& items) {
  std::map<CString, int> seen;
  std::vector<int> occurrences;
  occurrences.reserve(items.size());
  for (const auto& item : items) occurrences.push_back(++seen[item.name]);
  return occurrences;
}

// The parent and the items are held by reference, so a ListSide must not outlive the call of List
// that made it.
template <class Item>
struct ListSide {
  const Place& parent;
  const std::vector<Item>& items;
  std::vector<int> occurrences;

  // The path takes the index in the whole list, from 0, and the name takes the count among equal
  // names, from 1: a second psk:JobInputBin at index 4 is "/features/4" and "feature
  // psk:JobInputBin [2]".
  Place At(const char* field, const char* label, std::size_t index) const {
    std::string where = Prefix(parent) + label + " " + ShownName(items[index].name);
    if (occurrences[index] > 1) where += " [" + std::to_string(occurrences[index]) + "]";
    return {parent.path + "/" + field + "/" + std::to_string(index), where};
  }
};

// What a line tells of an item added or removed, beside its name.
std::string Summary(const SchemaFeature& feature) {
  // A single option is named, several are counted. An empty summary makes Added and Removed leave
  // out the parentheses.
  if (feature.options.size() == 1) return "option " + ShownName(feature.options.front().name);
  return feature.options.empty() ? "" : std::to_string(feature.options.size()) + " options";
}
std::string Summary(const SchemaOption&) { return ""; }
std::string Summary(const SchemaParameterDef&) { return ""; }
std::string Summary(const SchemaScoredProperty& scored) { return ShownValue(scored.value); }
std::string Summary(const SchemaParameterInit& parameter) { return ShownValue(parameter.value); }
std::string Summary(const SchemaProperty& property) {
  std::string summary = ShownValue(property.value);
  if (property.properties.empty()) return summary;
  return summary + ", " + std::to_string(property.properties.size()) + " properties";
}

// The fixed fields of a record: a number (a code when an option keyword
// stands behind it) or a text.
template <class Record>
struct FixedField {
  const char* name;
  // Each row sets one of number and text and leaves the other null. Fixed tests text and otherwise
  // goes through number unchecked, so a row must never leave both null.
  std::int32_t Record::*number;
  CString Record::*text;
  bool code;
};

constexpr FixedField<PrintTicketData> kTicketFields[] = {
    {"copies", &PrintTicketData::copies, nullptr, false},
    {"devmodeSnapshot", nullptr, &PrintTicketData::devmodeSnapshot, false},
    {"collate", &PrintTicketData::collate, nullptr, true},
    {"duplex", &PrintTicketData::duplex, nullptr, true},
    {"inputBin", &PrintTicketData::inputBin, nullptr, true},
    {"orientation", &PrintTicketData::orientation, nullptr, true},
    {"pageScaling", &PrintTicketData::pageScaling, nullptr, false},
    {"trueTypeFontMode", &PrintTicketData::trueTypeFontMode, nullptr, true},
    {"deviceFontSubstitution", &PrintTicketData::deviceFontSubstitution, nullptr, true},
    {"outputColor", &PrintTicketData::outputColor, nullptr, true},
    {"deviceBitsPerPixel", &PrintTicketData::deviceBitsPerPixel, nullptr, false},
    {"driverBitsPerPixel", &PrintTicketData::driverBitsPerPixel, nullptr, false},
    {"mediaSizeName", nullptr, &PrintTicketData::mediaSizeName, false},
    {"mediaWidth", &PrintTicketData::mediaWidth, nullptr, false},
    {"mediaHeight", &PrintTicketData::mediaHeight, nullptr, false},
    {"resolutionX", &PrintTicketData::resolutionX, nullptr, false},
    {"resolutionY", &PrintTicketData::resolutionY, nullptr, false},
};

constexpr FixedField<PrintCapabilitiesData> kCapabilitiesFields[] = {
    {"customPrinterVersionOk", &PrintCapabilitiesData::customPrinterVersionOk, nullptr, false},
    {"customLibraryName", nullptr, &PrintCapabilitiesData::customLibraryName, false},
};

using Sources = std::map<std::string, CString>;

// A code's number with the keyword that set it, when a feature did.
ChangeSide CodeSide(const char* name, std::int32_t number, const Sources& sources, bool code) {
  ChangeSide side{std::string("/") + name, std::to_string(number), std::nullopt};
  auto source = sources.find(name);
  if (code && source != sources.end()) side.keyword = CutName(source->second);
  return side;
}

std::string Shown(const ChangeSide& side) {
  return side.keyword ? side.value + " (" + Escaped(*side.keyword) + ")" : side.value;
}

class Differ {
 public:
  // Moves the list out, so this is the last call on a Differ.
  std::vector<Change> TakeChanges() { return std::move(changes_); }

  template <class Record>
  void Fixed(const Record& a, const Record& b, const FixedField<Record>& field,
             const Sources& sourcesA, const Sources& sourcesB) {
    if (field.text != nullptr) return FixedText(field.name, a.*field.text, b.*field.text);
    // Equal numbers end it here, before the keywords are looked up: different keywords behind the
    // same code make no change in this field.
    if (a.*field.number == b.*field.number) return;
    ChangeSide x = CodeSide(field.name, a.*field.number, sourcesA, field.code);
    ChangeSide y = CodeSide(field.name, b.*field.number, sourcesB, field.code);
    std::string text = std::string(field.name) + ": " + Shown(x) + " -> " + Shown(y);
    Changed(std::move(text), std::move(x), std::move(y));
  }

  void Feature(const Place& a, const Place& b, const SchemaFeature& x, const SchemaFeature& y) {
    Properties(a, b, x.properties, y.properties);
    Options(a, b, x.options, y.options);
  }

  void ParameterDef(const Place& a, const Place& b, const SchemaParameterDef& x,
                    const SchemaParameterDef& y) {
    Value(a, b, x.value, y.value);
    Properties(a, b, x.properties, y.properties);
    Options(a, b, x.options, y.options);
  }

  void ParameterInit(const Place& a, const Place& b, const SchemaParameterInit& x,
                     const SchemaParameterInit& y) {
    Value(a, b, x.value, y.value);
  }

  void Property(const Place& a, const Place& b, const SchemaProperty& x, const SchemaProperty& y) {
    Value(a, b, x.value, y.value);
    Properties(a, b, x.properties, y.properties);
  }

  void Properties(const Place& a, const Place& b, const std::vector<SchemaProperty>& x,
                  const std::vector<SchemaProperty>& y) {
    List(a, b, "properties", "property", x, y, false,
         [this](const Place& p, const Place& q, const SchemaProperty& u, const SchemaProperty& v) {
           Property(p, q, u, v);
         });
  }

  // Each item of the lists in b's order, with what was removed told where
  // it stood; `renames` pairs one removed and one added item between the
  // same neighbours.
  template <class Item, class Contents>
  void List(const Place& a, const Place& b, const char* field, const char* label,
            const std::vector<Item>& x, const std::vector<Item>& y, bool renames,
            Contents contents) {
    // The order of these steps matters: PairRenames needs the moves marked to know the anchors,
    // and NextAnchors must already see the renamed pairs, which are anchors too.
    Matching m = MatchByName(x, y);
    MarkMoves(m);
    if (renames) PairRenames(m);
    ListSide<Item> sideA{a, x, Occurrences(x)}, sideB{b, y, Occurrences(y)};
    std::vector<std::size_t> next = NextAnchors(m);
    // The first item of a not yet passed. The items below it were either matched or told as
    // removed.
    std::size_t i = 0;
    auto removeUpTo = [&](std::size_t end) {
      for (; i < end; ++i) {
        if (!m.aToB[i]) Removed(sideA.At(field, label, i), Summary(x[i]), ToJson(x[i]));
      }
    };
    for (std::size_t j = 0; j < y.size(); ++j) {
      removeUpTo(next[j]);
      if (!m.bToA[j]) {
        // The JSON of the whole item goes into the change, so contents is not run for it and
        // nothing nested gets a line of its own. The same holds for removed items.
        Added(sideB.At(field, label, j), Summary(y[j]), ToJson(y[j]));
        continue;
      }
      Matched(sideA, sideB, field, label, *m.bToA[j], j, m.moved[j], contents);
      // Only an anchor advances i. A moved item may have stood far down in a, and jumping behind
      // it would skip removed items before it without telling of them.
      if (!m.moved[j]) i = std::max(i, *m.bToA[j] + 1);
    }
    // Covers what is left when b is empty or ends with an anchor, as no later item of b then gave
    // occasion to tell it.
    removeUpTo(x.size());
  }

 private:
  template <class Item, class Contents>
  void Matched(const ListSide<Item>& a, const ListSide<Item>& b, const char* field,
               const char* label, std::size_t i, std::size_t j, bool moved, Contents& contents) {
    Place p = a.At(field, label, i), q = b.At(field, label, j);
    if (moved) Moved(p, q, i, j);
    const CString& before = a.items[i].name;
    const CString& after = b.items[j].name;
    // MatchByName pairs only equal names, so a difference here comes from PairRenames.
    if (before != after) {
      Changed(Prefix(b.parent) + label + " " + ShownName(before) + " -> " + ShownName(after),
              {p.path + "/name", Quote(before), std::nullopt},
              {q.path + "/name", Quote(after), std::nullopt});
    }
    contents(p, q, a.items[i], b.items[j]);
  }

  void Options(const Place& a, const Place& b, const std::vector<SchemaOption>& x,
               const std::vector<SchemaOption>& y) {
    List(a, b, "options", "option", x, y, true,
         [this](const Place& p, const Place& q, const SchemaOption& u, const SchemaOption& v) {
           Option(p, q, u, v);
         });
  }

  void Option(const Place& a, const Place& b, const SchemaOption& x, const SchemaOption& y) {
    if (x.constraint != y.constraint) {
      auto side = [](const Place& place, OptionConstraint constraint) {
        return ChangeSide{place.path + "/constraint",
                          std::to_string(static_cast<std::int32_t>(constraint)),
                          ConstraintKeyword(constraint)};
      };
      Changed(b.where + ": constraint " + ConstraintKeyword(x.constraint) + " -> " +
                  ConstraintKeyword(y.constraint),
              side(a, x.constraint), side(b, y.constraint));
    }
    List(a, b, "scoredProperties", "scored", x.scoredProperties, y.scoredProperties, false,
         [this](const Place& p, const Place& q, const SchemaScoredProperty& u,
                const SchemaScoredProperty& v) { Value(p, q, u.value, v.value); });
    Properties(a, b, x.properties, y.properties);
  }

  void Value(const Place& a, const Place& b, const SchemaValue& x, const SchemaValue& y) {
    if (SameValue(x, y)) return;
    // The line names the item as it stands in b, so below a renamed option it shows the new name,
    // while each path keeps to its own side.
    Changed(b.where + ": " + ShownValue(x) + " -> " + ShownValue(y),
            {Under(a, "value").path, ToJson(x), std::nullopt},
            {Under(b, "value").path, ToJson(y), std::nullopt});
  }

  void FixedText(const char* name, const CString& x, const CString& y) {
    if (x == y) return;
    std::string path = std::string("/") + name;
    Changed(std::string(name) + ": " + ShownText(x) + " -> " + ShownText(y),
            {path, Quote(x), std::nullopt}, {path, Quote(y), std::nullopt});
  }

  void Changed(std::string text, ChangeSide a, ChangeSide b) {
    changes_.push_back({ChangeKind::Changed, std::move(text), std::move(a), std::move(b)});
  }
  void Added(const Place& b, const std::string& summary, std::string value) {
    std::string text = b.where + ": added" + (summary.empty() ? "" : " (" + summary + ")");
    changes_.push_back({ChangeKind::Added, std::move(text), std::nullopt,
                        ChangeSide{b.path, std::move(value), std::nullopt}});
  }
  void Removed(const Place& a, const std::string& summary, std::string value) {
    std::string text = a.where + ": removed" + (summary.empty() ? "" : " (" + summary + ")");
    changes_.push_back({ChangeKind::Removed, std::move(text),
                        ChangeSide{a.path, std::move(value), std::nullopt}, std::nullopt});
  }
  // The text counts positions from 1 and the paths count from 0: "moved (position 3 -> 1)" goes
  // with "/features/2" and "/features/0". The empty value makes SideJson leave out "value".
  void Moved(const Place& a, const Place& b, std::size_t i, std::size_t j) {
    std::string text = b.where + ": moved (position " + std::to_string(i + 1) + " -> " +
                       std::to_string(j + 1) + ")";
    changes_.push_back({ChangeKind::Moved, std::move(text), ChangeSide{a.path, "", std::nullopt},
                        ChangeSide{b.path, "", std::nullopt}});
  }

  std::vector<Change> changes_;
};

// The lists that both records have, each in document order.
template <class Record>
void DiffFeaturesAndProperties(Differ& differ, const Record& a, const Record& b) {
  Place root;
  differ.List(root, root, "features", "feature", a.features, b.features, false,
              [&differ](const Place& p, const Place& q, const SchemaFeature& u,
                        const SchemaFeature& v) { differ.Feature(p, q, u, v); });
  differ.Properties(root, root, a.properties, b.properties);
}

const char* KindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Changed:
      return "changed";
    case ChangeKind::Added:
      return "added";
    case ChangeKind::Removed:
      return "removed";
    case ChangeKind::Moved:
      break;
  }
  return "moved";
}

std::string SideJson(const ChangeSide& side) {
  JsonObject json;
  json.Add("path", Quote(side.path));
  // The value is JSON text already and goes in as it is, whereas the path and the keyword are
  // plain text and need quoting.
  if (!side.value.empty()) json.Add("value", side.value);
  if (side.keyword) json.Add("keyword", Quote(*side.keyword));
  return json.Text();
}

}  // namespace

std::string ChangeJson(const Change& change, const std::string& files) {
  JsonObject json;
  json.Add("files", files);
  json.Add("change", Quote(std::string(KindName(change.kind))));
  if (change.a) json.Add("a", SideJson(*change.a));
  if (change.b) json.Add("b", SideJson(*change.b));
  json.Add("message", Quote(change.text));
  return json.Text();
}

std::vector<Change> DiffRecords(const PrintTicketData& a, const PrintTicketData& b) {
  Differ differ;
  Sources sourcesA = KeywordSources(a), sourcesB = KeywordSources(b);
  for (const auto& field : kTicketFields) differ.Fixed(a, b, field, sourcesA, sourcesB);
  Place root;
  differ.List(root, root, "parameterInits", "parameter", a.parameterInits, b.parameterInits, false,
              [&differ](const Place& p, const Place& q, const SchemaParameterInit& u,
                        const SchemaParameterInit& v) { differ.ParameterInit(p, q, u, v); });
  DiffFeaturesAndProperties(differ, a, b);
  return differ.TakeChanges();
}

std::vector<Change> DiffRecords(const PrintCapabilitiesData& a, const PrintCapabilitiesData& b) {
  Differ differ;
  // No row of this table is a code, so no keyword is taken from the sources and both can be empty.
  for (const auto& field : kCapabilitiesFields) differ.Fixed(a, b, field, {}, {});
  Place root;
  differ.List(root, root, "parameterDefs", "parameter", a.parameterDefs, b.parameterDefs, false,
              [&differ](const Place& p, const Place& q, const SchemaParameterDef& u,
                        const SchemaParameterDef& v) { differ.ParameterDef(p, q, u, v); });
  DiffFeaturesAndProperties(differ, a, b);
  return differ.TakeChanges();
}

}  // namespace ptpc
