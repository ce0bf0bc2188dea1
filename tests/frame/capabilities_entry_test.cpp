#include <QoPTPCParser.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"
#include "qo_test_xml.h"

namespace {

using qo_test::Capabilities;
using qo_test::Names;
using qo_test::Text;
using CapabilitiesPtr = std::unique_ptr<PrintCapabilitiesData>;
using NameList = std::vector<std::basic_string<WCHAR>>;

CapabilitiesPtr Read(const std::string& xml, bool customPrinterOnly) {
  IStreamPtr stream = qo_test::StreamOf(xml);
  return CapabilitiesPtr(getPrintCapabilities(stream, customPrinterOnly));
}

// What a test looks at in a record: the names in each list, the names of the
// first property's nested properties and the two custom printer fields.
struct Outcome {
  NameList parameterDefs{};
  NameList features{};
  NameList properties{};
  NameList mediaSizes{};
  std::int32_t versionOk = 0;
  std::basic_string<WCHAR> library{};
  NameList firstNested{};
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "defs " << testing::PrintToString(o.parameterDefs) << ", features "
      << testing::PrintToString(o.features) << ", properties "
      << testing::PrintToString(o.properties) << ", media sizes "
      << testing::PrintToString(o.mediaSizes) << ", version ok " << o.versionOk << ", library "
      << testing::PrintToString(o.library) << ", first nested "
      << testing::PrintToString(o.firstNested);
}

Outcome OutcomeOf(const PrintCapabilitiesData& record) {
  Outcome outcome{Names(record.parameterDefs),
                  Names(record.features),
                  Names(record.properties),
                  Names(record.mediaSizes),
                  record.customPrinterVersionOk,
                  Text(record.customLibraryName),
                  {}};
  if (!record.properties.empty()) outcome.firstNested = Names(record.properties[0].properties);
  return outcome;
}

const std::string kPsfDefault =
    " xmlns=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"";

const std::string kDefinition = "<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\"/>";

const std::string kMediaSize =
    "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\">"
    "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">210000"
    "</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
    "<psf:Value xsi:type=\"xsd:integer\">297000</psf:Value></psf:ScoredProperty>"
    "<psf:Property name=\"psk:DisplayName\"><psf:Value>A4</psf:Value></psf:Property>"
    "</psf:Option></psf:Feature>";

std::string Nested(const char* name, const char* text) {
  return std::string("<psf:Property name=\"") + name + "\"><psf:Value xsi:type=\"xsd:string\">" +
         text + "</psf:Value></psf:Property>";
}

// A custom system printer block as `element`, with a library name and,
// unless empty, a version.
std::string Block(const char* library, const char* version = "",
                  const std::string& element = "psf:Property") {
  return "<" + element + " name=\"csp:CustomSystemPrinter\">" + Nested("csp:LibraryName", library) +
         (*version ? Nested("csp:Version", version) : "") + "</" + element + ">";
}

constexpr const WCHAR* kBlockName = WSTR("csp:CustomSystemPrinter");

class CapabilitiesEntry : public ::testing::Test {
 protected:
  qo_test::ComScope com_;
  qo_test::FailpointScope disarm_;
};

TEST_F(CapabilitiesEntry, GivesDefaultsWhenThereIsNothingToRead) {
  const char* documents[] = {
      "",
      "not xml at all",
      "<psf:PrintCapabilities",
      "<psf:PrintCapabilities xmlns:psf=\"urn:x\"/>",
      "<psf:PrintCapabilities xmlns:psf=\"urn:x\"><!-- only a comment --></psf:PrintCapabilities>",
  };
  for (bool customPrinterOnly : {false, true}) {
    SCOPED_TRACE(customPrinterOnly ? "custom printer only" : "whole document");
    EXPECT_EQ(OutcomeOf(*CapabilitiesPtr(getPrintCapabilities(nullptr, customPrinterOnly))),
              Outcome{});
    for (const char* document : documents) {
      SCOPED_TRACE(document);
      EXPECT_EQ(OutcomeOf(*Read(document, customPrinterOnly)), Outcome{});
    }
  }
}

// Root children are dispatched by their qualified name without regard to
// case; elements further down only within their parent. A reader that
// appends nothing gets no step, so the media sizes are not collected twice.
TEST_F(CapabilitiesEntry, DispatchesRootChildrenByNameWithoutRegardToCase) {
  std::string xml = Capabilities(
      "<psf:parameterdef name=\"lower\"/>"
      "<PSF:PARAMETERDEF" QO_PSF_AS("PSF") " name=\"upper\"/>"
      "<p:ParameterDef" QO_PSF_AS("p") " name=\"other prefix\"/>"
      "<ParameterDef" + kPsfDefault + " name=\"default namespace\"/>"
      "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">"
      "4</psf:Value></psf:ParameterInit>" +
      kMediaSize +
      "<psf:Feature other=\"unnamed\"/>"
      "<psf:FEATURE name=\"psk:PageOrientation\"/>"
      "<p:Feature" QO_PSF_AS("p") " name=\"other prefix\"/>"
      "text<!-- comment --><?pi data?>"
      "<psf:Option name=\"root option\"/><psf:ScoredProperty name=\"root scored\"/>" +
      Block("qo.dll", "0.1", "psf:PROPERTY") +
      "<psf:Property name=\"outer\"><psf:ParameterDef name=\"nested\"/>" + kMediaSize +
      "</psf:Property>");
  EXPECT_EQ(OutcomeOf(*Read(xml, false)),
            (Outcome{{WSTR("lower"), WSTR("upper")},
                     {WSTR("psk:PageMediaSize"), WSTR("psk:PageOrientation")},
                     {WSTR("csp:CustomSystemPrinter"), WSTR("outer")},
                     {WSTR("psk:ISOA4")},
                     1,
                     WSTR("qo.dll"),
                     {WSTR("csp:LibraryName"), WSTR("csp:Version")}}));
}

TEST_F(CapabilitiesEntry, ReadsATicketAsFarAsCapabilitiesGo) {
  CapabilitiesPtr record =
      Read(qo_test::Ticket("<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">"
                           "<psf:Value xsi:type=\"xsd:integer\">4</psf:Value>"
                           "</psf:ParameterInit>" +
                           kMediaSize + "<psf:Property name=\"p\"/>"),
           false);
  EXPECT_EQ(
      OutcomeOf(*record),
      (Outcome{
          {}, {WSTR("psk:PageMediaSize")}, {WSTR("p")}, {WSTR("psk:ISOA4")}, 0, WSTR(""), {}}));
}

struct FlagCase {
  const char* label;
  std::string body;
  Outcome wholeDocument;
  Outcome customPrinterOnly;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.label; }

class CapabilitiesFlag : public CapabilitiesEntry,
                         public ::testing::WithParamInterface<FlagCase> {};

TEST_P(CapabilitiesFlag, ReadsTheWholeDocumentOrOnlyTheBlock) {
  const FlagCase& c = GetParam();
  std::string xml = Capabilities(c.body);
  EXPECT_EQ(OutcomeOf(*Read(xml, false)), c.wholeDocument);
  EXPECT_EQ(OutcomeOf(*Read(xml, true)), c.customPrinterOnly);
}

const NameList kBlockFields = {WSTR("csp:LibraryName"), WSTR("csp:Version")};

INSTANTIATE_TEST_SUITE_P(
    Documents, CapabilitiesFlag,
    ::testing::Values(
        // Every block counts on the walk, the later overwriting what it
        // mentions; the short path reads only the first.
        FlagCase{"TwoBlocks",
                 Block("a.dll", "0.1") + Block("b.dll"),
                 {{},
                  {},
                  {WSTR("csp:CustomSystemPrinter"), WSTR("csp:CustomSystemPrinter")},
                  {},
                  1,
                  WSTR("b.dll"),
                  kBlockFields},
                 {{}, {}, {WSTR("csp:CustomSystemPrinter")}, {}, 1, WSTR("a.dll"), kBlockFields}},
        // The short path looks at the name attribute only, so a feature of
        // that name is read as the block.
        FlagCase{"FeatureNamedAsTheBlockFirst",
                 Block("feature.dll", "0.1", "psf:Feature") + Block("property.dll", "0.2"),
                 {{}, {kBlockName}, {kBlockName}, {}, 0, WSTR("property.dll"), kBlockFields},
                 {{}, {}, {kBlockName}, {}, 1, WSTR("feature.dll"), kBlockFields}},
        FlagCase{"NoBlock",
                 kDefinition + kMediaSize + "<psf:Property name=\"psk:PageImageableSize\"/>",
                 {{WSTR("psk:JobCopiesAllDocuments")},
                  {WSTR("psk:PageMediaSize")},
                  {WSTR("psk:PageImageableSize")},
                  {WSTR("psk:ISOA4")},
                  0,
                  WSTR(""),
                  {}},
                 {}},
        FlagCase{"FeaturesAndDefinitionsWithABlock",
                 kDefinition + kMediaSize + Block("qo.dll", "0.1") + kMediaSize,
                 {{WSTR("psk:JobCopiesAllDocuments")},
                  {WSTR("psk:PageMediaSize"), WSTR("psk:PageMediaSize")},
                  {kBlockName},
                  {WSTR("psk:ISOA4"), WSTR("psk:ISOA4")},
                  1,
                  WSTR("qo.dll"),
                  kBlockFields},
                 {{}, {}, {kBlockName}, {}, 1, WSTR("qo.dll"), kBlockFields}}),
    qo_test::ByLabel());

// A host may pass any byte as the flag; the call is made through the
// function's address with the flag's type as a host of another language
// declares it.
TEST_F(CapabilitiesEntry, AnyNonZeroFlagByteSelectsTheCustomPrinterPath) {
  using ByteFlagEntry = PrintCapabilitiesData* (*)(IStream*, unsigned char);
  // Through the generic function pointer type, which the compiler accepts as
  // a cast to any other.
  auto entry = reinterpret_cast<ByteFlagEntry>(reinterpret_cast<void (*)()>(&getPrintCapabilities));
  std::string xml = Capabilities(kDefinition + kMediaSize + Block("qo.dll", "0.1"));
  const Outcome custom{{}, {}, {kBlockName}, {}, 1, WSTR("qo.dll"), kBlockFields};
  for (unsigned char flag : {1, 2, 0x80, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(flag));
    IStreamPtr stream = qo_test::StreamOf(xml);
    EXPECT_EQ(OutcomeOf(*CapabilitiesPtr(entry(stream, flag))), custom);
  }
  IStreamPtr stream = qo_test::StreamOf(xml);
  EXPECT_EQ(OutcomeOf(*CapabilitiesPtr(entry(stream, 0))).parameterDefs,
            NameList{WSTR("psk:JobCopiesAllDocuments")});
}

// What the host sees when a platform call fails, that nothing is left alive
// and that the stream's references are as they were. The document's root
// children are a definition, a media-size feature and a block, so counted
// from the call hasChildNodes runs on the root, then on the definition (or,
// on the short path, the block), then on the feature; the first length query
// is the root list's on both paths.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8004DEAFu);

// A row names what differs from a failure that nothing shows of: the first
// call fails, on the walk, no error leaves getPrintCapabilities, the record
// is empty and the last-error value is untouched.
struct FailureCase {
  const char* label;
  QoFailOp op;
  unsigned long nth = 1;
  bool customPrinterOnly = false;
  bool errorInfo = false;      // the failing object supports error information
  HRESULT raised = S_OK;       // the _com_error that leaves getPrintCapabilities, S_OK for none
  bool expectInfo = false;     // ... carrying the error information
  Outcome outcome{};           // otherwise, what the record holds
  bool setsLastError = false;  // the HRESULT becomes the thread's last-error value
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class CapabilitiesFailure : public CapabilitiesEntry,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CapabilitiesFailure, EndsAsTheConventionsSay) {
  const FailureCase& c = GetParam();
  IStreamPtr stream =
      qo_test::StreamOf(Capabilities(kDefinition + kMediaSize + Block("qo.dll", "0.1")));
  ULONG refs = qo_test::RefCount(stream);
  qo_test::LiveCounts live;
  SetLastError(0);
  qo_test::ArmFailure(c.op, kInjected, c.nth, c.errorInfo);
  CapabilitiesPtr record;
  qo_test::Raised raised =
      qo_test::RaisedBy([&] { record.reset(getPrintCapabilities(stream, c.customPrinterOnly)); });
  unsigned long fired = QoFailFired(c.op);
  QoFailDisarmAll();
  EXPECT_EQ(fired, 1u) << "the failpoint did not fire";
  EXPECT_EQ(raised.hr, c.raised);
  EXPECT_EQ(raised.withInfo, c.expectInfo);
  EXPECT_EQ(record != nullptr, c.raised == S_OK);
  if (record) {
    EXPECT_EQ(OutcomeOf(*record), c.outcome);
  }
  EXPECT_EQ(GetLastError(), c.setsLastError ? static_cast<DWORD>(kInjected) : 0u);
  EXPECT_EQ(qo_test::RefCount(stream), refs);
  qo_test::ClearErrorInfo();
  live.ExpectUnchanged();
}

// What the walk keeps of the document without the definition, without the
// feature, and on the short path.
const Outcome kWithoutDefinition{.features = {WSTR("psk:PageMediaSize")},
                                 .properties = {kBlockName},
                                 .mediaSizes = {WSTR("psk:ISOA4")},
                                 .versionOk = 1,
                                 .library = WSTR("qo.dll"),
                                 .firstNested = kBlockFields};
const Outcome kWithoutFeature{.parameterDefs = {WSTR("psk:JobCopiesAllDocuments")},
                              .properties = {kBlockName},
                              .versionOk = 1,
                              .library = WSTR("qo.dll"),
                              .firstNested = kBlockFields};
const Outcome kBlockOnly{.properties = {kBlockName},
                         .versionOk = 1,
                         .library = WSTR("qo.dll"),
                         .firstNested = kBlockFields};

const FailureCase kCapabilitiesFailures[] = {
    // The failing length query of the root's list reaches the host on
    // both paths, with the error information only when the list
    // supports it.
    {.label = "walk_root_length",
     .op = QoFailOp::ListLength,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    {.label = "custom_root_length_with_info",
     .op = QoFailOp::ListLength,
     .customPrinterOnly = true,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    {.label = "custom_root_length_without_info",
     .op = QoFailOp::ListLength,
     .customPrinterOnly = true,
     .raised = kInjected},
    {.label = "custom_root_hasChildNodes",
     .op = QoFailOp::NodeHasChildNodes,
     .customPrinterOnly = true,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    // A block that ReadProperty cannot read leaves the properties and
    // both fields empty.
    {.label = "custom_block_hasChildNodes",
     .op = QoFailOp::NodeHasChildNodes,
     .nth = 2,
     .customPrinterOnly = true,
     .errorInfo = true,
     .setsLastError = true},
    {.label = "custom_block_child_length",
     .op = QoFailOp::ListLength,
     .nth = 2,
     .customPrinterOnly = true,
     .setsLastError = true},
    // On the walk a failing reader costs its element and its step.
    {.label = "walk_definition_hasChildNodes",
     .op = QoFailOp::NodeHasChildNodes,
     .nth = 2,
     .errorInfo = true,
     .outcome = kWithoutDefinition,
     .setsLastError = true},
    {.label = "walk_feature_hasChildNodes",
     .op = QoFailOp::NodeHasChildNodes,
     .nth = 3,
     .outcome = kWithoutFeature,
     .setsLastError = true},
    // An item that cannot be had is passed over by both paths.
    {.label = "walk_first_item", .op = QoFailOp::ListItem, .outcome = kWithoutDefinition},
    {.label = "custom_first_item",
     .op = QoFailOp::ListItem,
     .customPrinterOnly = true,
     .outcome = kBlockOnly},
};

INSTANTIATE_TEST_SUITE_P(Conventions, CapabilitiesFailure,
                         ::testing::ValuesIn(kCapabilitiesFailures), qo_test::ByLabel());

// Equal names of one record share one buffer.
TEST_F(CapabilitiesEntry, ARecordHoldsEachRepeatedNameOnce) {
  const std::string option = "<psf:Option name=\"psk:ISOA4\"/>";
  CapabilitiesPtr caps = Read(
      Capabilities("<psf:Feature name=\"psk:PageMediaSize\">" + option +
                   "</psf:Feature><psf:Feature name=\"ns0000:Tray\">" + option + "</psf:Feature>"),
      false);
  ASSERT_EQ(caps->features.size(), 2u);
  EXPECT_EQ(caps->features[0].options[0].name.GetString(),
            caps->features[1].options[0].name.GetString());
  EXPECT_EQ(Text(caps->features[1].options[0].name), WSTR("psk:ISOA4"));
}

}  // namespace
