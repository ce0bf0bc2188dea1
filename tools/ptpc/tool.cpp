/*
 * Turns argv into one filled Options object, runs the command and settles the exit status. RunTool
 * installs the allocation watch and turns exceptions into trouble; inside it, Run first turns away
 * a misspelt command, then CommandLine declares the grammar and Parse either answers by itself
 * (help, version, usage error) or leaves the options ready for RunCommand. The subcommands share
 * one Options object, which works because a run accepts a single command. Finish has to come after
 * RunTool, since it flushes what the Output still holds and may replace the status.
 */
#include "tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "input.h"
#include "memory_watch.h"
#include "usage.h"

#ifndef QOPTPC_VERSION
#define QOPTPC_VERSION "unknown"
#endif

namespace ptpc {
namespace {

// The status a shell gives a process that SIGPIPE ended: 128 + 13 (Windows
// has no SIGPIPE, and a pipe there breaks with the same status).
constexpr int kBrokenPipe = 141;
#ifdef SIGPIPE
static_assert(kBrokenPipe == 128 + SIGPIPE);
#endif

// The one exit-status rule of every command; the README and the manual
// page say it in the same words.
constexpr const char* kExitStatusRule =
    "Exit status: 0 all is well; 1 the answer is no: a document does not load\n"
    "(check, ticket, caps) or is not Print Schema (check), the documents differ\n"
    "(diff), the ticket has findings (validate) or values that the printer does\n"
    "not offer (ipp job with caps); 2 trouble: a file that cannot be read, out\n"
    "of memory, a COM error, a failed write, a usage error, and for features,\n"
    "diff, validate and ipp a document of the wrong kind or one that does not\n"
    "load; 141 when the reader of standard output went away. Of several files,\n"
    "the worst status wins.";

// Ties the word typed on the command line to its Command value and its help text.
struct CommandInfo {
  const char* name;
  Command command;
  const char* description;
};

// The parser, the unknown-command check and the list of commands it prints all read this table, so
// a new command needs its row here. A row's position is also its index in CommandLine::commands_.
constexpr CommandInfo kCommands[] = {
    {"ticket", Command::Ticket, "Print the PrintTicketData record of PrintTickets"},
    {"caps", Command::Caps,
     "Print the PrintCapabilitiesData record of PrintCapabilities documents"},
    {"check", Command::Check, "Say whether documents load, as which kind, and why not"},
    {"features", Command::Features, "Show what a printer offers: options, parameters, paper sizes"},
    {"diff", Command::Diff, "Show what differs between two tickets or two capabilities documents"},
    {"validate", Command::Validate, "Say whether a printer's capabilities honour a ticket"},
#ifdef QOPTPC_WITH_IPP
    {"ipp", Command::Ipp, "Show a ticket as IPP job attributes, capabilities as an IPP printer"},
#endif
};

// The index in kCommands of a command.
constexpr std::size_t Index(Command command) {
  // The search has no end check, so the command must have a row in the table. Command::Ipp has one
  // just when QOPTPC_WITH_IPP is defined, which is why its use in the constructor sits under the
  // same condition.
  std::size_t i = 0;
  while (kCommands[i].command != command) ++i;
  return i;
}

void AddMaxSize(CLI::App* command, Options& options) {
  // The transform rewrites the typed word before CLI11 converts it for maxSize. As the suffixes
  // count 1024s, 64M means 67108864 bytes, while 4G would be 4294967296, one more than the limit
  // in the help.
  command
      ->add_option("--max-size", options.maxSize,
                   "refuse a document of more than SIZE bytes, a file before reading it, "
                   "standard input or a pipe as soon as it passes SIZE "
                   "(k, M, G count 1024s; default 64M, at most 4294967295)")
      ->transform(SizeValue(kLargestMaxSize))
      ->type_name("SIZE");
}

void AddFiles(CLI::App* command, Options& options) {
  // Being required, FILE makes CLI11 reject a command line without documents, so these commands
  // run with at least one.
  command->add_option("FILE", options.files, "documents to read; - reads standard input")
      ->required();
  AddMaxSize(command, options);
}

void AddRecordOptions(CLI::App* command, Options& options) {
  command
      ->add_option_function<std::string>(
          "--format",
          [&options](const std::string& name) {
            // The check below admits just the two names, so whatever is not "text" here is "json".
            options.format = name == "text" ? Format::Text : Format::Json;
          },
          "json (the default; one record per line) or text")
      ->check(OneOf({"json", "text"}, "format"));
  command->add_flag("-H,--with-filename", options.withFilename,
                    "name the file of each record, even of a single one");
}

// For the commands that answer people first: text unless --format says json.
void AddAnswerFormat(CLI::App* command, Options& options, bool& given) {
  // Records in `given` that the user chose a format, because the text default is applied by Parse
  // after parsing. The callback keeps references to both arguments, so they must live as long as
  // the parser.
  command
      ->add_option_function<std::string>(
          "--format",
          [&options, &given](const std::string& name) {
            options.format = name == "json" ? Format::Json : Format::Text;
            given = true;
          },
          "text (the default) or json")
      ->check(OneOf({"text", "json"}, "format"));
}

// The first word that is not an option names the command; CLI11 alone would
// call a misspelt one a missing command.
const char* UnknownCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    // Skips options, but not a lone "-", which counts as a word and is then reported as an unknown
    // command.
    if (word.size() > 1 && word.front() == '-') continue;
    for (const auto& known : kCommands) {
      if (word == known.name) return nullptr;
    }
    // Only the first word is judged: "ptpc tickt a.xml" returns "tickt", while "ptpc ticket a.xml"
    // stops at the known name and never looks at the file.
    return argv[i];
  }
  // No word at all is not an unknown command; CLI11 then reports the missing one, or answers
  // --help or --version.
  return nullptr;
}

int SayUnknownCommand(const char* word, std::FILE* err) {
  Complain(err, {"ptpc: unknown command '", word, "'"});
  Complain(err, {"Commands:"});
  for (const auto& known : kCommands) {
    std::string name = known.name;
    name.resize(8, ' ');
    Complain(err, {"  ", name, known.description});
  }
  Complain(err, {"See ptpc --help."});
  return kTrouble;
}

int UsageError(std::string message, std::FILE* err) {
  // Line breaks become spaces so that the complaint stays on one line.
  std::replace(message.begin(), message.end(), '\n', ' ');
  Complain(err, {"ptpc: ", message, " (see ptpc --help)"});
  return kTrouble;
}

// The grammar of the command line; parsing fills the options.
class CommandLine {
 public:
  CommandLine() {
    app_.set_version_flag("--version", std::string("ptpc ") + QOPTPC_VERSION);
    // Exactly one subcommand; Parse relies on this when it looks for the one that was parsed.
    app_.require_subcommand(1, 1);
    app_.footer(kExitStatusRule);
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      // Must run before the Index lookups below, which read the pointers stored here.
      commands_[i] = app_.add_subcommand(kCommands[i].name, kCommands[i].description);
    }
    CLI::App* ticket = commands_[Index(Command::Ticket)];
    CLI::App* caps = commands_[Index(Command::Caps)];
    CLI::App* check = commands_[Index(Command::Check)];
    CLI::App* features = commands_[Index(Command::Features)];
    // Both commands bind to the same options_ fields. They cannot clash, since the callbacks of a
    // command that was not given do not run.
    for (CLI::App* command : {ticket, caps}) AddRecordOptions(command, options_);
    caps->add_flag("--custom-printer-only", options_.customPrinterOnly,
                   "read only the custom system printer block");
    check->add_flag("-q,--quiet", options_.quiet,
                    "print only the documents that do not load or are not Print Schema");
    AddAnswerFormat(check, options_, formatGiven_);
    for (CLI::App* command : {ticket, caps, check}) AddFiles(command, options_);
    AddAnswerFormat(features, options_, formatGiven_);
    features->add_flag("-H,--with-filename", options_.withFilename,
                       "name the file even of a single document");
    // Shown as CAPS in the help, but stored in files like the documents of the other commands.
    features->add_option("CAPS", options_.files, "capabilities documents; - reads standard input")
        ->required();
    AddMaxSize(features, options_);
    AddDiff(commands_[Index(Command::Diff)]);
    AddValidate(commands_[Index(Command::Validate)]);
#ifdef QOPTPC_WITH_IPP
    AddIpp(commands_[Index(Command::Ipp)]);
#endif
  }

  // Nothing when there is a command to run; otherwise the exit status, help
  // and version having gone to `out` and usage errors to `err`.
  std::optional<int> Parse(int argc, char** argv, Output& out, std::FILE* err) {
    // Help and version reach us as exceptions derived from ParseError, so their handlers have to
    // stand before the general one, or asking for help would count as a usage error.
    try {
      app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      out.Write(app_.help());
      return kOk;
    } catch (const CLI::CallForVersion&) {
      out.Write(app_.version());
      out.Put('\n');
      return kOk;
    } catch (const CLI::ParseError& error) {
      Complain(err, {UsageLine(Reached(), error)});
      return kTrouble;
    }
    // Exactly one command matches here, as parsing would have thrown otherwise.
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      if (commands_[i]->parsed()) options_.command = kCommands[i].command;
    }
    if (options_.command == Command::Diff) {
      // The option's check let through just "ticket" and "caps", so the other case is a ticket.
      options_.kind = kind_ == "caps" ? Kind::Caps : Kind::Ticket;
      options_.files = {first_, second_};
    } else if (options_.command == Command::Validate) {
      // The order matters to whoever reads files: the ticket is first and the capabilities second,
      // as on the command line.
      options_.files = {first_, second_};
    } else if (options_.command == Command::Ipp) {
      ReadIppCommand();
    }
    bool answers = options_.command != Command::Ticket && options_.command != Command::Caps;
    // Applied after parsing because the default depends on the command. A --format the user gave
    // is kept; ticket and caps keep the default that Options starts with.
    if (answers && !formatGiven_) options_.format = Format::Text;
    // A second "-" would read an empty stream and look like an empty document.
    std::vector<std::string> inputs = options_.files;
    // The ipp documents given outside files count too, so "ipp job --caps - -" is refused just
    // like "diff ticket - -". Names that were not given are empty and do not match.
    for (const auto* other : {&options_.ippCaps, &options_.ippTicket}) inputs.push_back(*other);
    if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
      return UsageError("standard input (-) can be read only once", err);
    }
    // Appends one shown name per file, so the two vectors run in parallel by index. A second Parse
    // on the same object would append again and break that.
    for (const auto& file : options_.files) options_.shownFiles.push_back(ShownPath(file));
    return std::nullopt;
  }

  const Options& options() const { return options_; }

 private:
  // The command whose arguments CLI11 was parsing, or the tool's own.
  const CLI::App& Reached() const {
    // Looks at the top-level commands alone, so an error within "ipp job" is reported against ipp.
    for (const CLI::App* command : commands_) {
      if (command->parsed()) return *command;
    }
    return app_;
  }

  void AddDiff(CLI::App* diff) {
    AddAnswerFormat(diff, options_, formatGiven_);
    // CLI11 fills positionals in the order they are added, so KIND, A and B must be declared in
    // this sequence.
    diff->add_option("KIND", kind_, "ticket or caps: what both documents are")
        ->required()
        ->check(OneOf({"ticket", "caps"}, "kind of document"));
    diff->add_option("A", first_, "the document compared from; - reads standard input")->required();
    diff->add_option("B", second_, "the document compared to; - reads standard input")->required();
    AddMaxSize(diff, options_);
  }

  void AddValidate(CLI::App* validate) {
    AddAnswerFormat(validate, options_, formatGiven_);
    // Shares first_ and second_ with diff; Parse copies them into files once it knows which
    // command ran.
    validate->add_option("TICKET", first_, "the PrintTicket; - reads standard input")->required();
    validate->add_option("CAPS", second_, "the printer's PrintCapabilities; - reads standard input")
        ->required();
    AddMaxSize(validate, options_);
  }

#ifdef QOPTPC_WITH_IPP
  // The two subcommands fill the same fields from different places: the capabilities are an option
  // of job but the required argument of printer. Their formats go to ippFormat, as they differ
  // from the text and json of the other commands.
  void AddIpp(CLI::App* ipp) {
    ipp->require_subcommand(1, 1);
    CLI::App* job = ipp->add_subcommand("job", "Each ticket's IPP Job Template attributes");
    job->add_option("--format", options_.ippFormat,
                    "json (the default; a line a ticket), lp (lp's arguments) or text")
        ->check(OneOf({"json", "lp", "text"}, "format"));
    job->add_option("--caps", options_.ippCaps,
                    "the printer's PrintCapabilities: values it does not offer are left out");
    job->add_option("TICKET", options_.files, "PrintTickets; - reads standard input")->required();
    AddMaxSize(job, options_);
    CLI::App* printer = ipp->add_subcommand("printer", "The IPP printer a capabilities document describes");
    printer->add_option("--format", options_.ippFormat,
                        "json (the default) or ippeveprinter (the attributes file it reads)")
        ->check(OneOf({"json", "ippeveprinter"}, "format"));
    printer->add_option("--ticket", options_.ippTicket,
                        "the printer's default PrintTicket, for its xxx-default attributes");
    printer->add_option("CAPS", options_.ippCaps, "the PrintCapabilities; - reads standard input")
        ->required();
    AddMaxSize(printer, options_);
    // Remembered so that ReadIppCommand can tell which of the two was given.
    jobCommand_ = job;
  }
#endif

  void ReadIppCommand() {
    // Since ipp requires one of its two subcommands, anything but job is printer. The null test
    // covers a build without ipp, where nothing sets the pointer.
    options_.ippWhat = jobCommand_ != nullptr && jobCommand_->parsed() ? "job" : "printer";
    options_.ippCapsShown = ShownPath(options_.ippCaps);
    options_.ippTicketShown = ShownPath(options_.ippTicket);
  }

  CLI::App* jobCommand_ = nullptr;
  bool formatGiven_ = false;
  std::string kind_;
  std::string first_;
  std::string second_;
  CLI::App app_{"Prints what QoPTPCParser reads from Print Schema documents.", "ptpc"};
  Options options_;
  // Owned by app_; entry i belongs to row i of kCommands.
  CLI::App* commands_[std::size(kCommands)] = {};
};

int Run(int argc, char** argv, Output& out, std::FILE* err) {
  // Comes before the parser, so a misspelt command is named as such even when --help follows it.
  if (const char* word = UnknownCommand(argc, argv)) return SayUnknownCommand(word, err);
  CommandLine commandLine;
  // Tests whether there is a status, not its value: help yields 0 and still ends the run here.
  if (auto status = commandLine.Parse(argc, argv, out, err)) return *status;
  return RunCommand(commandLine.options(), out, err);
}

}  // namespace

// A failure outside the files is trouble, for every command: 2.
int RunTool(int argc, char** argv, Output& out, std::FILE* err) noexcept {
  // Stands outside the try block so that failed allocations are counted for the whole run; its
  // destructor puts the previous new-handler back on return.
  MemoryWatch watch;
  try {
    return Run(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    Complain(err, {"ptpc: out of memory"});
  } catch (const std::exception& error) {
    Complain(err, {"ptpc: ", error.what()});
  } catch (...) {
    Complain(err, {"ptpc: an unexpected failure"});
  }
  return kTrouble;
}

int Finish(Output& out, int status, std::FILE* err) noexcept {
  // A successful flush leaves the command's own status as it is.
  if (out.Flush()) return status;
  // Replaces whatever status the command had, and prints nothing.
  if (out.Error() == EPIPE) return kBrokenPipe;
  Complain(err, {"ptpc: write error: ", std::strerror(out.Error())});
  // Trouble outranks a plain "no", so a status of 1 rises to 2 when the output could not be
  // written.
  return std::max(status, static_cast<int>(kTrouble));
}

}  // namespace ptpc
