// Running the ptpc tool as a process, as a person or a script does.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_files.h"

namespace qo_test {

struct ToolRun {
  int status;  // the exit status, -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs ptpc with `arguments` (already quoted for the shell) and standard
// input from `input`.
inline ToolRun Ptpc(const std::string& arguments, const std::string& input = "/dev/null") {
  // Tests run in parallel processes, so each needs a file of its own.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::string errPath = testing::TempDir() + "ptpc-" + name + ".stderr";
  std::string command = std::string(QO_PTPC_PATH) + " " + arguments + " <'" + input + "' 2>'" +
                        errPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errPath)};
}

}  // namespace qo_test
