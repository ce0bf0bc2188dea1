// ptpc diff: what differs between the records of two tickets or of two
// capabilities documents.
#pragma once

#include <cstdio>

#include "commands.h"
#include "diff.h"
#include "output.h"

namespace ptpc {

// Compares the two files; 0 equal, 1 they differ, 2 trouble (a document
// that does not load, or is not of the kind compared, among it).
int RunDiff(const Options& options, Output& out, std::FILE* err) noexcept;

}  // namespace ptpc
