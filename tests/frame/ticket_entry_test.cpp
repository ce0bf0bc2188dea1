/*
 * Feeds small XML documents from memory to getPrintTicket and checks the record that comes back,
 * its fallback to defaults and its behaviour when a platform call fails. The plain tests go from
 * an XML string through a stream to a record held by a unique_ptr, then compare lists and numeric
 * fields. The failure tests take a baseline of references, live counts and last error, arm one
 * failpoint, make the call and compare against a table row. The baseline has to come before the
 * arming, and the arming just before the call, or setup work would be counted as part of the
 * reading.
 */
#include <QoPTPCParser.h>

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"

namespace {

using qo_test::Text;
using qo_test::Ticket;
using TicketPtr = std::unique_ptr<PrintTicketData>;

// The caller owns the record. The local stream pointer is gone when this returns, so each check on
// the result also relies on the record standing without its stream.
TicketPtr Read(const std::string& xml) {
  IStreamPtr stream = qo_test::StreamOf(xml);
  return TicketPtr(getPrintTicket(stream));
}

void ExpectDefaults(const PrintTicketData& ticket) {
  EXPECT_TRUE(ticket.parameterInits.empty());
  EXPECT_TRUE(ticket.features.empty());
  EXPECT_TRUE(ticket.properties.empty());
  // The copy count is the one number whose default is not 0: a ticket that says nothing about
  // copies means one copy.
  EXPECT_EQ(ticket.copies, 1);
  EXPECT_TRUE(ticket.devmodeSnapshot.IsEmpty());
  EXPECT_TRUE(ticket.mediaSizeName.IsEmpty());
  for (std::int32_t field :
       {ticket.collate, ticket.duplex, ticket.inputBin, ticket.orientation, ticket.pageScaling,
        ticket.trueTypeFontMode, ticket.deviceFontSubstitution, ticket.outputColor,
        ticket.deviceBitsPerPixel, ticket.driverBitsPerPixel, ticket.mediaWidth, ticket.mediaHeight,
        ticket.resolutionX, ticket.resolutionY}) {
    EXPECT_EQ(field, 0);
  }
}

// Landscape maps to orientation 0, which is also the default, so orientation alone cannot show
// that this feature was read. Tests using it look at the feature list instead.
const std::string kLandscape =
    "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>";

class TicketEntry : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, and both outlast the streams and
  // records local to a test body.
  qo_test::ComScope com_;
  qo_test::FailpointScope disarm_;
};

TEST_F(TicketEntry, GivesDefaultsWhenThereIsNothingToRead) {
  ExpectDefaults(*TicketPtr(getPrintTicket(nullptr)));
  const char* documents[] = {
      "",
      "<psf:PrintTicket",
      "not xml at all",
      "<a/><b/>",
      "<psf:PrintTicket xmlns:psf=\"urn:x\"/>",
      "<psf:PrintTicket xmlns:psf=\"urn:x\"><!-- only a comment --></psf:PrintTicket>",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    ExpectDefaults(*Read(document));
  }
}

TEST_F(TicketEntry, GivesDefaultsWithoutComOnTheThread) {
  std::string xml = Ticket(kLandscape);
  // com_ was set up on the test's own thread, and this new thread does no such setup. The ticket
  // holds a feature, yet the record must come back as defaults without an exception, which would
  // end the process here. Joining at once keeps xml, captured by reference, alive for the thread.
  std::thread([&] { ExpectDefaults(*Read(xml)); }).join();
}

TEST_F(TicketEntry, ReadsTheRoadOfOneTicket) {
  TicketPtr ticket = Read(Ticket(kLandscape));
  ASSERT_EQ(ticket->features.size(), 1u);
  EXPECT_EQ(Text(ticket->features[0].name), WSTR("psk:PageOrientation"));
  ASSERT_EQ(ticket->features[0].options.size(), 1u);
  EXPECT_EQ(Text(ticket->features[0].options[0].name), WSTR("psk:Landscape"));
  EXPECT_EQ(ticket->orientation, 0);
  EXPECT_EQ(ticket->copies, 1);
}

TEST_F(TicketEntry, RewindsAStreamReadToItsEnd) {
  std::string xml = Ticket(
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option "
      "name=\"psk:Portrait\"/></psf:Feature>");
  IStreamPtr stream = qo_test::StreamOf(xml);
  LARGE_INTEGER zero{};
  // With the position at the end, a load that did not rewind would find no document and give
  // orientation 0. Portrait is used because its value, 1, differs from that default.
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_END, nullptr), S_OK);
  TicketPtr ticket(getPrintTicket(stream));
  EXPECT_EQ(ticket->orientation, 1);
}

TEST_F(TicketEntry, DispatchesRootChildrenByNameWithoutRegardToCase) {
  std::string xml = Ticket(
      "<psf:feature name=\"lower\"/>"
      "<PSF:FEATURE" QO_PSF_AS("PSF") " name=\"upper\"/>"
      "<p:Feature" QO_PSF_AS("p") " name=\"other prefix\"/>"
      "<Feature "
      "xmlns=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
      " name=\"default namespace\"/>"
      "text<!-- comment --><?pi data?>"
      "<psf:Property name=\"outer\"><psf:Feature name=\"nested\"/></psf:Property>"
      "<psf:ParameterDef name=\"not a ticket element\"/>"
      "<psf:PARAMETERINIT name=\"psk:JobCopiesAllDocuments\">"
      "<psf:Value xsi:type=\"xsd:integer\">4</psf:Value></psf:PARAMETERINIT>");
  TicketPtr ticket = Read(xml);
  // Of the four root features only psf:feature and PSF:FEATURE count. The p: prefix and the
  // unprefixed form are dropped, so the match is on the name as written, prefix included, and not
  // on the namespace.
  ASSERT_EQ(ticket->features.size(), 2u);
  EXPECT_EQ(Text(ticket->features[0].name), WSTR("lower"));
  EXPECT_EQ(Text(ticket->features[1].name), WSTR("upper"));
  ASSERT_EQ(ticket->properties.size(), 1u);
  EXPECT_EQ(Text(ticket->properties[0].name), WSTR("outer"));
  // The Feature inside the outer property shows up neither here nor among the root features.
  EXPECT_TRUE(ticket->properties[0].properties.empty());
  ASSERT_EQ(ticket->parameterInits.size(), 1u);
  // 4 rather than the default 1 shows that the upper-case PARAMETERINIT was applied to the field
  // as well as listed.
  EXPECT_EQ(ticket->copies, 4);
}

TEST_F(TicketEntry, LaterFeaturesOverwriteWhatEarlierOnesSet) {
  TicketPtr ticket = Read(Ticket(
      "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">"
      "<psf:Option name=\"psk:TwoSidedLongEdge\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
      "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:ReverseLandscape\"/>"
      "</psf:Feature>"
      "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">"
      "<psf:Option name=\"psk:Unlisted\"/></psf:Feature>"));
  EXPECT_EQ(ticket->features.size(), 4u);
  // Portrait sets 1, then ReverseLandscape sets 2, and the last one stands.
  EXPECT_EQ(ticket->orientation, 2);
  // TwoSidedLongEdge sets 2. The later option psk:Unlisted has no value of its own and leaves the
  // 2 in place instead of resetting it to 0, though its feature is still listed.
  EXPECT_EQ(ticket->duplex, 2);
}

TEST_F(TicketEntry, ReadsACapabilitiesDocumentAsFarAsATicketGoes) {
  TicketPtr ticket =
      Read(qo_test::Capabilities("<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\"/>" +
                                 kLandscape + "<psf:Property name=\"psf:PrintSchemaVersion\"/>"));
  // The ParameterDef is passed over and not taken for a ParameterInit, while the feature and the
  // property are read even under a capabilities root.
  EXPECT_TRUE(ticket->parameterInits.empty());
  EXPECT_EQ(ticket->features.size(), 1u);
  EXPECT_EQ(ticket->properties.size(), 1u);
}

TEST_F(TicketEntry, ReturnsDistinctDeepCopies) {
  std::string xml = Ticket(
      "<psf:Property name=\"a\"><psf:Property name=\"b\"><psf:Value>deep</psf:Value>"
      "</psf:Property></psf:Property>");
  IStreamPtr stream = qo_test::StreamOf(xml);
  TicketPtr first(getPrintTicket(stream));
  TicketPtr second(getPrintTicket(stream));
  ASSERT_NE(first.get(), second.get());
  ASSERT_EQ(second->properties.size(), 1u);
  // Destroying the first record before looking into the second would expose nested properties or
  // text shared between them.
  first.reset();
  ASSERT_EQ(second->properties[0].properties.size(), 1u);
  EXPECT_EQ(Text(second->properties[0].properties[0].value.text), WSTR("deep"));
}

// What the host sees when a platform call fails, and that it leaks nothing
// and leaves the stream's references as they were.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8004DEADu);

// A row names what differs from a failure that nothing shows of: the first
// call fails, no error leaves getPrintTicket, the record is empty and the
// last-error value is untouched.
struct FailureCase {
  const char* label;
  QoFailOp op;
  // Counted from 1, starting when the failpoint is armed.
  unsigned long nth = 1;
  bool errorInfo = false;    // the failing object supports error information
  HRESULT raised = S_OK;     // the _com_error that leaves getPrintTicket, S_OK for none
  bool expectInfo = false;   // ... carrying the error information
  // Compared only when a record was returned, so rows that expect an error leave both counts at 0.
  std::size_t features = 0;  // otherwise, what the record holds
  std::size_t properties = 0;
  bool setsLastError = false;  // the HRESULT becomes the thread's last-error value
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class TicketFailure : public TicketEntry, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TicketFailure, EndsAsTheConventionsSay) {
  const FailureCase& c = GetParam();
  IStreamPtr stream = qo_test::StreamOf(Ticket(kLandscape + "<psf:Property name=\"p\"/>"));
  ULONG refs = qo_test::RefCount(stream);
  qo_test::LiveCounts live;
  // Clears what earlier code on this thread left, so the check below sees only what this call
  // sets.
  SetLastError(0);
  qo_test::ArmFailure(c.op, kInjected, c.nth, c.errorInfo);
  TicketPtr ticket;
  // If getPrintTicket throws, reset is never reached and ticket stays null.
  qo_test::Raised raised = qo_test::RaisedBy([&] { ticket.reset(getPrintTicket(stream)); });
  unsigned long fired = QoFailFired(c.op);
  QoFailDisarmAll();
  // Without this a row could pass with no failure at all: "async" expects one feature, one
  // property and no error, exactly what an undisturbed read gives.
  EXPECT_EQ(fired, 1u) << "the failpoint did not fire";
  EXPECT_EQ(raised.hr, c.raised);
  EXPECT_EQ(raised.withInfo, c.expectInfo);
  if (ticket) {
    EXPECT_EQ(ticket->features.size(), c.features);
    EXPECT_EQ(ticket->properties.size(), c.properties);
  }
  EXPECT_EQ(GetLastError(), c.setsLastError ? static_cast<DWORD>(kInjected) : 0u);
  EXPECT_EQ(qo_test::RefCount(stream), refs);
  // The thread may still hold an error object from the failure, so it is dropped before the live
  // counts are compared.
  qo_test::ClearErrorInfo();
  live.ExpectUnchanged();
}

// The ticket read by each row has two root children, the orientation feature and then property p,
// so an undisturbed read gives 1 and 1. Losing the first child leaves 0 and 1. For hasChildNodes
// the first call is on the root, whose failure is raised, and the second is on the feature, whose
// failure costs only that element. The allocation row expects E_OUTOFMEMORY and not the injected
// code. Designated initializers must follow the order of the fields in FailureCase.
const FailureCase kTicketFailures[] = {
    // The walk's own checked calls reach the host, with the error
    // information only when the failing object supports it.
    {.label = "root_hasChildNodes_with_info",
     .op = QoFailOp::NodeHasChildNodes,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    {.label = "root_hasChildNodes_without_info",
     .op = QoFailOp::NodeHasChildNodes,
     .raised = kInjected},
    {.label = "child_list_length",
     .op = QoFailOp::ListLength,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    // So do the checked calls of the loading.
    {.label = "setProperty",
     .op = QoFailOp::DocSetProperty,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    {.label = "load",
     .op = QoFailOp::DocLoad,
     .errorInfo = true,
     .raised = kInjected,
     .expectInfo = true},
    {.label = "load_argument_copy",
     .op = QoFailOp::VariantCopy,
     .errorInfo = true,
     .raised = kInjected},
    // The failed conversion itself leaves its reason as the last error.
    {.label = "property_name_conversion",
     .op = QoFailOp::AnsiConversion,
     .raised = kInjected,
     .setsLastError = true},
    {.label = "property_name_allocation", .op = QoFailOp::BstrAlloc, .raised = E_OUTOFMEMORY},
    // Creation failures and the unchecked calls give what could be read.
    {.label = "creation", .op = QoFailOp::CoCreateInstance},
    {.label = "running", .op = QoFailOp::OleRun},
    {.label = "document_interface", .op = QoFailOp::QueryDocument2},
    {.label = "async", .op = QoFailOp::DocPutAsync, .features = 1, .properties = 1},
    {.label = "root", .op = QoFailOp::DocDocumentElement},
    {.label = "child_list", .op = QoFailOp::NodeChildNodes},
    {.label = "first_child_item", .op = QoFailOp::ListItem, .properties = 1},
    {.label = "first_child_name", .op = QoFailOp::NodeNodeName, .properties = 1},
    // Inside a reader a failure costs only that element and is left as
    // the thread's last-error value.
    {.label = "feature_hasChildNodes",
     .op = QoFailOp::NodeHasChildNodes,
     .nth = 2,
     .errorInfo = true,
     .properties = 1,
     .setsLastError = true},
    {.label = "feature_name_lookup",
     .op = QoFailOp::MapGetNamedItem,
     .errorInfo = true,
     .properties = 1,
     .setsLastError = true},
};

// GoogleTest wants generated case names to be unique and made of letters, digits and underscores,
// so new labels should keep to that.
INSTANTIATE_TEST_SUITE_P(Conventions, TicketFailure, ::testing::ValuesIn(kTicketFailures),
                         qo_test::ByLabel());

TEST_F(TicketEntry, IgnoresAFailingRewind) {
  std::string xml = Ticket(kLandscape);
  IStreamPtr stream = qo_test::StreamOf(xml);
  QoFailure fail;
  QoFailArm(QoFailOp::StreamSeek, &fail);
  TicketPtr fromStart(getPrintTicket(stream));
  // A new stream already stands at its start, so the failed seek costs nothing.
  EXPECT_EQ(fromStart->features.size(), 1u);
  // Armed again so that the second call's seek fails too. The first load has left the position at
  // the end, so this time nothing is left to read.
  QoFailArm(QoFailOp::StreamSeek, &fail);
  TicketPtr fromEnd(getPrintTicket(stream));  // read from where the last load left it
  ExpectDefaults(*fromEnd);
}

}  // namespace
