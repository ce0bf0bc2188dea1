#include "usage.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace ptpc {
namespace {

struct Suffix {
  std::string_view text;
  unsigned shift;  // the suffix counts 2 to this power
};

constexpr Suffix kSuffixes[] = {{"", 0}, {"k", 10}, {"M", 20}, {"G", 30}};

// The bytes that `text` says, the largest number for more than 64 bits
// hold; nothing when it is not a size.
std::optional<std::uint64_t> Bytes(std::string_view text) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t count = 0;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(text.data(), last, count);
  if (end == text.data()) return std::nullopt;
  std::string_view suffix(end, static_cast<std::size_t>(last - end));
  const auto* found = std::find_if(std::begin(kSuffixes), std::end(kSuffixes),
                                   [suffix](const Suffix& s) { return s.text == suffix; });
  if (found == std::end(kSuffixes)) return std::nullopt;
  if (error == std::errc::result_out_of_range || count > (kMost >> found->shift)) return kMost;
  return count << found->shift;
}

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

using Words = std::string (*)(const CLI::App& command, const CLI::ParseError& error);

std::string AsGiven(const CLI::App& /*command*/, const CLI::ParseError& error) {
  return error.what();
}

// The extras are the tool's to report, wherever CLI11 left them.
std::string Unexpected(const CLI::App& command, const CLI::ParseError& error) {
  const CLI::App* tool = &command;
  while (tool->get_parent() != nullptr) tool = tool->get_parent();
  std::vector<std::string> extras = tool->remaining(true);
  if (extras.empty()) return AsGiven(command, error);
  const std::string& first = extras.front();
  bool option = first.size() > 1 && first.front() == '-';
  return (option ? "unknown option " : "unexpected argument ") + Quoted(first);
}

std::string Missing(const CLI::App& command, const CLI::ParseError& /*error*/) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_required() && option->count() == 0)
      return "no " + option->get_name() + " given";
  }
  return "no command given";
}

// CLI11 names the option in these faults but says nothing else of ours.
const CLI::Option* NamedIn(const CLI::App& command, const CLI::ParseError& error) {
  std::string_view message = error.what();
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_name().empty() && message.find(option->get_name()) != std::string_view::npos) {
      return option;
    }
  }
  return nullptr;
}

std::string NeedsValue(const CLI::App& command, const CLI::ParseError& error) {
  const CLI::Option* option = NamedIn(command, error);
  return option ? option->get_name() + " needs a value" : AsGiven(command, error);
}

// Only a flag's value fails to convert: every other value is a string, or
// checked by a validator of ours first.
std::string TakesNoValue(const CLI::App& command, const CLI::ParseError& error) {
  const CLI::Option* option = NamedIn(command, error);
  return option ? option->get_name() + " takes no value" : AsGiven(command, error);
}

// CLI11's error names are not the kinds (an ExtrasError takes the
// command's name), so the kind is the error's class.
template <class Error>
bool Is(const CLI::ParseError& error) {
  return dynamic_cast<const Error*>(&error) != nullptr;
}

struct FaultWords {
  bool (*is)(const CLI::ParseError& error);
  Words words;
};

constexpr FaultWords kFaults[] = {
    {Is<CLI::ExtrasError>, Unexpected},
    {Is<CLI::RequiredError>, Missing},
    {Is<CLI::ArgumentMismatch>, NeedsValue},
    {Is<CLI::ConversionError>, TakesNoValue},
};

}  // namespace

CLI::Validator SizeValue(std::uint64_t largest) {
  return {[largest](std::string& value) -> std::string {
            std::optional<std::uint64_t> bytes = Bytes(value);
            if (!bytes) {
              return Quoted(value) +
                     " is not a size: use a whole number of bytes, optionally with k, M or G";
            }
            if (*bytes > largest) {
              return Quoted(value) + " is more than the largest size, " + std::to_string(largest) +
                     " bytes";
            }
            value = std::to_string(*bytes);
            return {};
          },
          "", ""};
}

CLI::Validator OneOf(std::initializer_list<const char*> words, const char* what) {
  std::vector<std::string> allowed(words.begin(), words.end());
  return {[allowed, what = std::string(what)](std::string& value) -> std::string {
            if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return {};
            return Quoted(value) + " is not a " + what + ": use " + Alternatives(allowed);
          },
          "", ""};
}

std::string UsageLine(const CLI::App& command, const CLI::ParseError& error) {
  const auto* found = std::find_if(std::begin(kFaults), std::end(kFaults),
                                   [&error](const FaultWords& f) { return f.is(error); });
  std::string fault =
      found == std::end(kFaults) ? AsGiven(command, error) : found->words(command, error);
  std::replace(fault.begin(), fault.end(), '\n', ' ');
  std::string help =
      command.get_parent() ? "ptpc " + command.get_name() + " --help" : "ptpc --help";
  return "ptpc: " + fault + " (see " + help + ")";
}

}  // namespace ptpc
