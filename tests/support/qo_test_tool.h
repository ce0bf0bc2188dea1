// Running the ptpc tool as a process, as a person or a script does.
#pragma once

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_files.h"

namespace qo_test {

struct ToolRun {
  int status;  // the exit status, -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// A file of the running test's own: tests run in parallel processes.
inline std::string TestFile(const std::string& suffix) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return testing::TempDir() + "ptpc-" + name + suffix;
}

// Runs a shell command line; what it writes to standard error is kept.
inline ToolRun RunCommandLine(const std::string& command) {
  std::string errPath = TestFile(".stderr");
  FILE* pipe = popen((command + " 2>'" + errPath + "'").c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errPath)};
}

// Runs ptpc with `arguments` (already quoted for the shell) and standard
// input from `input`.
inline ToolRun Ptpc(const std::string& arguments, const std::string& input = "/dev/null") {
  return RunCommandLine(std::string(QO_PTPC_PATH) + " " + arguments + " <'" + input + "'");
}

// Runs a bash script in which $PTPC names the tool, with SIGPIPE at its
// default or ignored, as a shell or its parent may have left it.
inline ToolRun Bash(const std::string& script, bool ignoreSigpipe = false) {
  std::string path = TestFile(".sh");
  std::ofstream(path) << script;
  setenv("PTPC", QO_PTPC_PATH, 1);
  auto previous = std::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
  ToolRun run = RunCommandLine("bash '" + path + "' </dev/null");
  std::signal(SIGPIPE, previous);
  return run;
}

// A file of the tool's sources (its manual page, its completion).
inline std::string ToolSource(const std::string& name) {
  return (std::filesystem::path(QO_EXAMPLES_DIR).parent_path() / "tools" / "ptpc" / name).string();
}

}  // namespace qo_test
