// features, diff and validate on every fuzz reproducer, as either document:
// an answer or trouble, never a crash, a hang or a sanitizer's report.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Example;
using qo_test::ToolRun;

// Each path comes back in single quotes, ready for the shell. The folder is found beside the
// examples, so QO_EXAMPLES_DIR must not end in a slash: parent_path() would then drop only that
// slash.
std::vector<std::string> Reproducers() {
  std::filesystem::path folder =
      std::filesystem::path(QO_EXAMPLES_DIR).parent_path() / "fuzz" / "regressions";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") files.push_back("'" + entry.path().string() + "'");
  }
  return files;
}

TEST(PtpcAnswers, SurviveEveryFuzzReproducerAsEitherDocument) {
  std::vector<std::string> files = Reproducers();
  // Without this an empty folder would pass, since the loop would run nothing.
  ASSERT_FALSE(files.empty());
  std::string ticket = "'" + Example("print-ticket.xml") + "'";
  std::string caps = "'" + Example("print-capabilities.xml") + "'";
  for (const std::string& file : files) {
    const std::string commands[] = {
        "features " + file,
        "features --format json " + file,
        "diff ticket " + file + " " + ticket,
        "diff --format json caps " + caps + " " + file,
        "diff caps " + file + " " + file,
        "validate " + file + " " + caps,
        "validate --format json " + ticket + " " + file,
    };
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      // A hang ends with timeout's 124, which no answer has.
      ToolRun run = qo_test::RunCommandLine("timeout 60 " + std::string(QO_PTPC_PATH) + " " +
                                            command + " </dev/null");
      EXPECT_GE(run.status, 0);
      // Answers stay within 0 to 2, so this bound catches a timeout's 124 as well as a crash,
      // which a shell reports as 128 plus the signal, such as 139 for a segmentation fault.
      EXPECT_LE(run.status, 2);
      // Searched for in the text because the status may not tell: UBSan by default prints its
      // runtime error and lets the program go on.
      EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
      EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
    }
  }
}

}  // namespace
