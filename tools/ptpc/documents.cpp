/*
 * Reads the two files of a command, judges each, and calls the given answer function only when
 * both can be answered from. Complaints and JSON trouble lines gather in a Pair while the files
 * are read, and nothing of them is written until the whole pair is done. The name of the file in
 * hand is passed back through a pointer, so that the outermost catch can say which file a failure
 * belongs to.
 */
#include "documents.h"

#include <optional>

#include "fate.h"
#include "input.h"
#include "load_witness.h"
#include "memory_watch.h"
#include "record_json.h"

namespace ptpc {
namespace {

void ReadAs(Kind kind, IStream* stream, Document& document) {
  if (kind == Kind::Ticket) {
    document.ticket.reset(getPrintTicket(stream));
  } else {
    document.capabilities.reset(getPrintCapabilities(stream, false));
  }
}

// What the two files came to: the lines for standard error (warnings
// too), and in JSON the fate lines of the documents that are trouble.
struct Pair {
  std::vector<Document> documents;
  std::vector<std::string> complaints;
  Draft troubleLines;
  bool trouble = false;
};

void Judge(const Options& options, Kind kind, const Document& document, Pair& pair) {
  bool answerable = Answerable(document.verdict, kind, *document.shownName, document.jsonName,
                               options.format == Format::Json, pair.complaints, pair.troubleLines);
  if (!answerable) pair.trouble = true;
}

// A file that could not be read; out of memory goes on up, as trouble of
// the whole command.
void Unreadable(const Options& options, const Document& document, Pair& pair) {
  // Works only inside a catch handler: it asks for the current exception, and the bare throw below
  // passes the same one on.
  Failure failure = DescribeFailure(std::current_exception());
  if (failure.reason.empty()) throw;
  pair.trouble = true;
  pair.complaints.push_back(failure.reasonNamesFile
                                ? "ptpc: " + failure.reason
                                : "ptpc: " + *document.shownName + ": " + failure.reason);
  if (options.format == Format::Json) {
    pair.troubleLines.Write("{\"file\":" + document.jsonName + ErrorMember(failure.reason) + "}\n");
  }
}

Pair OpenPair(const Options& options, const Kind (&kinds)[2], const std::string*& current) {
  Pair pair;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& path = options.files[i];
    // Set before any other work on this file, so that an exception from here on is told under its
    // name.
    current = &options.shownFiles[i];
    Document& document = pair.documents.emplace_back();
    document.path = path;
    document.shownName = current;
    document.jsonName = JsonStringOfAnyBytes(std::string(LocationName(path)));
    try {
      IStreamPtr stream = ReadDocument(path, options.maxSize);
      document.verdict = ReadAndJudge(stream, [&] { ReadAs(kinds[i], stream, document); });
    } catch (...) {
      Unreadable(options, document, pair);
      // The second file is still read after the first fails, so one run tells the trouble of both.
      continue;
    }
    Judge(options, kinds[i], document, pair);
  }
  // Both files are done; a later failure belongs to neither and is told without a name.
  current = nullptr;
  return pair;
}

int AnswerPair(const Options& options, const Kind (&kinds)[2], PairAnswer answer, Output& out,
               std::FILE* err, const std::string*& current) {
  // Counted before the first read and compared before the first write, so an allocation that
  // failed in between, even one that threw nothing here, stops the output.
  unsigned long failures = FailedAllocations();
  Pair pair = OpenPair(options, kinds, current);
  Draft answers;
  int status = kTrouble;
  if (!pair.trouble) {
    status = answer(options, pair.documents[0], pair.documents[1], answers);
  }
  const Draft& shown = pair.trouble ? pair.troubleLines : answers;
  RaiseIfMemoryRanOut(failures);
  for (const auto& line : pair.complaints) Complain(err, {line});
  out.Write(shown.Text());
  // A failed write outranks the answer: a status of 0 or 1 would claim that it was delivered.
  if (!out.Flush()) return kTrouble;
  return status;
}

}  // namespace

int RunPair(const Options& options, const Kind (&kinds)[2], PairAnswer answer, Output& out,
            std::FILE* err) noexcept {
  const std::string* current = nullptr;
  try {
    return AnswerPair(options, kinds, answer, out, err, current);
  } catch (...) {
    ComplainOfFailure(err, DescribeFailure(std::current_exception()), current);
    return kTrouble;
  }
}

}  // namespace ptpc
