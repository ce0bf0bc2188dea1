// scripts/run and scripts/deps, each copied into a tree of its own with what
// it calls replaced by stubs: what they run and say, without a build or an
// installation.
#include <string>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Bash;
using qo_test::ToolRun;

std::string Scripts() { return std::string(QO_EXAMPLES_DIR) + "/../scripts"; }

// A folder of the test's own, made empty, with `stubs/` in it.
std::string Fresh(const std::string& folder) {
  return "set -e\nf='" + folder + "'\nrm -rf \"$f\"\nmkdir -p \"$f/stubs\"\ncd \"$f\"\n" +
         "stub() { printf '#!/bin/sh\\n%s\\n' \"$2\" >\"stubs/$1\"; chmod +x \"stubs/$1\"; }\n";
}

// The build is stubbed; ptpc is the real one, where the build puts it.
TEST(ScriptsRun, ReadsFileNamesFromWhereItIsCalled) {
  std::string setup = Fresh(qo_test::TestFile("-tree")) +
                      "mkdir -p tree/scripts tree/build/bin tree/examples here\n" + "cp '" +
                      Scripts() + "/run' tree/scripts/\n" +
                      "printf '#!/bin/sh\\n' >tree/scripts/deps && chmod +x tree/scripts/deps\n" +
                      "ln -s \"$PTPC\" tree/build/bin/ptpc\n" + "stub cmake 'exit 0'\n" + "cp '" +
                      qo_test::Example("print-ticket.xml") + "' here/doc.xml\n" +
                      "cp here/doc.xml tree/examples/print-ticket.xml\n" +
                      "export PATH=\"$f/stubs:$PATH\"\ncd here\n";
  ToolRun check = Bash(setup + "../tree/scripts/run check doc.xml\n");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "doc.xml: loads (PrintTicket)\n");
  ToolRun example = Bash(setup + "../tree/scripts/run\n");
  EXPECT_EQ(example.status, 0) << example.err;
  EXPECT_NE(example.out.find("\"copies\":2,"), std::string::npos) << example.out;
}

// Not root and nothing installed: the line to run names sudo only where
// there is one; a minimal Debian has none.
TEST(ScriptsDeps, NamesSudoOnlyWhereItIsInstalled) {
  std::string setup = Fresh(qo_test::TestFile("-deps")) +
                      "stub id 'echo 1000'\nstub dpkg-query 'exit 1'\n" +
                      "ln -s \"$(command -v grep)\" stubs/grep\n" + "bash=\"$(command -v bash)\"\n";
  const struct {
    const char* label;
    std::string sudo;
    std::string advice;
  } cases[] = {
      {"without sudo", "",
       "missing packages; install them as root with:\n  apt-get install -y g++ "},
      {"with sudo", "stub sudo 'exit 1'\n",
       "missing packages; install them with:\n  sudo apt-get install -y g++ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ToolRun run =
        Bash(setup + c.sudo + "PATH=\"$f/stubs\" \"$bash\" '" + Scripts() + "/deps' libfoo-dev\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.advice, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" libfoo-dev\n"), std::string::npos) << run.err;
  }
}

}  // namespace
