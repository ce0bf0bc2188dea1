// The manual page and the bash completion keep up with the tool: every
// option that `ptpc COMMAND --help` lists is in both.
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Bash;
using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::ToolRun;
using qo_test::ToolSource;

// The empty string stands for the tool without a command. The names with a space are pasted into
// command lines unquoted, so they arrive as two words.
constexpr const char* kCommands[] = {"",     "ticket",   "caps",    "check",      "features",
                                     "diff", "validate", "ipp job", "ipp printer"};

std::set<std::string> OptionsInHelp(const std::string& command) {
  ToolRun help = Ptpc(command + " --help");
  // Not ASSERT_EQ, which returns without a value and so cannot be used in a function that returns
  // one.
  EXPECT_EQ(help.status, 0) << help.err;
  std::set<std::string> options;
  // An option has to follow a line start, white space or a comma, so the hyphen inside a word is
  // not taken for one, and a lone "-" fails for want of a letter. From "-q,--quiet" both forms are
  // taken.
  std::regex option(R"((?:^|[\s,])(--?[A-Za-z][A-Za-z-]*))");
  // The iterator refers to the text and the regex without copying them, so both must be named
  // objects that outlive the loop.
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it) {
    options.insert((*it)[1]);
  }
  return options;
}

// The completion script, sourced into bash without the bash-completion
// package, asked as bash asks it: one line of candidates per case.
std::string Complete(const std::string& cases) {
  // complete_words plays the part of bash: its arguments become the words of the command line, and
  // the last one is the word under the cursor. For "ptpc caps --format ''" that gives four words
  // and the index 3, with '' as a word not yet begun. Each line of cases has to end with a
  // newline.
  ToolRun run = Bash("source '" + ToolSource("ptpc.bash-completion") +
                     "'\n"
                     "complete_words() {\n"
                     "  COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
                     "  _ptpc; echo \"${COMPREPLY[*]}\"\n"
                     "}\n" +
                     cases);
  EXPECT_EQ(run.status, 0) << run.err;
  // A call to a function that only the bash-completion package defines would show up here as an
  // error from bash.
  EXPECT_EQ(run.err, "");
  return run.out;
}

std::set<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::set<std::string> words;
  for (std::string word; stream >> word;) words.insert(word);
  return words;
}

TEST(PtpcManual, DescribesEveryOption) {
  std::string manual = ReadFile(ToolSource("ptpc.1"));
  ASSERT_FALSE(manual.empty());
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    if (*command != '\0') {
      EXPECT_NE(manual.find(".B " + std::string(command)), std::string::npos);
    }
    for (const std::string& option : OptionsInHelp(command)) {
      // The page writes each hyphen of an option as \-, so --max-size is looked up as
      // \-\-max\-size.
      std::string roff = std::regex_replace(option, std::regex("-"), "\\-");
      EXPECT_NE(manual.find(roff), std::string::npos) << option;
    }
  }
}

TEST(PtpcCompletion, OffersTheOptionsOfEachCommand) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    std::string words = *command == '\0' ? "ptpc -" : std::string("ptpc ") + command + " -";
    // The sets must be equal: an option offered but absent from the help fails as much as a
    // forgotten one.
    EXPECT_EQ(Words(Complete("complete_words " + words + "\n")), OptionsInHelp(command));
  }
}

TEST(PtpcCompletion, CompletesCommandsFormatsAndFiles) {
  std::string folder = qo_test::TestFile("-completion");
  // A folder of the test's own, so that its two files are the only ones to offer; the cd happens
  // in the bash process alone. Bash splits words at "=", which is why --format=j is given as three
  // words.
  std::string out = Complete("mkdir -p '" + folder + "' && cd '" + folder +
                             "' && touch ticket.xml caps.xml\n"
                             "complete_words ptpc ''\n"
                             "complete_words ptpc c\n"
                             "complete_words ptpc caps --format ''\n"
                             "complete_words ptpc ticket -H --format t\n"
                             "complete_words ptpc caps --format = j\n"
                             "complete_words ptpc check -q ti\n"
                             "complete_words ptpc caps --format json c\n"
                             "complete_words ptpc frob ''\n"
                             "complete_words ptpc diff ''\n"
                             "complete_words ptpc diff --format = json c\n"
                             "complete_words ptpc diff --max-size 1k caps ti\n"
                             "complete_words ptpc validate --format j\n"
                             "complete_words ptpc features -H c\n"
                             "complete_words ptpc ipp ''\n"
                             "complete_words ptpc ipp job --format ''\n"
                             "complete_words ptpc ipp printer --format i\n"
                             "complete_words ptpc ipp printer --ticket ti\n");
  // One line for each call, in the same order; the unknown command gives the empty line. For diff
  // the first free word is the kind, so "c" completes to caps, not caps.xml; once caps is given,
  // "ti" completes to a file.
  EXPECT_EQ(out,
            "ticket caps check features diff validate ipp\n"
            "caps check\n"
            "json text\n"
            "text\n"
            "json\n"
            "ticket.xml\n"
            "caps.xml\n"
            "\n"
            "ticket caps\n"
            "caps\n"
            "ticket.xml\n"
            "json\n"
            "caps.xml\n"
            "job printer\n"
            "json lp text\n"
            "ippeveprinter\n"
            "ticket.xml\n");
}

// The one exit-status rule, as --help ends with it, stands in the same
// words in the README and the manual page.
std::string SpacedWords(const std::string& text) {
  // Any run of white space becomes one space, so texts wrapped at different widths compare equal.
  std::string words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words += (words.empty() ? "" : " ") + word;
  return words;
}

TEST(PtpcExitStatus, IsOneRuleInTheHelpTheReadmeAndTheManual) {
  ToolRun help = Ptpc("--help");
  std::size_t at = help.out.find("Exit status:");
  ASSERT_NE(at, std::string::npos) << help.out;
  // The rule runs to the end of the help, so text added after it there has to appear in the README
  // and the manual as well.
  std::string rule = SpacedWords(help.out.substr(at));
  EXPECT_NE(SpacedWords(ReadFile(ToolSource("ptpc.1"))).find(rule), std::string::npos) << rule;
  std::string readme = ToolSource("../../README.md");
  EXPECT_NE(SpacedWords(ReadFile(readme)).find(rule), std::string::npos) << rule;
}

}  // namespace
