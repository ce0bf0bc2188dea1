// The mapping called directly, on records the library reads from small
// documents: what each row makes, names by namespace, what is left out.
#include <QoPTPCParser.h>

#include <ipp_attributes.h>
#include <ipp_mapping.h>
#include <ipp_media.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_files.h"
#include "qo_test_xml.h"

namespace {

using nlohmann::json;

// Keeps what a test parses until the test ends, so that Job and Caps may be called several times
// and nothing handed to the mapping outlives the objects it was built from.
class IppMapping : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override {
    // The records go while COM is still initialised on this thread; were they left to the
    // fixture's destructor, they would be freed after CoUninitialize.
    tickets_.clear();
    capabilities_.clear();
    CoUninitialize();
  }

  // Parses the ticket and reads the namespaces from the same text, then maps the two together.
  // With capsXml the result is also judged against that printer, which is where entries under
  // "unsupported" come from.
  json Job(const std::string& ticketXml, const std::string* capsXml = nullptr) {
    auto& ticket = tickets_.emplace_back(getPrintTicket(qo_test::StreamOf(ticketXml)));
    namespaces_.push_back(std::make_unique<qo_ipp::Namespaces>(qo_ipp::NamespacesOf(ticketXml)));
    qo_ipp::Ticket document{*ticket, *namespaces_.back()};
    if (capsXml == nullptr) return qo_ipp::JobAttributes(document);
    // Caps adds a second table to namespaces_, so document must have taken the ticket's table from
    // back() before this call.
    qo_ipp::Capabilities offer = Caps(*capsXml);
    return qo_ipp::JobAttributes(document, &offer);
  }

  qo_ipp::Capabilities Caps(const std::string& xml) {
    auto& caps = capabilities_.emplace_back(getPrintCapabilities(qo_test::StreamOf(xml), false));
    namespaces_.push_back(std::make_unique<qo_ipp::Namespaces>(qo_ipp::NamespacesOf(xml)));
    return {*caps, *namespaces_.back()};
  }

  json Printer(const std::string& xml) { return qo_ipp::PrinterAttributes(Caps(xml)); }

 private:
  std::vector<std::unique_ptr<PrintTicketData>> tickets_;
  std::vector<std::unique_ptr<PrintCapabilitiesData>> capabilities_;
  // Held by pointer because the vector may move its elements as it grows: the table itself stays
  // where it is, and a Ticket or Capabilities made earlier is not disturbed.
  std::vector<std::unique_ptr<qo_ipp::Namespaces>> namespaces_;
};

// The text goes in unescaped, so inside can be further XML, such as what Scored makes. The
// caller's root element has to declare psf and the prefixes used in the names.
std::string Feature(const std::string& name, const std::string& option,
                    const std::string& inside = "") {
  return "<psf:Feature name=\"" + name + "\"><psf:Option name=\"" + option + "\">" + inside +
         "</psf:Option></psf:Feature>";
}

// Meant for the inside of a Feature's option; besides psf it needs xsi and xsd declared around it.
std::string Scored(const std::string& name, int value) {
  return "<psf:ScoredProperty name=\"" + name + "\"><psf:Value xsi:type=\"xsd:integer\">" +
         std::to_string(value) + "</psf:Value></psf:ScoredProperty>";
}

// Keeps the order of the entries, so a comparison with a list also checks the order in which they
// are reported.
std::vector<std::string> Names(const json& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry["name"]);
  return names;
}

TEST_F(IppMapping, TheExampleTicketMapsToTheAttributesItMeans) {
  json job = Job(qo_test::ReadFile(qo_test::Example("print-ticket.xml")));
  // The whole object is compared, so an attribute too many fails as surely as a missing one. Sizes
  // are in hundredths of a millimetre: 210 mm is 21000.
  EXPECT_EQ(job["attributes"], json::parse(R"({
    "copies": 2, "sides": "two-sided-long-edge", "media": "iso_a4_210x297mm",
    "media-col": {"media-size": {"x-dimension": 21000, "y-dimension": 29700}},
    "media-source": "main", "multiple-document-handling": "separate-documents-collated-copies",
    "orientation-requested": 3, "print-color-mode": "color", "printer-resolution": "600x600dpi"})"));
  EXPECT_EQ(Names(job["unmapped"]),
            (std::vector<std::string>{"ns0000:PageDevmodeSnapshot", "psk:PageScaling",
                                      "psk:PageTrueTypeFontMode", "psk:PageDeviceFontSubstitution",
                                      "ns0000:TonerSaving", "ns0000:JobAccounting"}));
}

// The records keep names as written: the keywords are known by namespace.
TEST_F(IppMapping, KeywordsUnderAnotherPrefixMapTheSame) {
  std::string example = qo_test::ReadFile(qo_test::Example("print-ticket.xml"));
  std::string renamed = example;
  // The search resumes where it replaced, which ends because "kw:" holds no "psk:". The
  // declaration itself is not touched here, as "psk" is followed there by "=" and not by a colon.
  for (std::size_t at = 0; (at = renamed.find("psk:", at)) != std::string::npos;) {
    renamed.replace(at, 4, "kw:");
  }
  // Ten is the length of "xmlns:psk=". Only the first declaration is renamed, and an example
  // without one would make replace throw, so the example has to declare the prefix.
  renamed.replace(renamed.find("xmlns:psk="), 10, "xmlns:kw=");
  json job = Job(renamed);
  EXPECT_EQ(job["attributes"], Job(example)["attributes"]);
  EXPECT_EQ(job["unmapped"].size(), 6u);
}

// The root is written out by hand so that psk is bound once, to urn:vendor. The names look like
// keywords but are not, and a prefix with no declaration gets a reason of its own.
TEST_F(IppMapping, TheUsualPrefixInAnotherNamespaceIsVendorDefined) {
  std::string ticket =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
      "printschemaframework\" xmlns:psk=\"urn:vendor\" version=\"1\">" +
      Feature("psk:JobDuplexAllDocumentsContiguously", "psk:TwoSidedLongEdge") +
      Feature("other:PageOrientation", "other:Portrait") + "</psf:PrintTicket>";
  json job = Job(ticket);
  EXPECT_TRUE(job["attributes"].empty());
  ASSERT_EQ(job["unmapped"].size(), 2u);
  EXPECT_EQ(job["unmapped"][0]["namespace"], "urn:vendor");
  EXPECT_EQ(job["unmapped"][1]["reason"], "the prefix 'other' is not declared");
}

// The ticket's root binds psk and the feature binds it again. The record has only the written
// name, which does not tell which binding applies, so the feature is left unmapped with the
// reason.
TEST_F(IppMapping, APrefixDeclaredTwiceIsNotGuessed) {
  std::string ticket = qo_test::Ticket(
      "<psf:Feature name=\"psk:PageOrientation\" xmlns:psk=\"urn:vendor\">"
      "<psf:Option name=\"psk:Portrait\"/></psf:Feature>");
  json job = Job(ticket);
  EXPECT_TRUE(job["attributes"].empty());
  EXPECT_EQ(job["unmapped"][0]["reason"],
            "the prefix 'psk' is declared for more than one namespace");
}

struct SizeCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  int width;  // microns
  int height;
  const char* media;
  int x;  // hundredths of a millimetre
  int y;
};

// Sizes are plain numbers, so these cases need neither COM nor a parsed record.
class IppMediaName : public testing::TestWithParam<SizeCase> {};

TEST_P(IppMediaName, ComesFromThePwgTable) {
  const SizeCase& size = GetParam();
  qo_ipp::MediaSize hundredths = qo_ipp::FromMicrons(size.width, size.height);
  EXPECT_EQ(hundredths.x, size.x);
  EXPECT_EQ(hundredths.y, size.y);
  EXPECT_EQ(qo_ipp::MediaName(hundredths), size.media);
}

// LandscapeA4 keeps its edges as given yet gets the name of the upright sheet. WithinTolerance is
// 148.5 mm high and still matches a name that says 148. In the last case 123456 microns are
// 12345.6 hundredths, which round to 12346, and the custom name is made from the rounded edges.
INSTANTIATE_TEST_SUITE_P(
    Sizes, IppMediaName,
    testing::Values(SizeCase{"A4", 210000, 297000, "iso_a4_210x297mm", 21000, 29700},
                    SizeCase{"Letter", 215900, 279400, "na_letter_8.5x11in", 21590, 27940},
                    SizeCase{"LandscapeA4", 297000, 210000, "iso_a4_210x297mm", 29700, 21000},
                    SizeCase{"WithinTolerance", 105000, 148500, "iso_a6_105x148mm", 10500, 14850},
                    SizeCase{"RoundedNotTruncated", 123456, 234567,
                             "custom_123.46x234.57mm_123.46x234.57mm", 12346, 23457}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColorCase {
  const char* name;
  const char* option;
  int bits;  // 0: not said
  const char* mode;
};

// Takes Job and the COM set-up from IppMapping. The parameter comes through WithParamInterface
// because TestWithParam would bring in a second testing::Test base.
class IppColorMode : public IppMapping, public testing::WithParamInterface<ColorCase> {};

TEST_P(IppColorMode, BiLevelOnlyForOneBitMonochrome) {
  const ColorCase& color = GetParam();
  // Zero leaves the property out of the ticket, which is not the same as a ticket that says 0.
  std::string bits = color.bits == 0 ? "" : Scored("psk:DeviceBitsPerPixel", color.bits);
  json job = Job(qo_test::Ticket(Feature("psk:PageOutputColor", color.option, bits)));
  EXPECT_EQ(job["attributes"]["print-color-mode"], color.mode);
}

// The option alone does not decide: psk:Monochrome gives bi-level with 1 bit, but monochrome with
// 8 bits or with none stated.
INSTANTIATE_TEST_SUITE_P(Modes, IppColorMode,
                         testing::Values(ColorCase{"Color", "psk:Color", 24, "color"},
                                         ColorCase{"Grayscale", "psk:Grayscale", 8, "monochrome"},
                                         ColorCase{"OneBit", "psk:Monochrome", 1, "bi-level"},
                                         ColorCase{"EightBits", "psk:Monochrome", 8, "monochrome"},
                                         ColorCase{"NotSaid", "psk:Monochrome", 0, "monochrome"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IppMapping, RowsWithValuesInsideTheOption) {
  // The option names of the first and last features do not carry the value: 4 comes from
  // PagesPerSheet under psk:Any, and stacker from BinType under ns:Top.
  json job = Job(qo_test::Ticket(
      Feature("psk:JobNUpAllDocumentsContiguously", "psk:Any", Scored("psk:PagesPerSheet", 4)) +
      Feature("psk:JobStapleAllDocuments", "psk:StapleDualLeft") +
      Feature("psk:PageOutputQuality", "psk:High") +
      Feature("psk:JobOutputBin", "ns:Top",
              "<psf:ScoredProperty name=\"psk:BinType\"><psf:Value xsi:type=\"xsd:QName\">"
              "psk:Stacker</psf:Value></psf:ScoredProperty>")));
  // finishings is a list even for one value, while number-up and print-quality are single numbers.
  EXPECT_EQ(job["attributes"], json::parse(R"({"number-up": 4, "finishings": [28],
      "print-quality": 5, "output-bin": "stacker"})"));
}

// Both duplex features map to sides. The first in the document wins, and the later one is reported
// with the path of the winner. Paths count from 0, so /features/2 is the third feature, whose
// option has no mapping.
TEST_F(IppMapping, ASecondFeatureForTheSameAttributeIsListedNotDropped) {
  json job = Job(qo_test::Ticket(Feature("psk:JobDuplexAllDocumentsContiguously", "psk:OneSided") +
                                 Feature("psk:DocumentDuplex", "psk:TwoSidedShortEdge") +
                                 Feature("psk:PageOrientation", "ns0000:Diagonal")));
  EXPECT_EQ(job["attributes"], json::parse(R"({"sides": "one-sided"})"));
  ASSERT_EQ(job["unmapped"].size(), 2u);
  EXPECT_EQ(job["unmapped"][0]["reason"], "'sides' is already given by /features/0/options/0");
  EXPECT_EQ(job["unmapped"][1]["path"], "/features/2/options/0");
}

TEST_F(IppMapping, ACustomSizeTakesItsEdgesFromTheParameters) {
  json job = Job(qo_test::ReadFile(qo_test::TestData("ticket-custom-size-parameters.xml")));
  EXPECT_EQ(job["attributes"]["media-col"],
            json::parse(R"({"media-size": {"x-dimension": 10500, "y-dimension": 14850}})"));
  // An option whose size stands in parameters counts as mapped, so neither it nor the parameters
  // may be listed as left over.
  EXPECT_TRUE(job["unmapped"].empty());
}

TEST_F(IppMapping, WithCapabilitiesWhatThePrinterDoesNotOfferIsLeftOutAndSaid) {
  // Follows the root element's name directly and ends its start tag, so kNamespaces has to begin
  // with a space. Both documents share it, which gives ns:Fine the same namespace in each.
  std::string declared = std::string(qo_test::kNamespaces) + " xmlns:ns=\"urn:ns\" version=\"1\">";
  std::string caps = "<psf:PrintCapabilities" + declared +
                     "<psf:Feature name=\"psk:PageResolution\"><psf:Option name=\"ns:Fine\">" +
                     Scored("psk:ResolutionX", 600) + Scored("psk:ResolutionY", 600) +
                     "</psf:Option></psf:Feature>" +
                     "<psf:Feature name=\"psk:PageOrientation\"><psf:Option "
                     "name=\"psk:Portrait\"/></psf:Feature>" +
                     "</psf:PrintCapabilities>";
  // The ticket names ns:Fine without any resolution; the 600 by 600 stands only in the
  // capabilities.
  std::string ticket = "<psf:PrintTicket" + declared + Feature("psk:PageResolution", "ns:Fine") +
                       Feature("psk:PageOrientation", "psk:Landscape") + "</psf:PrintTicket>";
  json job = Job(ticket, &caps);
  // The printer's own option says what the option it names does.
  EXPECT_EQ(job["attributes"], json::parse(R"({"printer-resolution": "600x600dpi"})"));
  ASSERT_EQ(job["unsupported"].size(), 1u);
  // Landscape maps to 4, while the one orientation offered, Portrait, maps to 3. The value is
  // therefore missing from the attributes above, and the path points into the ticket, not the
  // capabilities.
  EXPECT_EQ(job["unsupported"][0]["message"],
            "orientation-requested 4 is not offered (orientation-requested-supported: 3)");
  EXPECT_EQ(job["unsupported"][0]["paths"], json::parse(R"(["/features/1/options/0"])"));
}

TEST_F(IppMapping, ThePrinterOffersItsOptionsRangesAndOneSidedWithoutDuplex) {
  json printer = Printer(qo_test::ReadFile(qo_test::Example("print-capabilities-mono.xml")));
  const json& attributes = printer["attributes"];
  EXPECT_EQ(attributes["copies-supported"], json::parse(R"({"lower": 1, "upper": 99})"));
  EXPECT_EQ(attributes["print-color-mode-supported"], json::parse(R"(["monochrome"])"));
  // The custom range comes after the listed sizes, hence back(). Its largest width, 21590
  // hundredths of a millimetre, is the 8.5 inches in the name.
  EXPECT_EQ(attributes["media-supported"].back(), "custom_max_8.5x14in");
  EXPECT_EQ(attributes["media-col-database"].back()["media-size"]["x-dimension"],
            json::parse(R"({"lower": 7620, "upper": 21590})"));
  // Capabilities with no features still offer one-sided, since a printer without duplex can print
  // on one side.
  json bare = Printer(qo_test::Capabilities(""));
  EXPECT_EQ(bare["attributes"], json::parse(R"({"sides-supported": ["one-sided"]})"));
}

TEST_F(IppMapping, LpArgumentsAreShellWords) {
  json attributes = json::parse(R"({"copies": 3, "media": "iso_a4_210x297mm",
      "media-col": {"media-size": {"x-dimension": 21000, "y-dimension": 29700}},
      "finishings": [20, 28], "job-name": "it's"})");
  // Copies become -n and the rest -o, in the sorted key order of the json object. The media name
  // stands in for media-col, so only one of them is passed. The quote in "it's" closes the quoted
  // word, is escaped, and opens it again.
  EXPECT_EQ(qo_ipp::LpArguments(attributes),
            "-n 3 -o finishings=20,28 -o 'job-name=it'\\''s' -o media=iso_a4_210x297mm");
  // A printer that does not list the name takes the size as media-col.
  json printer = json::parse(R"({"media-supported": ["na_letter_8.5x11in"]})");
  // Now media is dropped and media-col passed, quoted as one word because its value contains a
  // space and braces.
  EXPECT_EQ(qo_ipp::LpArguments(attributes, &printer),
            "-n 3 -o finishings=20,28 -o 'job-name=it'\\''s' "
            "-o 'media-col={media-size={x-dimension=21000 y-dimension=29700}}'");
  // With no name to pass, the size is used even when no printer is given.
  attributes.erase("media");
  EXPECT_EQ(qo_ipp::LpArguments(attributes),
            "-n 3 -o finishings=20,28 -o 'job-name=it'\\''s' "
            "-o 'media-col={media-size={x-dimension=21000 y-dimension=29700}}'");
}

}  // namespace

namespace {

// docs/ipp.md prints the table: every row's keyword, attribute and source,
// and every option keyword it knows.
TEST(IppMappingDocument, ListsEveryRowAndOption) {
  std::string document = qo_test::ReadFile(QO_IPP_DOC);
  // Stops here, since an empty text would fail every row below and hide the cause.
  ASSERT_FALSE(document.empty());
  for (const auto& row : qo_ipp::kRows) {
    SCOPED_TRACE(std::string(row.keyword));
    // The backquotes make the match whole: a keyword that is only the beginning of a longer one in
    // the document does not count. The check runs from table to document, so extra rows in the
    // document go unnoticed.
    EXPECT_NE(document.find("`" + std::string(row.keyword) + "`"), std::string::npos);
    EXPECT_NE(document.find("`" + std::string(row.attribute) + "`"), std::string::npos);
    EXPECT_NE(document.find(std::string(row.source)), std::string::npos);
    for (const auto& option : row.options) {
      EXPECT_NE(document.find("`" + std::string(option.option) + "`"), std::string::npos)
          << option.option;
    }
  }
}

}  // namespace
