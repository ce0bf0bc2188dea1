// The tool run inside the test's process, so that the test can make its
// allocations or the platform's calls fail.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output.h"
#include "tool.h"

namespace qo_test {

struct Run {
  int status;
  std::string out;
  std::string err;
  unsigned long allocations = 0;
};

inline std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// `arguments` without the program's name. `arm` is called just before the
// tool runs and `disarm` just after, before the test's own work goes on;
// what `disarm` answers becomes the run's allocations.
template <class Arm, class Disarm>
Run RunInProcess(std::vector<std::string> arguments, Arm&& arm, Disarm&& disarm) {
  arguments.insert(arguments.begin(), "ptpc");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  std::FILE* outFile = std::tmpfile();
  std::FILE* errFile = std::tmpfile();
  // Unbuffered as standard error is, so that a run's first complaint
  // allocates no buffer that outlives the run.
  std::setvbuf(errFile, nullptr, _IONBF, 0);
  auto out = std::make_unique<ptpc::Output>(fileno(outFile));
  arm();
  int status = ptpc::RunTool(static_cast<int>(argv.size()), argv.data(), *out, errFile);
  status = ptpc::Finish(*out, status, errFile);
  unsigned long allocations = disarm();
  return {status, Contents(outFile), Contents(errFile), allocations};
}

}  // namespace qo_test
