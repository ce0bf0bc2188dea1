// What features, diff and validate share about the records: how a value,
// a name or a constraint reads for a person, the JSON form of one piece of
// a record, the facts a parameter definition states through its properties.
#pragma once

#include <QoPTPCParser.h>

#include <optional>
#include <string>
#include <vector>

namespace ptpc {

// JSON text is built as text: a JSON library's values allocate while they
// are destroyed, which a failed allocation turns into std::terminate.
class JsonObject {
 public:
  // `value` is JSON text already.
  JsonObject& Add(const char* key, const std::string& value);
  std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};
std::string JsonArray(const std::vector<std::string>& items);
// Text as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string Quote(const std::string& text);
std::string Quote(const CString& text);

std::string Utf8(const CString& text);

// A name as it reads in text: as written, but a name of more than 64
// characters cut after its 64th (never inside one) with "…" and its length
// in characters: "x:AVeryLong…(1000000 characters)". The one cut of names
// in every text view and in the messages of findings and differences.
std::string CutName(const CString& name);
// A keyword as it reads in a line: as CutName shows it, unless it is empty
// or holds a space or a character that terminal_text.h escapes, when it is
// quoted with those escapes (cut inside the quotes: "\"a b…\"(80 characters)").
std::string ShownName(const CString& name);
// A display name or a value as a table cell shows it: cut after its 40th
// character (never inside one) with "…", so that one long value (a devmode
// snapshot as a default) does not push the table off the screen.
std::string CutCell(const CString& text);
// Quoted, escaped, and cut after 60 characters (never inside one) with the
// length beside it, as the text view of the records shows long texts.
// `kind`, when given, goes in the same parentheses: "\"ab…\" (string, 61 characters)";
// `count` tells the length of a text that is not cut too.
std::string ShownText(const CString& text, const char* kind = nullptr, bool count = false);
// "2 (integer)", "0.5 (real)", "psk:ISOA4 (QName)", "\"abc\" (string)".
std::string ShownValue(const SchemaValue& value);
// The value alone, for a table cell: "2", "0.5", "psk:ISOA4", "abc".
std::string PlainValue(const SchemaValue& value);
// A real as JSON writes it, or NaN, Infinity, -Infinity.
std::string ShownReal(double value);

// "psk:None", "psk:PrintTicketSettings", ... ; the number for any other.
std::string ConstraintKeyword(OptionConstraint constraint);

// A value as a JSON scalar: a number for Integer and Real (a string when
// not finite), the text for String and QName.
std::string ScalarJson(const SchemaValue& value);

// The first property of that name, or null.
const SchemaProperty* FindProperty(const std::vector<SchemaProperty>& properties,
                                   const WCHAR* name);
// The text of a psk:DisplayName property among them, when one gives text.
std::optional<CString> DisplayName(const std::vector<SchemaProperty>& properties);

// What a psf:ParameterDef says of the values it allows; each a property's
// value, or null when the definition has no such property.
struct ParameterFacts {
  const SchemaValue* dataType = nullptr;
  const SchemaValue* minValue = nullptr;
  const SchemaValue* maxValue = nullptr;
  const SchemaValue* multiple = nullptr;
  const SchemaValue* minLength = nullptr;
  const SchemaValue* maxLength = nullptr;
  const SchemaValue* unit = nullptr;
  const SchemaValue* defaultValue = nullptr;
  std::optional<CString> displayName;
};
ParameterFacts FactsOf(const SchemaParameterDef& definition);

// The number a value stands for: Integer and Real as read, a String whose
// whole text is a number (a document that gives no xsi:type); else none.
std::optional<double> NumberOf(const SchemaValue& value);
// Characters of the text, a surrogate pair counting once.
std::size_t CharacterCount(const CString& text);
// The text's first `count` characters.
CString FirstCharacters(const CString& text, std::size_t count);

}  // namespace ptpc
