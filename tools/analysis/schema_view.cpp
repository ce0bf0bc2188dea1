/*
 * Turns the records' names, texts, values and constraints into what people read in lines and table
 * cells, and into pieces of JSON. The text forms measure and cut in characters through
 * CharacterCount and FirstCharacters, and leave quoting and escaping to terminal_text.h. The JSON
 * forms join strings that are JSON already, with texts and reals written by record_json.h. The
 * property lookups feed FactsOf, whose result points into the definition it was given, and
 * NumberOf makes such a value comparable.
 */
#include "schema_view.h"

#include <qo_utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "record_json.h"
#include "terminal_text.h"

namespace ptpc {
namespace {

// Counted in characters, not units: a text of 60 is shown whole, one of 61 is cut.
constexpr int kLongText = 60;
// Longer cells (a devmode snapshot as a default) are cut, so that one value
// does not push a table off the screen.
constexpr std::size_t kLongCell = 40;
// Keywords of the Print Schema and of the drivers we know are at most about
// 40 characters with their prefix: only a name made to be long is cut.
constexpr std::size_t kLongName = 64;

// Indexed by the number of the OptionConstraint, so the order here must follow the enumeration's
// values.
constexpr const char* kConstraintKeywords[] = {"psk:None", "psk:PrintTicketSettings",
                                               "psk:AdminSettings", "psk:DeviceSettings"};

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The units of the text's first `characters` characters.
int UnitsOfCharacters(const CString& text, std::size_t characters) {
  // A surrogate without its partner counts as one character of one unit. For "a", a surrogate pair
  // and "b", two characters give 1 + 2 = 3 units; a count beyond the text's end gives its whole
  // length.
  int i = 0;
  for (std::size_t n = 0; n < characters && i < text.GetLength(); ++n) {
    bool pair = IsHighSurrogate(text[i]) && i + 1 < text.GetLength() && IsLowSurrogate(text[i + 1]);
    i += pair ? 2 : 1;
  }
  return i;
}

// An empty name needs the quotes to be visible at all, and a space would blur where the name ends
// in a line.
bool NeedsQuotes(const CString& name) {
  const WCHAR* units = name.GetString();
  return name.IsEmpty() || std::any_of(units, units + name.GetLength(),
                                       [](WCHAR unit) { return unit == u' ' || IsEscaped(unit); });
}


}  // namespace

std::string Utf8(const CString& text) { return QoUtf8FromCString(text); }

namespace {

// A name's first kLongName characters, or the whole name when it is not
// longer; `characters` is its length.
struct NameCut {
  CString kept;
  std::size_t characters;
  bool cut;
};

// CutName and ShownName both cut here, so a long name loses the same characters in either form.
NameCut CutOfName(const CString& name) {
  std::size_t characters = CharacterCount(name);
  if (characters <= kLongName) return {name, characters, false};
  return {FirstCharacters(name, kLongName), characters, true};
}

std::string LengthNote(std::size_t characters) {
  return "(" + std::to_string(characters) + " characters)";
}

}  // namespace

std::string CutName(const CString& name) {
  NameCut cut = CutOfName(name);
  std::string text = Utf8(cut.kept);
  return cut.cut ? text + "\u2026" + LengthNote(cut.characters) : text;
}

std::string ShownName(const CString& name) {
  NameCut cut = CutOfName(name);
  // Only the kept part decides on the quotes: a control character after the 64th is not shown, so
  // it does not call for them.
  if (!NeedsQuotes(cut.kept)) return cut.cut ? CutName(name) : Utf8(name);
  std::string quoted = Quoted(cut.kept);
  if (!cut.cut) return quoted;
  // Quoted ends with its closing quote, so one before the end puts the ellipsis inside the quotes.
  quoted.insert(quoted.size() - 1, "\u2026");
  return quoted + LengthNote(cut.characters);
}

std::string ShownText(const CString& text, const char* kind, bool count) {
  std::size_t characters = CharacterCount(text);
  bool cut = characters > static_cast<std::size_t>(kLongText);
  std::string quoted = Quoted(cut ? FirstCharacters(text, kLongText) : text);
  std::string note = kind == nullptr ? "" : kind;
  if (cut) quoted.insert(quoted.size() - 1, "\u2026");
  // The length joins the kind after a comma, or stands alone without one: "ab" with no kind and
  // `count` set gives "\"ab\" (2 characters)". With neither a kind nor a length the parentheses
  // are left out.
  if (cut || count) {
    note += (note.empty() ? "" : ", ") + std::to_string(characters) +
            (characters == 1 ? " character" : " characters");
  }
  return note.empty() ? quoted : quoted + " (" + note + ")";
}

std::string CutCell(const CString& text) {
  if (CharacterCount(text) <= kLongCell) return Utf8(text);
  return Utf8(FirstCharacters(text, kLongCell)) + "\u2026";
}

std::string ShownReal(double value) {
  // JsonNumber takes finite numbers, so these two cases must be gone before it is called.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return JsonNumber(value);
}

std::string ShownValue(const SchemaValue& value) {
  switch (value.type) {
    case SchemaValueType::Integer:
      return std::to_string(value.integer) + " (integer)";
    case SchemaValueType::Real:
      return ShownReal(value.real) + " (real)";
    case SchemaValueType::QName:
      return ShownName(value.text) + " (QName)";
    // String leaves the switch for the return below, which also gives a type outside the
    // enumeration a result.
    case SchemaValueType::String:
      break;
  }
  return ShownText(value.text, "string");
}

std::string PlainValue(const SchemaValue& value) {
  switch (value.type) {
    case SchemaValueType::Integer:
      return std::to_string(value.integer);
    case SchemaValueType::Real:
      return ShownReal(value.real);
    case SchemaValueType::QName:
    case SchemaValueType::String:
      break;
  }
  return Utf8(value.text);
}

std::string ConstraintKeyword(OptionConstraint constraint) {
  // A negative number wraps to a huge index here, so it fails the bound like one that is too
  // large: 4 gives "4" and -1 gives "-1".
  auto index = static_cast<std::size_t>(constraint);
  if (index < std::size(kConstraintKeywords)) return kConstraintKeywords[index];
  return std::to_string(static_cast<std::int32_t>(constraint));
}

JsonObject& JsonObject::Add(const char* key, const std::string& value) {
  // An empty text_ means that no member was added yet. The closing brace is left to Text(), so
  // members can still follow: adding a as 1 and b as 2 holds {"a":1,"b":2 until then. The key is
  // written unescaped and must need no escaping.
  text_ += text_.empty() ? "{\"" : ",\"";
  text_ += key;
  text_ += "\":";
  text_ += value;
  return *this;
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += items[i];
  }
  return text + "]";
}

std::string Quote(const std::string& text) { return JsonStringOfAnyBytes(text); }
std::string Quote(const CString& text) { return JsonString(Utf8(text)); }


std::string ScalarJson(const SchemaValue& value) {
  switch (value.type) {
    case SchemaValueType::Integer:
      return std::to_string(value.integer);
    case SchemaValueType::Real:
      return RealJson(value.real);
    case SchemaValueType::QName:
    case SchemaValueType::String:
      break;
  }
  return Quote(value.text);
}

const SchemaProperty* FindProperty(const std::vector<SchemaProperty>& properties,
                                   const WCHAR* name) {
  for (const auto& property : properties) {
    // The pointer goes into the caller's vector and holds until that vector changes or goes.
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::optional<CString> DisplayName(const std::vector<SchemaProperty>& properties) {
  const SchemaProperty* property = FindProperty(properties, WSTR("psk:DisplayName"));
  if (property == nullptr) return std::nullopt;
  SchemaValueType type = property->value.type;
  // The first psk:DisplayName decides: when it holds a number the result is none, even if a later
  // one holds text.
  if (type != SchemaValueType::String && type != SchemaValueType::QName) return std::nullopt;
  return property->value.text;
}

ParameterFacts FactsOf(const SchemaParameterDef& definition) {
  struct Fact {
    const WCHAR* name;
    const SchemaValue* ParameterFacts::*field;
  };
  // A further fact that is a plain property value needs a field in ParameterFacts and a row here;
  // the loop below does the rest.
  static constexpr Fact kFacts[] = {
      {WSTR("psf:DataType"), &ParameterFacts::dataType},
      {WSTR("psf:MinValue"), &ParameterFacts::minValue},
      {WSTR("psf:MaxValue"), &ParameterFacts::maxValue},
      {WSTR("psf:Multiple"), &ParameterFacts::multiple},
      {WSTR("psf:MinLength"), &ParameterFacts::minLength},
      {WSTR("psf:MaxLength"), &ParameterFacts::maxLength},
      {WSTR("psf:UnitType"), &ParameterFacts::unit},
      {WSTR("psf:DefaultValue"), &ParameterFacts::defaultValue},
  };
  ParameterFacts facts;
  for (const auto& fact : kFacts) {
    if (const SchemaProperty* property = FindProperty(definition.properties, fact.name)) {
      // The member access binds before the pointer to member, so this sets the field that the row
      // names. The address is within `definition`, which must outlive the facts.
      facts.*fact.field = &property->value;
    }
  }
  facts.displayName = DisplayName(definition.properties);
  return facts;
}

std::optional<double> NumberOf(const SchemaValue& value) {
  switch (value.type) {
    case SchemaValueType::Integer:
      return value.integer;
    case SchemaValueType::Real:
      return value.real;
    case SchemaValueType::QName:
      // A QName is a name even when its text would read as a number, so a limit given as one sets
      // no bound.
      return std::nullopt;
    case SchemaValueType::String:
      break;
  }
  // Trim changes the string it is called on, so it works on a copy.
  CString trimmed = value.text;
  std::string text = Utf8(trimmed.Trim());
  // Without this an empty text would pass the check below, since strtod would stop at its start,
  // which is also its end, and give 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  // The number must take up the whole text: " 12 " gives 12 after trimming, "12pt" stops at the p
  // and gives none.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return number;
}

CString FirstCharacters(const CString& text, std::size_t count) {
  return text.Left(UnitsOfCharacters(text, count));
}

std::size_t CharacterCount(const CString& text) {
  std::size_t characters = 0;
  for (int i = 0; i < text.GetLength(); ++characters) {
    // The same rule for pairs as in UnitsOfCharacters; if the two differed, a cut could fall
    // elsewhere than the count says.
    bool pair = IsHighSurrogate(text[i]) && i + 1 < text.GetLength() && IsLowSurrogate(text[i + 1]);
    i += pair ? 2 : 1;
  }
  return characters;
}

}  // namespace ptpc
