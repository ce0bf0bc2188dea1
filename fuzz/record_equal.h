// Deep equality of the records, field by field. A real compares by its bits,
// so that a NaN equals itself and a sign that flips is a difference. Each
// Diff names the first field that differs, or is null when none does.
#pragma once

#include <QoPTPCParser.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qo_fuzz {

// Finds where two parsed records part by walking both in step and returning a label for the place.
// The overloads with a label parameter compare a single value or a list, and those without one
// compare a whole structure by passing its fields' results to First. A comparison enters at the
// ticket or capabilities overload, goes down through the list template to the items, and the label
// found below comes back up unchanged. The labels passed here are string literals, so a result
// stays valid without an owner.
inline const char* Diff(const CString& a, const CString& b, const char* field) {
  return a == b ? nullptr : field;
}

inline const char* Diff(std::int32_t a, std::int32_t b, const char* field) {
  return a == b ? nullptr : field;
}

inline const char* Diff(const SchemaValue& a, const SchemaValue& b, const char* field) {
  // All four members count whatever the type says, so a leftover number in a text value is a
  // difference too. The bit_cast compiles only while real is as wide as a 64-bit integer.
  bool same = a.type == b.type && a.text == b.text && a.integer == b.integer &&
              std::bit_cast<std::uint64_t>(a.real) == std::bit_cast<std::uint64_t>(b.real);
  return same ? nullptr : field;
}

// The records' parts, declared ahead for the lists that hold them (the
// records live in the global namespace, so lookup at instantiation would not
// find them here).
inline const char* Diff(const SchemaProperty& a, const SchemaProperty& b);
inline const char* Diff(const SchemaScoredProperty& a, const SchemaScoredProperty& b);
inline const char* Diff(const SchemaOption& a, const SchemaOption& b);
inline const char* Diff(const SchemaFeature& a, const SchemaFeature& b);
inline const char* Diff(const SchemaParameterDef& a, const SchemaParameterDef& b);
inline const char* Diff(const SchemaParameterInit& a, const SchemaParameterInit& b);
inline const char* Diff(const MediaSizeEntry& a, const MediaSizeEntry& b);

template <class Item>
const char* Diff(const std::vector<Item>& a, const std::vector<Item>& b, const char* field) {
  // Unequal lengths are reported under the list's own label, and this check also keeps b[i] in
  // range below. Two features against three give "features".
  if (a.size() != b.size()) return field;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Items are paired by index, so the same items in another order differ. The answer is the
    // item's label, not the list's: if only the second feature's name differs, the result is
    // "feature name", without its index.
    if (const char* diff = Diff(a[i], b[i])) return diff;
  }
  return nullptr;
}

// The first of the fields' differences.
inline const char* First(std::initializer_list<const char*> diffs) {
  // The braced list is complete before this loop starts, so every field has already been compared,
  // even when the first one differs. The order of the list therefore decides only which label
  // wins, and saves no work.
  for (const char* diff : diffs) {
    if (diff != nullptr) return diff;
  }
  return nullptr;
}

inline const char* Diff(const SchemaProperty& a, const SchemaProperty& b) {
  // Nested properties come back to this overload through the list template, and the recursion ends
  // at empty lists. A changed value two levels down is reported as "property value"; "nested
  // properties" appears only when the lengths differ.
  return First({Diff(a.name, b.name, "property name"), Diff(a.value, b.value, "property value"),
                Diff(a.properties, b.properties, "nested properties")});
}

inline const char* Diff(const SchemaScoredProperty& a, const SchemaScoredProperty& b) {
  return First({Diff(a.name, b.name, "scored property name"),
                Diff(a.value, b.value, "scored property value")});
}

inline const char* Diff(const SchemaOption& a, const SchemaOption& b) {
  // The cast sends the constraint to the integer overload, so it is compared by its numeric value.
  return First({Diff(a.name, b.name, "option name"),
                Diff(static_cast<std::int32_t>(a.constraint), static_cast<std::int32_t>(b.constraint),
                     "option constraint"),
                Diff(a.scoredProperties, b.scoredProperties, "scored properties"),
                Diff(a.properties, b.properties, "option properties")});
}

inline const char* Diff(const SchemaFeature& a, const SchemaFeature& b) {
  // Properties stand before options, so a feature that differs in both is reported by its
  // property.
  return First({Diff(a.name, b.name, "feature name"),
                Diff(a.properties, b.properties, "feature properties"),
                Diff(a.options, b.options, "options")});
}

inline const char* Diff(const SchemaParameterDef& a, const SchemaParameterDef& b) {
  // A definition has the parts of a feature and a value besides, and its labels tell the two
  // apart. Differences inside its properties or options still carry the shared property and option
  // labels.
  return First({Diff(a.name, b.name, "parameter definition name"),
                Diff(a.value, b.value, "parameter definition value"),
                Diff(a.properties, b.properties, "parameter definition properties"),
                Diff(a.options, b.options, "parameter definition options")});
}

inline const char* Diff(const SchemaParameterInit& a, const SchemaParameterInit& b) {
  return First({Diff(a.name, b.name, "parameter name"), Diff(a.value, b.value, "parameter value")});
}

inline const char* Diff(const MediaSizeEntry& a, const MediaSizeEntry& b) {
  return First({Diff(a.name, b.name, "media size name"),
                Diff(a.displayName, b.displayName, "media size display name"),
                Diff(a.width, b.width, "media width"), Diff(a.height, b.height, "media height")});
}

inline const char* Diff(const PrintTicketData& a, const PrintTicketData& b) {
  // The lists come first, so a ticket that differs in both a feature's option and copies is
  // reported by the option. Only fields named here are compared: one added to the record needs its
  // own line, or its differences pass unnoticed.
  return First({
      Diff(a.parameterInits, b.parameterInits, "parameterInits"),
      Diff(a.features, b.features, "features"),
      Diff(a.properties, b.properties, "properties"),
      Diff(a.copies, b.copies, "copies"),
      Diff(a.devmodeSnapshot, b.devmodeSnapshot, "devmodeSnapshot"),
      Diff(a.collate, b.collate, "collate"),
      Diff(a.duplex, b.duplex, "duplex"),
      Diff(a.inputBin, b.inputBin, "inputBin"),
      Diff(a.orientation, b.orientation, "orientation"),
      Diff(a.pageScaling, b.pageScaling, "pageScaling"),
      Diff(a.trueTypeFontMode, b.trueTypeFontMode, "trueTypeFontMode"),
      Diff(a.deviceFontSubstitution, b.deviceFontSubstitution, "deviceFontSubstitution"),
      Diff(a.outputColor, b.outputColor, "outputColor"),
      Diff(a.deviceBitsPerPixel, b.deviceBitsPerPixel, "deviceBitsPerPixel"),
      Diff(a.driverBitsPerPixel, b.driverBitsPerPixel, "driverBitsPerPixel"),
      Diff(a.mediaSizeName, b.mediaSizeName, "mediaSizeName"),
      Diff(a.mediaWidth, b.mediaWidth, "mediaWidth"),
      Diff(a.mediaHeight, b.mediaHeight, "mediaHeight"),
      Diff(a.resolutionX, b.resolutionX, "resolutionX"),
      Diff(a.resolutionY, b.resolutionY, "resolutionY"),
  });
}

inline const char* Diff(const PrintCapabilitiesData& a, const PrintCapabilitiesData& b) {
  // This serves full and custom-printer-only readings alike, as lists that are empty on both sides
  // count as equal. A new field has to be listed here too before a difference in it can be seen.
  return First({
      Diff(a.parameterDefs, b.parameterDefs, "parameterDefs"),
      Diff(a.features, b.features, "features"),
      Diff(a.properties, b.properties, "properties"),
      Diff(a.mediaSizes, b.mediaSizes, "mediaSizes"),
      Diff(a.customPrinterVersionOk, b.customPrinterVersionOk, "customPrinterVersionOk"),
      Diff(a.customLibraryName, b.customLibraryName, "customLibraryName"),
  });
}

}  // namespace qo_fuzz
