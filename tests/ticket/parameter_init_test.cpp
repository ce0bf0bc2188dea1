// psf:ParameterInit elements: which are recorded, and the copy count and
// devmode snapshot that they set.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"
#include "ticket/ticket_steps.h"

namespace {

using qo_test::IntegerValue;
using qo_test::Text;
using qo_test::TextValue;

// Reads the root's children as the ticket walk does: each element that is
// recorded is then applied.
PrintTicketData ReadInitializers(std::string_view body) {
  PrintTicketData ticket;
  for (const auto& element : qo_test::RootElements(body)) {
    // The result 1 means a record was appended, so back() is the one made from this element. On 0
    // the list is unchanged, and back() would be an earlier element's record, or undefined on an
    // empty list.
    if (qoptpc::ReadParameterInit(element, ticket.parameterInits) == 1) {
      qoptpc::ApplyParameterInit(ticket, ticket.parameterInits.back());
    }
  }
  return ticket;
}

// Both strings are pasted in as markup without escaping, so a row has to escape an ampersand
// itself, as SnapshotText does.
std::string Init(const char* name, const char* content) {
  return std::string("<psf:ParameterInit name=\"") + name + "\">" + content +
         "</psf:ParameterInit>";
}

constexpr const char* kCopies = "psk:JobCopiesAllDocuments";
constexpr const char* kSnapshot = "ns0000:PageDevmodeSnapshot";

// One row: the records expected in document order, then the two ticket fields once all of them
// were applied. A record may be listed and still change neither field.
struct InitCase {
  const char* label;
  std::string body;
  std::vector<SchemaParameterInit> recorded;
  std::int32_t copies;
  const WCHAR* snapshot;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.label; }

std::vector<InitCase> InitCases() {
  const WCHAR* copies = WSTR("psk:JobCopiesAllDocuments");
  const WCHAR* snapshot = WSTR("ns0000:PageDevmodeSnapshot");
  const char* three = "<psf:Value xsi:type=\"xsd:integer\">3</psf:Value>";
  // A copy count of 1 is what the ticket holds when no record touched it, so 1 and 0 mean
  // different things here. An untyped 3 is kept as text without an integer, so applying it moves
  // the count from 1 to 0; the typed but empty value is recorded as the integer 0 and does the
  // same. Without a value or a name nothing is recorded and 1 stays. Names match by exact text,
  // prefix and letter case included.
  return {
      {"CopiesTyped", Init(kCopies, three), {{copies, IntegerValue(3)}}, 3, WSTR("")},
      {"CopiesUntyped",
       Init(kCopies, "<psf:Value>3</psf:Value>"),
       {{copies, TextValue(WSTR("3"))}},
       0,
       WSTR("")},
      {"CopiesEmptyValue",
       Init(kCopies, "<psf:Value xsi:type=\"xsd:integer\"/>"),
       {{copies, IntegerValue(0)}},
       0,
       WSTR("")},
      {"CopiesWithoutValue", Init(kCopies, "<psf:Property name=\"psk:Value\"/>"), {}, 1, WSTR("")},
      {"WithoutName",
       "<psf:ParameterInit other=\"psk:JobCopiesAllDocuments\">" + std::string(three) +
           "</psf:ParameterInit>",
       {},
       1,
       WSTR("")},
      {"CopiesTwiceLastWins",
       Init(kCopies, "<psf:Value xsi:type=\"xsd:integer\">2</psf:Value>") +
           Init(kCopies, "<psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"),
       {{copies, IntegerValue(2)}, {copies, IntegerValue(5)}},
       5,
       WSTR("")},
      {"CopiesInOtherLetterCase",
       Init("psk:jobcopiesalldocuments", three),
       {{WSTR("psk:jobcopiesalldocuments"), IntegerValue(3)}},
       1,
       WSTR("")},
      {"SnapshotText",
       Init(kSnapshot, "<psf:Value xsi:type=\"xsd:string\">AAEC+/= x&amp;y==</psf:Value>"),
       {{snapshot, TextValue(WSTR("AAEC+/= x&y=="))}},
       1,
       WSTR("AAEC+/= x&y==")},
      // The text field is taken whatever the type: an integer has none.
      {"SnapshotThenIntegerSnapshot",
       Init(kSnapshot, "<psf:Value>abc</psf:Value>") + Init(kSnapshot, three),
       {{snapshot, TextValue(WSTR("abc"))}, {snapshot, IntegerValue(3)}},
       1,
       WSTR("")},
      {"SnapshotUnderAnotherPrefix",
       Init("psk:PageDevmodeSnapshot", "<psf:Value>abc</psf:Value>"),
       {{WSTR("psk:PageDevmodeSnapshot"), TextValue(WSTR("abc"))}},
       1,
       WSTR("")},
  };
}

class ParameterInits : public testing::TestWithParam<InitCase> {
 protected:
  // A member rather than a local of the test body, so it exists before the body runs and outlives
  // the DOM pointers made there.
  qo_test::ComScope com_;
};

TEST_P(ParameterInits, RecordAndApply) {
  const InitCase& c = GetParam();
  PrintTicketData ticket = ReadInitializers(c.body);
  // Fatal, because the loop below indexes both lists by the expected count.
  ASSERT_EQ(ticket.parameterInits.size(), c.recorded.size());
  for (std::size_t i = 0; i < c.recorded.size(); ++i) {
    EXPECT_EQ(Text(ticket.parameterInits[i].name), Text(c.recorded[i].name));
    qo_test::ExpectValue(ticket.parameterInits[i].value, c.recorded[i].value);
  }
  EXPECT_EQ(ticket.copies, c.copies);
  EXPECT_EQ(Text(ticket.devmodeSnapshot), Text(c.snapshot));
}

INSTANTIATE_TEST_SUITE_P(Table, ParameterInits, testing::ValuesIn(InitCases()), qo_test::ByLabel());

TEST(ParameterInitValue, UnreadableTextRecordsNothing) {
  qo_test::ComScope com;
  qo_test::FailpointScope failpoints;
  // Parsed before the failpoint is armed, so that the failure strikes the read under test and not
  // the loading of the document.
  qo_test::IXMLDOMNodePtr node =
      qo_test::FirstElement(Init(kCopies, "<psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"));
  ASSERT_TRUE(node);
  QoFailure failure;
  QoFailArm(QoFailOp::NodeNodeValue, &failure);
  std::vector<SchemaParameterInit> list;
  EXPECT_EQ(qoptpc::ReadParameterInit(node, list), 0);
  // Shows that the empty list comes from the failed read, since the same element is recorded in
  // the CopiesTyped row.
  EXPECT_EQ(QoFailFired(QoFailOp::NodeNodeValue), 1u);
  EXPECT_TRUE(list.empty());
}

}  // namespace
