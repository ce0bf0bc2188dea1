// The commands, run over the files they were given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "document_kind.h"
#include "output.h"

namespace ptpc {

// The one rule of every command: 0 all is well; 1 the answer is "no" (a
// document that does not load, differences, findings); 2 trouble, when
// the command has no answer to give.
enum ExitStatus { kOk = 0, kNo = 1, kTrouble = 2 };

// The most a document may hold unless --max-size says otherwise: far above
// any Print Schema document (the largest real ones are a few MB), low
// enough that a stray stream is refused before it fills the memory.
constexpr std::uint64_t kDefaultMaxSize = std::uint64_t{64} << 20;
// The most --max-size may say: what the platform's memory stream can hold,
// so that a host reading the same file the usual way could read it too.
constexpr std::uint64_t kLargestMaxSize = 0xFFFFFFFFu;

enum class Command { Ticket, Caps, Check, Features, Diff, Validate, Ipp };
enum class Format { Json, Text };

struct Options {
  Command command = Command::Check;
  std::vector<std::string> files;
  std::vector<std::string> shownFiles;  // each file as text lines name it (ShownPath)
  Format format = Format::Json;
  bool customPrinterOnly = false;
  bool withFilename = false;
  bool quiet = false;
  Kind kind = Kind::Ticket;  // what diff compares
  std::uint64_t maxSize = kDefaultMaxSize;
  // ipp: "job" or "printer", its documents besides `files`, and its format
  // (json, lp, text, ippeveprinter).
  std::string ippWhat;
  std::string ippCaps;
  std::string ippCapsShown;
  std::string ippTicket;
  std::string ippTicketShown;
  std::string ippFormat = "json";
};

// What one file comes to: its output made whole, written only once it is,
// and the lines for standard error (why it did not load, warnings).
struct Answer {
  int status = kOk;
  Draft out;
  std::vector<std::string> complaints;
};

// Runs the command on every file, records to `out` and complaints to `err`.
// The worst status wins and a file that fails does not stop the others; a
// failed write to `out` does, and is left in `out` for the caller to report.
int RunCommand(const Options& options, Output& out, std::FILE* err);

// What went wrong with a file, always trouble; an empty reason means out
// of memory.
struct Failure {
  bool reasonNamesFile = false;
  std::string reason;
};
Failure DescribeFailure(const std::exception_ptr& error) noexcept;
// Says the failure on `err` in one line: "ptpc: FILE: REASON", or
// "ptpc: REASON" when the reason names the file or there is no file
// (`shownName` null); an empty reason is "out of memory". Needs no memory.
void ComplainOfFailure(std::FILE* err, const Failure& failure,
                       const std::string* shownName) noexcept;
// The reason as it is said: "out of memory" for an empty one.
std::string_view ReasonOf(const Failure& failure) noexcept;

}  // namespace ptpc
