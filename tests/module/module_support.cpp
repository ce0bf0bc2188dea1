/*
 * Builds throwaway directory trees and runs programs from them as child processes, so that a test
 * sees what a newly started process makes of a given layout. RunChild prepares the environment and
 * the redirections, spawns, waits, and only then reads the two output files back. A ScratchTree
 * deletes its directory when destroyed, so it has to outlive the run that uses it.
 */
#include "module_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "qo_test_files.h"

extern char** environ;

namespace qo_module_test {
namespace fs = std::filesystem;
namespace {

// An inherited LD_LIBRARY_PATH could lead the child to modules outside its tree. A caller that
// wants one passes it in `extra`, which is added unfiltered.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH=")) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

// Owns the list of redirections for posix_spawn. Copying is deleted because two objects would
// destroy the same list.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // Only records the open; the child carries it out at start. The mode 0600 matters just where
  // `flags` has O_CREAT.
  void Open(int fd, const fs::path& path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0600);
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ScratchTree::ScratchTree() {
  // mkdtemp replaces the six X's in place, so the string must be writable and holds the real name
  // afterwards.
  std::string pattern = testing::TempDir() + "qo-module-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
  root_ = pattern;
}

ScratchTree::~ScratchTree() {
  // The overload with an error code does not throw for a failed removal, which a destructor must
  // not let out.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ScratchTree::Copy(const std::string& from, const std::string& relative) const {
  fs::path to = root_ / relative;
  fs::create_directories(to.parent_path());
  // Throws if the target already exists, so a layout cannot silently put two files at one place.
  fs::copy_file(fs::canonical(from), to);
}

ChildRun RunChild(const fs::path& program, const std::vector<std::string>& extraEnvironment,
                  const fs::path& outputDirectory) {
  std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
  // These pointers refer into the strings of `environment`, which must stay unchanged until the
  // spawn. The list ends with a null, hence the extra slot.
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};

  fs::path out = outputDirectory / "child.stdout";
  fs::path err = outputDirectory / "child.stderr";
  FileActions actions;
  actions.Open(0, "/dev/null", O_RDONLY);
  actions.Open(1, out, O_WRONLY | O_CREAT | O_TRUNC);
  actions.Open(2, err, O_WRONLY | O_CREAT | O_TRUNC);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), actions.get(), nullptr, argv, envp.data()) != 0) {
    ADD_FAILURE() << "cannot run " << path;
    return {-1, "", ""};
  }
  int status = 0;
  waitpid(child, &status, 0);
  // An exit with 127 gives 127; an end by signal 11 gives -11.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return {code, qo_test::ReadFile(out), qo_test::ReadFile(err)};
}

}  // namespace qo_module_test
