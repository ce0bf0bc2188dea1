// Hostile documents that a parser must refuse, or read, quickly: entities,
// nesting, broken encodings, stray NULs, a stream that breaks off. Each row
// gives the record it must yield (defaults when the document must not load)
// and generous bounds on time and memory; the large ones are in slow/.
#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"

namespace {

using qo_robust::Expected;
using qo_robust::HostileCase;
using qo_robust::kDefaults;
using qo_robust::Repeat;
using qo_test::Ticket;

const std::string kFeature =
    "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>";

std::string EntityBomb() {
  std::string dtd = "<!DOCTYPE psf:PrintTicket [<!ENTITY e0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    dtd += "<!ENTITY e" + std::to_string(i) + " \"" +
           Repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  }
  dtd += "]>";
  return dtd + Ticket("<psf:Property name=\"bomb\"><psf:Value>&e9;</psf:Value></psf:Property>");
}

std::string ExternalEntity(const char* where) {
  return std::string("<!DOCTYPE psf:PrintTicket [<!ENTITY x SYSTEM \"") + where + "\">]>" +
         Ticket("<psf:Property name=\"leak\"><psf:Value>&x;</psf:Value></psf:Property>");
}
std::string FileEntity() { return ExternalEntity("file:///etc/passwd"); }
std::string NetworkEntity() { return ExternalEntity("http://127.0.0.1:9/entity"); }
std::string ExternalDtd() {
  return "<!DOCTYPE psf:PrintTicket SYSTEM \"http://127.0.0.1:9/ticket.dtd\">" + Ticket(kFeature);
}

std::string DeepNesting() {
  constexpr std::size_t kDepth = 100000;
  return Ticket(Repeat("<psf:Property name=\"n\">", kDepth) + Repeat("</psf:Property>", kDepth));
}

// Deep, but within what the parser accepts: the readers recurse this far.
std::string NestingWithinTheLimit() {
  constexpr std::size_t kDepth = 250;
  return Ticket(Repeat("<psf:Property name=\"n\">", kDepth) + Repeat("</psf:Property>", kDepth));
}

std::string InvalidUtf8() {
  // 0xC3 must start a two-byte sequence; "(" is no continuation byte.
  return Ticket(
      "<psf:Feature name=\"psk:\xC3"
      "(Bad\"/>" +
      kFeature);
}

std::string Utf16(std::u16string_view text, bool withBom) {
  std::string bytes = withBom ? "\xFF\xFE" : "";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string InvalidUtf16() {
  std::u16string text = Widen(Ticket("<psf:Feature name=\"X\"/>"));
  text.replace(text.find(u'X'), 1, u"\xD800Y");  // a high surrogate without its low half
  return Utf16(text, true);
}

std::string SurrogateReference() {
  return Ticket("<psf:Property name=\"p\"><psf:Value>&#xD800;</psf:Value></psf:Property>");
}
std::string SurrogatePairReferences() {
  return Ticket("<psf:Property name=\"p\"><psf:Value>&#xD83D;&#xDE00;</psf:Value></psf:Property>");
}

std::string NulInText() {
  std::string xml = Ticket("<psf:Property name=\"p\"><psf:Value>aXb</psf:Value></psf:Property>");
  xml[xml.find("aXb") + 1] = '\0';
  return xml;
}
std::string NulAfterRoot() { return Ticket(kFeature) + std::string(1, '\0'); }

std::string Utf8BomDeclaringUtf16() {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Ticket(kFeature);
}
std::string Utf16BomDeclaringUtf8() {
  return Utf16(Widen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Ticket(kFeature)), true);
}

std::string HalfWayRead() {
  // Larger than one read of the parser, so that the failure comes between reads.
  return Ticket(kFeature + Repeat("<psf:Property name=\"filler\"/>", 20000));
}

const HostileCase kCases[] = {
    {"entity_expansion_bomb", &EntityBomb, kDefaults},
    {"external_entity_file", &FileEntity, kDefaults},
    {"external_entity_network", &NetworkEntity, kDefaults},
    {"external_dtd", &ExternalDtd, kDefaults},
    {"nesting_100000_deep", &DeepNesting, kDefaults},
    {"nesting_250_deep", &NestingWithinTheLimit, Expected{0, 1, 0, WSTR("n")}},
    {"invalid_utf8", &InvalidUtf8, kDefaults},
    {"invalid_utf16", &InvalidUtf16, kDefaults},
    {"unpaired_surrogate_reference", &SurrogateReference, kDefaults},
    {"surrogate_pair_as_two_references", &SurrogatePairReferences, kDefaults},
    {"nul_in_text", &NulInText, kDefaults},
    {"nul_after_root", &NulAfterRoot, kDefaults},
    // A single-byte document cannot switch to UTF-16, as the platform parser
    // refuses it too; a UTF-16 one is read by its byte order mark.
    {"utf8_bom_declaring_utf16", &Utf8BomDeclaringUtf16, kDefaults},
    {"utf16_bom_declaring_utf8", &Utf16BomDeclaringUtf8,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}},
    {"read_fails_half_way", &HalfWayRead, kDefaults, true},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, GivesItsRecordWithinBounds) { qo_robust::RunHostile(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Documents, Hostile, ::testing::ValuesIn(kCases), qo_test::ByLabel());

}  // namespace
