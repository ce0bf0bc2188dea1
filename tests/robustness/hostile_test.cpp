// Hostile documents that a parser must refuse, or read, quickly: entities,
// nesting, broken encodings, stray NULs, a stream that breaks off, start
// tags that libxml2 would take quadratic time over, a host that changed
// libxml2's depth limit, a document read after another on the same thread.
// Each row gives the record it must yield (defaults
// when the document must not load) and bounds on the time of the read and
// the memory of the process that runs it: a refusal within 100 ms per MB;
// the large documents are in slow/.
#include <comdef.h>
#include <iconv.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"

namespace {

using qo_robust::Expected;
using qo_robust::HostileCase;
using qo_robust::kDefaults;
using qo_robust::Repeat;
using qo_robust::LongDeclaration;
using qo_robust::Through;
using qo_robust::Utf7Attributes;
using qo_robust::Utf7AttributesOnOneElement;
using qo_test::Ticket;

std::string Attributes(int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
  return attributes;
}
std::string Declarations(int count, int first = 0) {
  std::string declarations;
  for (int i = first; i < first + count; ++i)
    declarations += " xmlns:p" + std::to_string(i) + "=\"u\"";
  return declarations;
}

// 1.1, 2.3 and 4.7 MB in one start tag.
std::string AttributesOnOneElement(int count) {
  return Ticket("<psf:Feature" + Attributes(count) + " name=\"many\"/>");
}
std::string Attributes100000() { return AttributesOnOneElement(100000); }
std::string Attributes200000() { return AttributesOnOneElement(200000); }
std::string Attributes400000() { return AttributesOnOneElement(400000); }
std::string Utf7Declarations(int count) {
  std::string declarations;
  for (int i = 0; i < count; ++i) declarations += " xmlns:p" + std::to_string(i) + "+AD0-\"u\"";
  return declarations;
}
std::string Utf7Attributes80000() { return Utf7AttributesOnOneElement(80000); }
std::string Utf7Attributes160000() { return Utf7AttributesOnOneElement(160000); }
std::string Utf7Declarations80000() {
  return LongDeclaration("UTF-7") + Ticket("<psf:Feature" + Utf7Declarations(80000) + " name+AD0-\"many\"/>");
}
// Within the bounds, decoded: a thousand start tags at the limit, 3.2 MB.
std::string Utf7Attributes256Repeated() {
  return LongDeclaration("UTF-7") +
         Ticket(Repeat("<psf:Property" + Utf7Attributes(255) + " name+AD0-\"p\"/>", 1000));
}
// One more attribute than an element's count once held, which dropped the
// feature from a record that still had the next one.
std::string Utf7FeatureWith4095Attributes() {
  return LongDeclaration("UTF-7") +
         Ticket("<psf:Feature name+AD0-\"psk:PageOrientation\"" + Utf7Attributes(4095) +
                "><psf:Option name+AD0-\"psk:Landscape\"/></psf:Feature>"
                "<psf:Feature name+AD0-\"psk:JobDuplexAllDocumentsContiguously\"/>");
}

// EBCDIC after an ASCII declaration: no byte of the markup is ASCII.
std::string Ebcdic(const std::string& text) {
  iconv_t convert = iconv_open("IBM037", "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size(), '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  std::size_t done = iconv(convert, &in, &inLeft, &to, &outLeft);
  iconv_close(convert);
  return done == static_cast<std::size_t>(-1) ? std::string() : out;
}
std::string EbcdicAttributes80000() {
  return "<?xml version=\"1.0\"" + std::string(2000, ' ') + " encoding=\"IBM037\"" +
         Ebcdic("?>" + Ticket("<psf:Feature" + Attributes(80000) + " name=\"many\"/>"));
}

// A thousand start tags at the limit, 2.2 MB.
std::string Attributes256Repeated() {
  return Ticket(Repeat("<psf:Property" + Attributes(255) + " name=\"p\"/>", 1000));
}

// 14 MB: every child looks its prefix up among all the declarations.
std::string Declarations400000() {
  return "<psf:PrintTicket" QO_PSF_AS("psf") + Declarations(400000) + ">" +
         Repeat("<p0:e/>", 1000000) + "</psf:PrintTicket>";
}
// 200 open elements of 5 declarations each, a million children below.
std::string DeclarationsInScope() {
  std::string open;
  std::string close;
  for (int i = 0; i < 200; ++i) {
    open += "<p" + std::to_string(5 * i) + ":n" + Declarations(5, 5 * i) + ">";
    close = "</p" + std::to_string(5 * i) + ":n>" + close;
  }
  return Ticket(open + Repeat("<p0:e/>", 1000000) + close);
}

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

// After the root, where libxml2 no longer decodes what it is given.
std::string Utf16HighSurrogateAfterTheRoot() {
  return Utf16(Widen(Ticket(kFeature)) + u"\xD800", true);
}
std::string Utf16OddByteAfterTheRoot() { return Utf16(Widen(Ticket(kFeature)), true) + " "; }
std::string Utf16LowSurrogateInACommentAfterTheRoot() {
  return Utf16(Widen(Ticket(kFeature)) + u"<!-- \xDC00 -->", true);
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

// The encoding decided by the byte order mark and the declaration, however
// long the declaration is.
std::string Utf16BomDeclaringLatin1AfterALongDeclaration() {
  return Utf16(Widen(LongDeclaration("ISO-8859-1") + Ticket(kFeature)), true);
}
std::string Utf8BomDeclaringUtf7AfterALongDeclaration() {
  return "\xEF\xBB\xBF" + LongDeclaration("UTF-7") + Ticket(kFeature);
}
std::string Latin1AfterALongDeclaration() {
  return LongDeclaration("ISO-8859-1") +
         Ticket("<psf:Feature name=\"psk:PageOrientation\"><psf:Property name=\"psk:DisplayName\">"
                "<psf:Value xsi:type=\"xsd:string\">Hochformat f\xFCr \xC4rzte</psf:Value></psf:Property>"
                "<psf:Option name=\"psk:Landscape\"/></psf:Feature>");
}

std::string HalfWayRead() {
  // Larger than one read of the parser, so that the failure comes between reads.
  return Ticket(kFeature + Repeat("<psf:Property name=\"filler\"/>", 20000));
}

// Distinct names of 8,000 bytes each, `count` of them, starting with
// `first`: libxml2 keeps a thread's names between documents, and by its own
// bound held 10 MB of them at most.
std::string LongNames(char first, int count) {
  std::string names;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    names += "<" + std::string(1, first) + number + std::string(8000 - number.size() - 1, 'x') + "/>";
  }
  return names;
}
// A ticket that one more such name would have broken.
std::string TicketWithALongName() { return Ticket(LongNames('m', 1) + kFeature); }
std::string TicketOf9MBOfNames() { return Ticket(LongNames('m', 1220) + kFeature); }
std::string TicketOf11MBOfNames() { return Ticket(LongNames('m', 1400) + kFeature); }

// Reads a ticket on the thread that then reads the row's document; it
// loads, and leaves libxml2's dictionary with as many bytes of names.
bool ReadFirst(int names) {
  IStreamPtr stream = qo_test::StreamOf(Ticket(LongNames('n', names)));
  try {
    std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream));
    return ticket != nullptr;
  } catch (...) {
    return false;
  }
}
bool ReadNearlyElevenMBOfNames() { return ReadFirst(1359); }
bool Read9MBOfNames() { return ReadFirst(1220); }

bool RaiseDepth() { return qo_robust::RaiseLibxmlMaxDepth(); }
bool LowerDepth() { return qo_robust::LowerLibxmlMaxDepth(); }

const HostileCase kCases[] = {
    {"entity_expansion_bomb", &EntityBomb, kDefaults},
    {"external_entity_file", &FileEntity, kDefaults},
    {"external_entity_network", &NetworkEntity, kDefaults},
    {"external_dtd", &ExternalDtd, kDefaults},
    {"nesting_100000_deep", &DeepNesting, kDefaults},
    {"nesting_250_deep", &NestingWithinTheLimit, Expected{0, 1, 0, WSTR("n")}},
    // The readers recurse as deep as the document: the DOM's own limit, not
    // libxml2's setting, keeps them from the stack's end.
    {"nesting_100000_deep_with_libxml2_depth_raised", &DeepNesting, kDefaults, Through::Memory, 1,
     256, &RaiseDepth},
    {"nesting_250_deep_with_libxml2_depth_lowered", &NestingWithinTheLimit,
     Expected{0, 1, 0, WSTR("n")}, Through::Memory, 1, 256, &LowerDepth},
    {"attributes_100000_on_one_element", &Attributes100000, kDefaults, Through::Memory, 0.1, 128},
    {"attributes_200000_on_one_element", &Attributes200000, kDefaults, Through::Memory, 0.2, 128},
    {"attributes_400000_on_one_element", &Attributes400000, kDefaults, Through::Memory, 0.45, 128},
    {"attributes_256_on_1000_elements", &Attributes256Repeated, Expected{0, 1000, 0, WSTR("p")},
     Through::Memory, 0.5, 256},
    {"declarations_400000_on_the_root_with_a_million_children", &Declarations400000, kDefaults,
     Through::Memory, 1.4, 256},
    {"declarations_1000_in_scope_with_a_million_children", &DeclarationsInScope, kDefaults,
     Through::Memory, 0.7, 256},
    {"invalid_utf8", &InvalidUtf8, kDefaults},
    {"invalid_utf16", &InvalidUtf16, kDefaults},
    {"utf16_high_surrogate_after_the_root", &Utf16HighSurrogateAfterTheRoot, kDefaults},
    {"utf16_odd_byte_after_the_root", &Utf16OddByteAfterTheRoot, kDefaults},
    {"utf16_low_surrogate_in_a_comment_after_the_root", &Utf16LowSurrogateInACommentAfterTheRoot,
     kDefaults},
    {"unpaired_surrogate_reference", &SurrogateReference, kDefaults},
    {"surrogate_pair_as_two_references", &SurrogatePairReferences, kDefaults},
    {"nul_in_text", &NulInText, kDefaults},
    {"nul_after_root", &NulAfterRoot, kDefaults},
    // A single-byte document cannot switch to UTF-16, as the platform parser
    // refuses it too; a UTF-16 one is read by its byte order mark.
    {"utf8_bom_declaring_utf16", &Utf8BomDeclaringUtf16, kDefaults},
    {"utf16_bom_declaring_utf8", &Utf16BomDeclaringUtf8,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}},
    // Behind a long declaration, in encodings where '<', '=' or the quotes
    // are not those bytes: the bounds hold all the same.
    {"utf7_long_declaration_attributes_80000_on_one_element", &Utf7Attributes80000, kDefaults,
     Through::Memory, 0.15, 128},
    {"utf7_long_declaration_attributes_160000_on_one_element", &Utf7Attributes160000, kDefaults,
     Through::Memory, 0.3, 128},
    {"utf7_long_declaration_declarations_80000_on_one_element", &Utf7Declarations80000, kDefaults,
     Through::Memory, 0.2, 128},
    {"utf7_long_declaration_attributes_256_on_1000_elements", &Utf7Attributes256Repeated,
     Expected{0, 1000, 0, WSTR("p")}, Through::Memory, 0.5, 256},
    {"utf7_long_declaration_feature_with_4095_attributes", &Utf7FeatureWith4095Attributes, kDefaults,
     Through::Memory, 0.1, 128},
    {"ebcdic_long_declaration_attributes_80000_on_one_element", &EbcdicAttributes80000, kDefaults,
     Through::Memory, 0.15, 128},
    {"utf16_bom_declaring_latin1_after_a_long_declaration", &Utf16BomDeclaringLatin1AfterALongDeclaration,
     kDefaults},
    {"utf8_bom_declaring_utf7_after_a_long_declaration", &Utf8BomDeclaringUtf7AfterALongDeclaration,
     kDefaults},
    {"latin1_after_a_long_declaration", &Latin1AfterALongDeclaration,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}},
    {"read_fails_half_way", &HalfWayRead, kDefaults, Through::FailingRead},
    {"read_throws_half_way", &HalfWayRead, kDefaults, Through::ThrowingRead},
    // What came before on the thread changes nothing: each of these read
    // alone gives the same record.
    {"ticket_after_10_9MB_of_long_names", &TicketWithALongName,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}, Through::Memory, 0.2, 160,
     &ReadNearlyElevenMBOfNames},
    {"names_9_8MB_after_another_9_8MB", &TicketOf9MBOfNames,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}, Through::Memory, 0.2, 160, &Read9MBOfNames},
    {"names_11MB_in_one_document", &TicketOf11MBOfNames,
     Expected{1, 0, 0, WSTR("psk:PageOrientation")}, Through::Memory, 0.2, 160},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, GivesItsRecordWithinBounds) { qo_robust::RunHostile(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Documents, Hostile, ::testing::ValuesIn(kCases), qo_test::ByLabel());

// A Read that throws is the host's fault: the DOM fails the load as a
// failed read, or as out of memory for std::bad_alloc, which the entry
// point then raises as E_OUTOFMEMORY; either way the stream is released.
TEST(ThrowingRead, LeavesTheStreamAsItWasThroughBothEntryPoints) {
  qo_test::ComScope com;
  const std::string bytes = HalfWayRead();
  using Read = bool (*)(IStream*);
  const Read kEntryPoints[] = {
      [](IStream* stream) {
        return std::unique_ptr<PrintTicketData>(getPrintTicket(stream))->features.empty();
      },
      [](IStream* stream) {
        return std::unique_ptr<PrintCapabilitiesData>(getPrintCapabilities(stream, false))
            ->features.empty();
      },
  };
  for (Read read : kEntryPoints) {
    for (auto failure : {qo_robust::Failure::Throws, qo_robust::Failure::ThrowsAnInt}) {
      auto* stream = new qo_robust::FailingStream(bytes, bytes.size() / 2, failure);
      EXPECT_TRUE(read(stream));
      EXPECT_EQ(stream->Release(), 0u);
    }
    auto* stream =
        new qo_robust::FailingStream(bytes, bytes.size() / 2, qo_robust::Failure::ThrowsBadAlloc);
    try {
      read(stream);
      ADD_FAILURE() << "running out of memory in Read went unreported";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
    }
    EXPECT_EQ(stream->Release(), 0u);
  }
}

}  // namespace
