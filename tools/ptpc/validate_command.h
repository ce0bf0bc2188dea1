// ptpc validate: whether a printer honours a ticket, by the Print Schema's
// rules for what the two records hold.
#pragma once

#include <cstdio>

#include "commands.h"
#include "output.h"
#include "validate.h"

namespace ptpc {

// Checks the ticket (the first file) against the capabilities (the second);
// 0 no findings, 1 findings, 2 trouble (a document that does not load, or
// is not of its kind, among it).
int RunValidate(const Options& options, Output& out, std::FILE* err) noexcept;

}  // namespace ptpc
