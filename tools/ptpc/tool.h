// The tool without its process: the command line, the command, the exit
// status. Standard output and standard error are handed in.
#pragma once

#include <cstdio>

#include "output.h"

namespace ptpc {

// The exit status of the command line in `argv`; never throws. A failed
// write to `out` stops the work, and is Finish's to report.
int RunTool(int argc, char** argv, Output& out, std::FILE* err) noexcept;

// Writes out what is left and gives the final exit status: a failed write
// to standard output makes it 2 (trouble), with one line on `err`, except a
// reader that went away (EPIPE), which ends as quietly as SIGPIPE would.
int Finish(Output& out, int status, std::FILE* err) noexcept;

}  // namespace ptpc
