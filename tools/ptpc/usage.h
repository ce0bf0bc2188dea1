// The command line's faults in the tool's own words. CLI11 finds them; its
// sentences ("The following argument was not expected") would sit beside
// ours, so each kind of fault gets a line of ours here.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ptpc {

// Turns SIZE (digits, then nothing, k, M or G) into its bytes, at most
// `largest`; otherwise says why it is not a size.
CLI::Validator SizeValue(std::uint64_t largest);

// Takes only one of `words`, `what` naming what they are ("format").
CLI::Validator OneOf(std::initializer_list<const char*> words, const char* what);

// The usage line for `error`, which CLI11 raised while it parsed `command`
// (the tool itself when no command was reached): "ptpc: " and the fault,
// then where the help for it is.
std::string UsageLine(const CLI::App& command, const CLI::ParseError& error);

}  // namespace ptpc
