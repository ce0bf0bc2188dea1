// How ptpc takes in a document: the size limit, checked before a file is
// read and counted while standard input is, and one copy of the document
// in memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

#include "qo_sanitized.h"

extern char** environ;

namespace {

using qo_test::Bash;
using qo_test::Example;
using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::ToolRun;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

const std::string kTooLarge = ": larger than ";

TEST(PtpcInput, RefusesAFilePastTheLimitAndReadsOneAtIt) {
  std::string ticket = Example("print-ticket.xml");
  std::string size = std::to_string(ReadFile(ticket).size());
  std::string smaller = std::to_string(ReadFile(ticket).size() - 1);
  std::string refusedAt1k = "ptpc: cannot read " + ticket + kTooLarge + "1024 bytes (see --max-size)\n";
  struct Case {
    std::string arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"check --max-size " + size + " " + Quote(ticket), 0, ""},
      {"check --max-size " + smaller + " " + Quote(ticket), 2,
       "ptpc: cannot read " + ticket + kTooLarge + smaller + " bytes (see --max-size)\n"},
      {"caps --max-size 1k " + Quote(ticket) + " " + Quote(ticket), 2, refusedAt1k + refusedAt1k},
      {"ticket --max-size=1G " + Quote(ticket), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  // Past what the platform's memory stream could hold.
  ToolRun tooHigh = Ptpc("caps --max-size 4G x.xml");
  EXPECT_EQ(tooHigh.status, 2);
  EXPECT_EQ(tooHigh.err.rfind("ptpc: --max-size: ", 0), 0u) << tooHigh.err;
}

// A line break or another control character in a file name cannot split a
// line or act on a terminal: text lines and messages quote such a name with
// the escapes of every text view, JSON keeps it as given.
TEST(PtpcInput, QuotesAFileNameThatHoldsAControlCharacter) {
  std::string dir = qo_test::TestFile("");
  std::string broken = dir + "-broken\nx.xml";
  std::ofstream(broken) << "x";
  std::string missing = dir + "-missing\t.xml";
  std::string deleted = dir + "-del\x7F\xC2\x9B.xml";
  std::string quotedBroken = "\"" + dir + "-broken\\nx.xml\"";
  std::string quotedMissing = "\"" + dir + "-missing\\t.xml\"";
  std::string quotedDeleted = "\"" + dir + "-del\\u007f\\u009b.xml\"";
  ToolRun check = Ptpc("check " + Quote(broken) + " " + Quote(missing) + " " + Quote(deleted));
  EXPECT_EQ(check.out, quotedBroken + ":1:2: text is not allowed before the root element\n");
  EXPECT_EQ(check.err, "ptpc: cannot read " + quotedMissing + ": No such file or directory\n" +
                           "ptpc: cannot read " + quotedDeleted + ": No such file or directory\n");
  ToolRun ticket = Ptpc("ticket -H " + Quote(broken));
  EXPECT_EQ(ticket.err, quotedBroken + ":1:2: text is not allowed before the root element\n");
  EXPECT_EQ(ticket.out.rfind("{\"file\":" + quotedBroken + ",\"loaded\":false,", 0), 0u) << ticket.out;
  std::remove(broken.c_str());
}

// A sparse file one byte past the largest limit costs no disk. Reading it
// would take 4 GiB, which the address space is too small for (a sanitizer's
// shadow memory does not fit in it either, so there the limit stays off):
// only the size told before reading lets the refusal through, under the
// default limit and the largest. A pipe is held to the default limit too.
TEST(PtpcInput, RefusesAHugeFileWithoutReadingIt) {
  std::string path = qo_test::TestFile(".xml");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{0xFFFFFFFF} + 1), 0);
  ::close(fd);
#ifdef QO_SANITIZED
  const char* limit = "";
#else
  const char* limit = "ulimit -v 1048576; ";
#endif
  ToolRun run = Bash(std::string(limit) + "\"$PTPC\" check " + Quote(path) +
                     "; \"$PTPC\" check --max-size 4294967295 " + Quote(path) +
                     "; head -c 67108865 /dev/zero | \"$PTPC\" check -; echo \"status $?\"");
  std::remove(path.c_str());
  EXPECT_EQ(run.out, "status 2\n");
  EXPECT_EQ(run.err, "ptpc: cannot read " + path + kTooLarge + "67108864 bytes (see --max-size)\n" +
                         "ptpc: cannot read " + path + kTooLarge + "4294967295 bytes (see --max-size)\n" +
                         "ptpc: cannot read <stdin>" + kTooLarge + "67108864 bytes (see --max-size)\n");
}

// Standard input is refused as soon as it passes the limit: neither an
// endless writer nor one that stops right after the limit is waited for.
TEST(PtpcInput, StopsReadingStandardInputAtTheLimit) {
  ToolRun run = Bash(
      "yes | \"$PTPC\" check --max-size 1M -; echo \"status $?\"\n"
      "{ head -c 1001 /dev/zero; sleep 3; } | (timeout 2 \"$PTPC\" check --max-size 1000 -; echo \"status $?\")\n");
  EXPECT_EQ(run.out, "status 2\nstatus 2\n");
  EXPECT_EQ(run.err,
            "ptpc: cannot read <stdin>" + kTooLarge + "1048576 bytes (see --max-size)\n"
            "ptpc: cannot read <stdin>" + kTooLarge + "1000 bytes (see --max-size)\n");
}

// The peak resident memory of ptpc, in bytes, reading the file at `path`
// as standard input: the file itself, whose size the system tells, or
// through a pipe, whose size it does not.
std::uint64_t PeakReading(const std::vector<std::string>& arguments, const std::string& path, bool pipe) {
  int ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe) {
    EXPECT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(QO_PTPC_PATH)};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, QO_PTPC_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe) {
    ::close(ends[0]);
    std::string bytes = ReadFile(path);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// A document of 64 MiB, nearly all white space after a tiny root, costs the
// parser almost nothing, so the tool's peak is its own copy of the bytes
// and its fixed cost: a second copy (a buffer, and a memory stream over a
// copy of it) would add another 64 MiB.
TEST(PtpcInput, HoldsOneCopyOfTheDocument) {
#ifdef QO_SANITIZED
  GTEST_SKIP() << "a sanitizer's own memory hides the tool's";
#endif
  constexpr std::uint64_t kSize = std::uint64_t{64} << 20;
  std::string path = qo_test::TestFile(".xml");
  {
    std::ofstream file(path, std::ios::binary);
    std::string root =
        "<psf:PrintTicket xmlns:psf="
        "'http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'/>";
    file << root;
    std::string spaces(1 << 20, ' ');
    for (std::uint64_t written = root.size(); written + spaces.size() <= kSize;
         written += spaces.size()) {
      file << spaces;
    }
  }
  std::string small = Example("print-ticket.xml");
  std::uint64_t fixed = PeakReading({"ticket", "-"}, small, false);
  std::uint64_t fromFile = PeakReading({"ticket", "-"}, path, false);
  std::uint64_t fromPipe = PeakReading({"check", "-"}, path, true);
  std::remove(path.c_str());
  EXPECT_LT(fromFile, fixed + kSize + kSize / 4) << "fixed " << fixed;
  EXPECT_LT(fromPipe, fixed + kSize + kSize / 4) << "fixed " << fixed;
}

}  // namespace
