// Output and memory grow with the input, never with a product of two of
// its counts: one long name over many options costs its length once in
// every view, however many lines or findings stand under it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ptpc_documents.h"
#include "qo_sanitized.h"

namespace {

using namespace qo_test;

// A feature with a name far past the cut over `count` options, as the
// capabilities offer it (every option constrained, so that each table row
// has a cell after the name) and as two tickets choose options it does not
// offer; and as many media sizes, the first with a display name as long.
struct LongNameDocuments {
  std::string caps, a, b;
  std::size_t bytes = 0;  // of the three

  LongNameDocuments(std::size_t nameLength, int count) {
    std::string name = "ns:" + std::string(nameLength - 3, 'L');
    std::string offered, chosenA, chosenB, sizes;
    for (int i = 0; i < count; ++i) {
      std::string shown = i == 0 ? std::string(nameLength, 'D') : "A" + std::to_string(i);
      sizes += Option("ns:m" + std::to_string(i),
                      Property("psk:DisplayName", Value("xsd:string", shown)));
      offered += Option("ns:o" + std::to_string(i), "", "psk:DeviceSettings");
      chosenA += Option("ns:a" + std::to_string(i));
      chosenB += Option("ns:b" + std::to_string(i));
    }
    std::string suffix = "-" + std::to_string(count);
    std::string offers = Feature(name, offered) + Feature("psk:PageMediaSize", sizes);
    caps = Capabilities(suffix + "-caps", offers);
    a = Ticket(suffix + "-a", Feature(name, chosenA));
    b = Ticket(suffix + "-b", Feature(name, chosenB));
    bytes = Document("PrintCapabilities", offers).size() +
            Document("PrintTicket", Feature(name, chosenA)).size() * 2;
  }
};

struct View {
  const char* label;
  std::string (*arguments)(const LongNameDocuments&);
  int status;
};

const View kViews[] = {
    {"features text", [](const LongNameDocuments& d) { return "features " + d.caps; }, 0},
    {"features json", [](const LongNameDocuments& d) { return "features --format json " + d.caps; }, 0},
    {"caps text", [](const LongNameDocuments& d) { return "caps --format text " + d.caps; }, 0},
    {"ticket text", [](const LongNameDocuments& d) { return "ticket --format text " + d.a; }, 0},
    {"diff text", [](const LongNameDocuments& d) { return "diff ticket " + d.a + " " + d.b; }, 1},
    {"diff json", [](const LongNameDocuments& d) { return "diff --format json ticket " + d.a + " " + d.b; }, 1},
    {"validate text", [](const LongNameDocuments& d) { return "validate " + d.a + " " + d.caps; }, 1},
    {"validate json",
     [](const LongNameDocuments& d) { return "validate --format json " + d.a + " " + d.caps; }, 1},
};

// Output bytes per input byte stay small whatever the count (without the
// cut they grow with it: 40 and 57 for the options table, 57 and 104 for
// diff), and the long name shows cut once.
TEST(PtpcGrowth, OutputStaysWithinASmallMultipleOfTheInput) {
  constexpr double kMostPerInputByte = 8;
  for (int count : {100, 400}) {
    LongNameDocuments documents(4000, count);
    for (const View& view : kViews) {
      SCOPED_TRACE(std::string(view.label) + ", " + std::to_string(count) + " options");
      ToolRun run = Ptpc(view.arguments(documents));
      ASSERT_EQ(run.status, view.status) << run.err;
      EXPECT_LE(static_cast<double>(run.out.size()), kMostPerInputByte * documents.bytes);
    }
  }
}

// The cut keeps the first 64 characters, and says how long the name is;
// the JSON records keep it whole.
TEST(PtpcGrowth, CutsALongNameOnceInEveryTextView) {
  LongNameDocuments documents(1000, 2);
  std::string cut = "ns:" + std::string(61, 'L') + "\u2026(1000 characters)";
  for (const View& view : kViews) {
    SCOPED_TRACE(view.label);
    ToolRun run = Ptpc(view.arguments(documents));
    bool json = std::string(view.label).find("json") != std::string::npos;
    bool whole = run.out.find(std::string(1000 - 3, 'L')) != std::string::npos;
    // The JSON of features holds the record's names whole.
    bool recordPieces = std::string(view.label) == "features json";
    EXPECT_EQ(whole, recordPieces) << run.out;
    if (!json) {
      EXPECT_NE(run.out.find(cut), std::string::npos) << run.out;
    }
  }
  ToolRun record = Ptpc("caps " + documents.caps);
  EXPECT_NE(record.out.find(std::string(1000 - 3, 'L')), std::string::npos);
  // A name that is quoted for its space is cut inside the quotes.
  std::string spaced = "ns:a b" + std::string(70, 'Q');
  ToolRun quoted = Ptpc("validate " + Ticket("-spaced", Feature(spaced, Option("ns:x"))) + " " +
                        documents.caps);
  EXPECT_EQ(quoted.out.substr(quoted.out.find(": ") + 2),
            "feature \"ns:a b" + std::string(58, 'Q') + "\u2026\"(76 characters) is not offered\n");
}

// Memory too: a diff or a validation of 20,000 options under a name of
// 50,000 characters held a line of that name per option (2 GB); within a
// small address space the tool now gives its answer.
TEST(PtpcGrowth, MemoryStaysWithinASmallMultipleOfTheInput) {
#ifdef QO_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit in a small address space";
#endif
  LongNameDocuments documents(50000, 2000);
  for (const char* label : {"diff json", "validate json", "features text"}) {
    SCOPED_TRACE(label);
    const View* view = nullptr;
    for (const View& v : kViews) {
      if (std::string(v.label) == label) view = &v;
    }
    ToolRun run = Bash("ulimit -v 131072; \"$PTPC\" " + view->arguments(documents) +
                       " | wc -c; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(run.status, view->status) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

// Time too: options were looked up by their feature's name and their own,
// comparing a long feature name once an option (a name of a million
// characters over 20,000 options took 189 s).
TEST(PtpcGrowth, ValidateComparesALongFeatureNameOnceAFeature) {
  LongNameDocuments documents(1000000, 4000);
  ToolRun run = Bash("timeout 20 \"$PTPC\" validate " + documents.a + " " + documents.caps +
                     " | wc -l; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "4000\n");
}

}  // namespace
