/*
 * Compares two documents of one kind and writes a line for each change, with exit status 1 when
 * there are any; the pair driver calls back here only once both have loaded.
 */
#include "diff_command.h"

#include "documents.h"

namespace ptpc {
namespace {

// Both were read as the same kind, so the first one's ticket decides for both.
std::vector<Change> DiffDocuments(const Document& a, const Document& b) {
  if (a.ticket) return DiffRecords(*a.ticket, *b.ticket);
  return DiffRecords(*a.capabilities, *b.capabilities);
}

int Diff(const Options& options, const Document& a, const Document& b, Draft& answers) {
  std::vector<Change> changes = DiffDocuments(a, b);
  std::string files = "[" + a.jsonName + "," + b.jsonName + "]";
  WriteAnswers(
      answers, options.format, changes, [](const Change& change) { return change.text; },
      [&files](const Change& change) { return ChangeJson(change, files); });
  return changes.empty() ? kOk : kNo;
}

}  // namespace

int RunDiff(const Options& options, Output& out, std::FILE* err) noexcept {
  const Kind kinds[2] = {options.kind, options.kind};
  return RunPair(options, kinds, Diff, out, err);
}

}  // namespace ptpc
