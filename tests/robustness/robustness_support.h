// Shared by the robustness tests: a canonical text of a record (so that two
// reads can be compared whole), the documents the sweeps run on, and running
// one entry point on bytes.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_files.h"
#include "qo_test_xml.h"

namespace qo_robust {

// ---- canonical text of a record ------------------------------------------

inline void Put(std::string& out, const CString& text) {
  // The quotes mark where each string begins and ends, so a name and the text after it cannot run
  // together: "a" then "bc" stays distinct from "ab" then "c".
  out += '"';
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Seven bytes are needed at most: backslash, u, four hex digits and the terminator. A
      // char16_t never takes more than four digits, and a surrogate pair comes out as two escapes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  out += '"';
}

// Writes text, integer and real whatever the type is, so a stale or unexpected value in a field
// that the type does not use still makes two dumps differ.
inline void Put(std::string& out, const SchemaValue& value) {
  out += " v" + std::to_string(static_cast<int>(value.type)) + ":";
  Put(out, value.text);
  // %a keeps every bit of the double, so that -0.0 and NaN payloads differ.
  char real[64];
  std::snprintf(real, sizeof real, ":%d:%a", value.integer, value.real);
  out += real;
}

// Declared ahead because the overloads for one property and for a list of them call each other.
inline void Put(std::string& out, const std::vector<SchemaProperty>& properties, int depth);

// One line per property, then its children one space deeper. The indentation alone tells a child
// from a sibling: with "inner" inside "outer" at depth 0, the second line starts with a space,
// while two siblings would both start at the margin.
inline void Put(std::string& out, const SchemaProperty& property, int depth) {
  out.append(static_cast<std::size_t>(depth), ' ');
  out += "P ";
  Put(out, property.name);
  Put(out, property.value);
  out += '\n';
  Put(out, property.properties, depth + 1);
}

inline void Put(std::string& out, const std::vector<SchemaProperty>& properties, int depth) {
  // Keeps the list's order, so reordered properties give a different dump. An empty list writes
  // nothing, which ends the recursion.
  for (const auto& property : properties) Put(out, property, depth);
}

// Each option gives an O line, then its scored properties as S lines and its plain properties as P
// lines, both one level deeper. The letters keep the two kinds apart even when name and value are
// equal.
inline void Put(std::string& out, const std::vector<SchemaOption>& options, int depth) {
  for (const auto& option : options) {
    out.append(static_cast<std::size_t>(depth), ' ');
    out += "O ";
    Put(out, option.name);
    out += " c" + std::to_string(static_cast<int>(option.constraint)) + '\n';
    for (const auto& scored : option.scoredProperties) {
      out.append(static_cast<std::size_t>(depth + 1), ' ');
      out += "S ";
      Put(out, scored.name);
      Put(out, scored.value);
      out += '\n';
    }
    Put(out, option.properties, depth + 1);
  }
}

// Features stand only at the top of a record, so there is no depth parameter; what they hold
// starts at depth 1.
inline void Put(std::string& out, const std::vector<SchemaFeature>& features) {
  for (const auto& feature : features) {
    out += "F ";
    Put(out, feature.name);
    out += '\n';
    Put(out, feature.properties, 1);
    Put(out, feature.options, 1);
  }
}

// Two tickets count as equal when these texts are equal, so a field added to the record must be
// added here too, or the comparisons will not notice it. The hostile tests also compare against
// the dump of a default record to show that a refused document changed nothing.
inline std::string Dump(const PrintTicketData& t) {
  std::string out;
  for (const auto& init : t.parameterInits) {
    out += "I ";
    Put(out, init.name);
    Put(out, init.value);
    out += '\n';
  }
  Put(out, t.features);
  Put(out, t.properties, 0);
  // The fields carry no labels and are told apart by position alone. All must have the same type,
  // or the braced list does not compile.
  for (std::int32_t field :
       {t.copies, t.collate, t.duplex, t.inputBin, t.orientation, t.pageScaling, t.trueTypeFontMode,
        t.deviceFontSubstitution, t.outputColor, t.deviceBitsPerPixel, t.driverBitsPerPixel,
        t.mediaWidth, t.mediaHeight, t.resolutionX, t.resolutionY}) {
    // The space separates neighbours: 1 and 23 give "1 23 ", where 12 and 3 give "12 3 ".
    out += std::to_string(field) + ' ';
  }
  Put(out, t.devmodeSnapshot);
  Put(out, t.mediaSizeName);
  return out;
}

// Same scheme as for a ticket, with parameter definitions and media sizes as further line kinds, D
// and M.
inline std::string Dump(const PrintCapabilitiesData& c) {
  std::string out;
  for (const auto& def : c.parameterDefs) {
    out += "D ";
    Put(out, def.name);
    Put(out, def.value);
    out += '\n';
    Put(out, def.properties, 1);
    Put(out, def.options, 1);
  }
  Put(out, c.features);
  Put(out, c.properties, 0);
  for (const auto& size : c.mediaSizes) {
    out += "M ";
    Put(out, size.name);
    Put(out, size.displayName);
    // A size of 210000 by 297000 ends its line with 210000x297000.
    out += ' ' + std::to_string(size.width) + 'x' + std::to_string(size.height) + '\n';
  }
  out += std::to_string(c.customPrinterVersionOk) + ' ';
  Put(out, c.customLibraryName);
  return out;
}

// ---- entry points on bytes -------------------------------------------------

enum class Entry { Ticket, Capabilities, CustomPrinterOnly };

inline const char* EntryName(Entry entry) {
  // Indexed by the enumerator's value, so the names must stay in the order of Entry, and a new
  // enumerator needs its name at the same position.
  constexpr const char* kNames[] = {"ticket", "capabilities", "custom_printer_only"};
  return kNames[static_cast<int>(entry)];
}

// Runs the entry point on `stream` and gives the record's canonical text.
// Exceptions pass through; the record is deleted before returning.
inline std::string ReadDump(Entry entry, IStream* stream) {
  // The temporary unique_ptr lives until the whole return expression is done, so Dump reads a live
  // record, and the record is freed even if Dump throws.
  if (entry == Entry::Ticket)
    return Dump(*std::unique_ptr<PrintTicketData>(getPrintTicket(stream)));
  // Both capabilities entries use the same function and differ only in this flag.
  bool customOnly = entry == Entry::CustomPrinterOnly;
  return Dump(*std::unique_ptr<PrintCapabilitiesData>(getPrintCapabilities(stream, customOnly)));
}

inline std::string ReadDump(Entry entry, const std::string& bytes) {
  // The smart pointer holds its reference across the read and releases it on return or when an
  // exception passes through.
  IStreamPtr stream = qo_test::StreamOf(bytes);
  return ReadDump(entry, stream);
}

// ---- one record within another ---------------------------------------

// Whether `some` is `whole` with some elements left out. A name whose value
// could not be read is empty, and stands for any name.
template <class Item>
bool IsSubsequence(const std::vector<Item>& some, const std::vector<Item>& whole) {
  // Only names are compared. Values and nested lists may differ and the items still match.
  auto matches = [](const Item& item, const Item& model) {
    return item.name.IsEmpty() || qo_test::Text(item.name) == qo_test::Text(model.name);
  };
  // Taking the earliest match for each item is enough, since it leaves the most elements for the
  // rest. With A, B, C as the whole, A, C matches at 0 and 2 and passes; C, A fails because
  // nothing is left after C.
  std::size_t at = 0;
  for (const auto& item : some) {
    while (at < whole.size() && !matches(item, whole[at])) ++at;
    // Reached when an item is extra, renamed or out of order.
    if (at == whole.size()) return false;
    // Moves past the matched element so that it cannot stand for two items: A, A is not within a
    // single A.
    ++at;
  }
  // An empty list passes against any whole, so losing every element is accepted here.
  return true;
}

// Covers the top-level lists only. The interpreted fields, such as copies or mediaWidth, are not
// compared, nor is anything nested inside a feature or property.
inline void ExpectSubRecord(const PrintTicketData& got, const PrintTicketData& full) {
  EXPECT_TRUE(IsSubsequence(got.parameterInits, full.parameterInits));
  EXPECT_TRUE(IsSubsequence(got.features, full.features));
  EXPECT_TRUE(IsSubsequence(got.properties, full.properties));
}

// The custom printer's version flag and library name are not compared.
inline void ExpectSubRecord(const PrintCapabilitiesData& got, const PrintCapabilitiesData& full) {
  EXPECT_TRUE(IsSubsequence(got.parameterDefs, full.parameterDefs));
  EXPECT_TRUE(IsSubsequence(got.features, full.features));
  EXPECT_TRUE(IsSubsequence(got.properties, full.properties));
  EXPECT_TRUE(IsSubsequence(got.mediaSizes, full.mediaSizes));
}

// ---- documents ---------------------------------------------------------------

// A ticket that reaches every reader and every interpretation step: a
// parameter initialiser of each value type, features with options, scored
// properties and nested properties, constrained options, a comment and a
// prefix other than psf on a value element.
inline std::string FullTicket() {
  // ReachEveryReaderAndStep counts what is here: two initialisers, five features and one top-level
  // property, as "inner" and "empty" sit inside "outer". Change both together. The fault sweep
  // rereads the document for each call it makes, so added elements lengthen every read and also
  // add reads.
  return qo_test::Ticket(
      "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">"
      "<psf:Value xsi:type=\"xsd:integer\">3</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"ns0000:PageDevmodeSnapshot\">"
      "<psf:Value xsi:type=\"xsd:string\">QUJD</psf:Value></psf:ParameterInit>"
      "<!-- between -->"
      "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\">"
      "<psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
      "<psf:Value xsi:type=\"xsd:integer\">210000</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
      "<psf:Value xsi:type=\"xsd:integer\">297000</psf:Value></psf:ScoredProperty>"
      "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">A4</psf:Value>"
      "</psf:Property></psf:Option></psf:Feature>"
      "<psf:Feature name=\"psk:PageResolution\"><psf:Option "
      "constrained=\"psk:PrintTicketSettings\">"
      "<psf:ScoredProperty name=\"psk:ResolutionX\"><psf:Value "
      "xsi:type=\"xsd:integer\">600</psf:Value>"
      "</psf:ScoredProperty><psf:ScoredProperty name=\"psk:ResolutionY\">"
      "<psf:Value xsi:type=\"xsd:integer\">1200</psf:Value></psf:ScoredProperty>"
      "</psf:Option></psf:Feature>"
      "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">"
      "<psf:Property name=\"psk:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">"
      "psk:PickOne</psf:Value></psf:Property>"
      "<psf:Option name=\"psk:TwoSidedLongEdge\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageOutputColor\"><psf:Option name=\"psk:Monochrome\">"
      "<psf:ScoredProperty name=\"psk:DeviceBitsPerPixel\">"
      "<psf:Value xsi:type=\"xsd:integer\">8</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"psk:DriverBitsPerPixel\">"
      "<psf:Value xsi:type=\"xsd:integer\">24</psf:Value></psf:ScoredProperty>"
      "</psf:Option></psf:Feature>"
      "<psf:Property name=\"outer\"><psf:Value xsi:type=\"xsd:decimal\">1.5</psf:Value>"
      "<psf:Property name=\"inner\"><p:Value" QO_PSF_AS("p") "><!--c-->note</p:Value></psf:Property>"
      "<psf:Property name=\"empty\"><psf:Value/></psf:Property></psf:Property>");
}

// Capabilities with parameter definitions, media sizes and the custom
// system printer block.
inline std::string FullCapabilities() {
  // Serves both capabilities entries of the sweep. The document test expects one definition, two
  // media sizes, an accepted version and the library name vendor.dll, so edits here must keep to
  // that or change the test.
  return qo_test::Capabilities(
      "<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\">"
      "<psf:Property name=\"psf:DataType\"><psf:Value xsi:type=\"xsd:QName\">xsd:integer"
      "</psf:Value></psf:Property><psf:Property name=\"psf:MinValue\">"
      "<psf:Value xsi:type=\"xsd:integer\">1</psf:Value></psf:Property></psf:ParameterDef>"
      "<psf:Feature name=\"psk:PageMediaSize\">"
      "<psf:Property name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">psk:PickOne"
      "</psf:Value></psf:Property>"
      "<psf:Option name=\"psk:ISOA4\" constrained=\"psk:DeviceSettings\">"
      "<psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
      "<psf:Value xsi:type=\"xsd:integer\">210000</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
      "<psf:Value xsi:type=\"xsd:integer\">297000</psf:Value></psf:ScoredProperty>"
      "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">A4</psf:Value>"
      "</psf:Property></psf:Option>"
      "<psf:Option name=\"psk:NorthAmericaLetter\">"
      "<psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
      "<psf:Value xsi:type=\"xsd:integer\">215900</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
      "<psf:Value xsi:type=\"xsd:integer\">279400</psf:Value></psf:ScoredProperty>"
      "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Letter"
      "</psf:Value></psf:Property></psf:Option></psf:Feature>"
      "<psf:Property name=\"csp:CustomSystemPrinter\" xmlns:csp=\"urn:qo-csp\">"
      "<psf:Property name=\"csp:Version\"><psf:Value xsi:type=\"xsd:string\">0.1</psf:Value>"
      "</psf:Property><psf:Property name=\"csp:LibraryName\">"
      "<psf:Value xsi:type=\"xsd:string\">vendor.dll</psf:Value></psf:Property></psf:Property>");
}

// The example documents of the project, which hold many more elements than
// the documents above.
inline std::string ExampleTicket() {
  // Has the same signature as FullTicket, so either can be the document of a SweepCase.
  return qo_test::ReadFile(qo_test::Example("print-ticket.xml"));
}

inline std::string ExampleCapabilities() {
  return qo_test::ReadFile(qo_test::Example("print-capabilities.xml"));
}

}  // namespace qo_robust
