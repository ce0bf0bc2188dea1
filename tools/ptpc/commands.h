// The commands, run over the files they were given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"

namespace ptpc {

enum ExitStatus { kOk = 0, kNotLoaded = 1, kUsageOrInput = 2 };

// The most a document may hold unless --max-size says otherwise: what the
// platform's memory stream can hold, so that a host reading the same file
// the usual way could read it too.
constexpr std::uint64_t kDefaultMaxSize = 0xFFFFFFFFu;

enum class Command { Ticket, Caps, Check, Features, Diff, Validate };
enum class Format { Json, Text };
// What diff compares: two tickets or two capabilities documents.
enum class Kind { Ticket, Caps };

struct Options {
  Command command = Command::Check;
  std::vector<std::string> files;
  Format format = Format::Json;
  bool customPrinterOnly = false;
  bool withFilename = false;
  bool quiet = false;
  Kind kind = Kind::Ticket;
  std::uint64_t maxSize = kDefaultMaxSize;
};

// Runs the command on every file, records to `out` and complaints to `err`.
// The worst status wins and a file that fails does not stop the others; a
// failed write to `out` does, and is left in `out` for the caller to report.
int RunCommand(const Options& options, Output& out, std::FILE* err);

// What went wrong with a file. The status is set before the reason is made,
// so that running out of memory while making it still leaves the status;
// an empty reason means out of memory.
struct Failure {
  int status = kNotLoaded;
  bool reasonNamesFile = false;
  std::string reason;
};
Failure DescribeFailure(const std::exception_ptr& error) noexcept;

}  // namespace ptpc
