// Support of the module tests: scratch directory trees to lay modules out
// in, and child processes run from them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qo_module_test {

struct ChildRun {
  int status;  // the exit status, or minus the signal that ended the child
  std::string out;
  std::string err;
};

// A new directory under the test's temporary directory, removed with the
// object.
class ScratchTree {
 public:
  ScratchTree();
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;
  ~ScratchTree();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
  // Copies the file (links followed) to `relative`, making its directories.
  void Copy(const std::string& from, const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

// Runs `program` without arguments, with this process's environment less
// LD_LIBRARY_PATH, plus `extraEnvironment` ("NAME=value"). Its output is
// kept in `outputDirectory`.
ChildRun RunChild(const std::filesystem::path& program,
                  const std::vector<std::string>& extraEnvironment,
                  const std::filesystem::path& outputDirectory);

}  // namespace qo_module_test
