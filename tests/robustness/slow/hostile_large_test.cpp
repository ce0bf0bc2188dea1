// Hostile documents by size: a huge text node, a huge document, a root with
// a million children (many attributes on one element are refused, and are
// in the fast table). Each row gives the record it
// must yield and generous bounds on the time and the peak memory of the
// read, measured in a child process.
#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"

namespace {

using qo_robust::Expected;
using qo_robust::HostileCase;
using qo_robust::kDefaults;
using qo_robust::Repeat;
using qo_test::Ticket;

std::string HugeText() {
  return Ticket("<psf:Property name=\"huge\"><psf:Value>" + std::string(100u << 20, 'x') +
                "</psf:Value></psf:Property>");
}

// 200 MB of elements that the walk passes over, then one that it reads.
std::string HugeDocument() {
  const std::string blob =
      "<vendor:Blob xmlns:vendor=\"urn:vendor\" data=\"" + std::string(10000, 'b') + "\"/>";
  return Ticket(Repeat(blob, (200u << 20) / blob.size()) + "<psf:Feature name=\"last\"/>");
}

// Behind a long UTF-7 declaration, 5 and 10 MB in one start tag.
std::string Utf7Attributes320000() { return qo_robust::Utf7AttributesOnOneElement(320000); }
std::string Utf7Attributes640000() { return qo_robust::Utf7AttributesOnOneElement(640000); }

std::string MillionChildren() { return Ticket(Repeat("<psf:Feature name=\"f\"/>", 1000000)); }

// One feature of many options, each with a display name and two sizes: the
// record's lists of lists.
std::string ManyMediaSizes() {
  const std::string option =
      "<psf:Option name=\"psk:ISOA4\"><psf:Property name=\"psk:DisplayName\">"
      "<psf:Value xsi:type=\"xsd:string\">A4</psf:Value></psf:Property>"
      "<psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
      "<psf:Value xsi:type=\"xsd:integer\">210000</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
      "<psf:Value xsi:type=\"xsd:integer\">297000</psf:Value></psf:ScoredProperty></psf:Option>";
  return Ticket("<psf:Feature name=\"psk:PageMediaSize\">" + Repeat(option, 100000) +
                "</psf:Feature>");
}

const HostileCase kCases[] = {
    // Three copies of the text are what the calls make: the tree's, the
    // BSTR that get_nodeValue returns and the record's.
    {"text_node_100MB", &HugeText, Expected{0, 1, 0, WSTR("huge")}, qo_robust::Through::Memory, 60,
     1024},
    {"document_200MB", &HugeDocument, Expected{1, 0, 0, WSTR("last")}, qo_robust::Through::Memory,
     60, 1200},
    {"utf7_long_declaration_attributes_320000_on_one_element", &Utf7Attributes320000, kDefaults,
     qo_robust::Through::Memory, 0.6, 128},
    {"utf7_long_declaration_attributes_640000_on_one_element", &Utf7Attributes640000, kDefaults,
     qo_robust::Through::Memory, 1.2, 128},
    {"root_with_a_million_children", &MillionChildren, Expected{1000000, 0, 0, WSTR("f")},
     qo_robust::Through::Memory, 60, 384},
    {"feature_with_100000_media_sizes", &ManyMediaSizes,
     Expected{1, 0, 0, WSTR("psk:PageMediaSize")}, qo_robust::Through::Memory, 60, 256},
};

class HostileLarge : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLarge, GivesItsRecordWithinBounds) { qo_robust::RunHostile(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Documents, HostileLarge, ::testing::ValuesIn(kCases), qo_test::ByLabel());

}  // namespace
