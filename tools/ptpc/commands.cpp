#include "commands.h"

#include <QoPTPCParser.h>

#include <qo_utf8.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "diff_command.h"
#include "fate.h"
#include "features_command.h"
#include "input.h"
#ifdef QOPTPC_WITH_IPP
#include "ipp_command.h"
#endif
#include "load_check.h"
#include "load_witness.h"
#include "memory_watch.h"
#include "record_json.h"
#include "record_text.h"
#include "validate_command.h"

namespace ptpc {
namespace {

class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }
};

// One file being worked on: where its output goes, and its names (as a
// JSON string, and as text lines show it), made before any file is read so
// that a failure can always say them.
struct Job {
  const Options& options;
  Output& out;
  std::FILE* err;
  const std::string& path;
  const std::string& jsonName;
  const std::string& shownName;
};

// Every JSON line names its file, but a bare record's (ticket and caps
// without -H).
bool JsonLines(const Options& options) {
  if (options.format != Format::Json) return false;
  bool records = options.command == Command::Ticket || options.command == Command::Caps;
  return options.withFilename || !records;
}

PrintTicketData* Read(IStream* stream, const Options&, std::type_identity<PrintTicketData>) {
  return getPrintTicket(stream);
}
PrintCapabilitiesData* Read(IStream* stream, const Options& options,
                            std::type_identity<PrintCapabilitiesData>) {
  return getPrintCapabilities(stream, options.customPrinterOnly);
}

template <class Record>
constexpr Kind kKindOf = std::is_same_v<Record, PrintTicketData> ? Kind::Ticket : Kind::Caps;

template <class Record>
void WriteRecord(Draft& out, const Job& job, const Record& record, const Verdict& verdict) {
  if (job.options.format == Format::Text) {
    if (job.options.withFilename || job.options.files.size() > 1) {
      out.Write("== ");
      out.Write(job.shownName);
      out.Put('\n');
    }
    return WriteText(out, record);
  }
  if (job.options.withFilename) {
    out.Put('{');
    out.Write(FateMembers(job.jsonName, verdict));
    out.Write(",\"record\":");
  }
  WriteJson(out, record);
  out.Write(job.options.withFilename ? "}\n" : "\n");
}

// The record of one document; a document that does not load gets its
// reason on standard error and still its record (the defaults), and one
// of another kind is read all the same, as the library reads any root.
template <class Record>
Answer RecordAnswer(const Job& job) {
  IStreamPtr stream = ReadDocument(job.path, job.options.maxSize);
  std::unique_ptr<Record> record;
  Verdict verdict = ReadAndJudge(
      stream, [&] { record.reset(Read(stream, job.options, std::type_identity<Record>())); });
  stream = nullptr;  // the document's bytes go before its output is made
  Answer answer;
  if (!verdict.Loaded()) answer.status = kNo;
  if (auto wrong = WrongKindOf(verdict, kKindOf<Record>)) {
    answer.complaints.push_back(WarningLine(job.shownName, *wrong));
  }
  for (auto& line : FateLines(job.shownName, verdict)) answer.complaints.push_back(line);
  WriteRecord(answer.out, job, *record, verdict);
  return answer;
}

// The text line of check, or none for a document that is well under -q.
std::optional<std::string> CheckLine(const Job& job, const Verdict& verdict) {
  if (verdict.failure) return FailureLine(job.shownName, *verdict.failure);
  if (auto foreign = NotPrintSchema(verdict.root)) {
    return job.shownName + ": loads, but " + *foreign;
  }
  if (job.options.quiet) return std::nullopt;
  return job.shownName + ": loads (" + KindName(*verdict.root.kind) + ")";
}

Answer CheckAnswer(const Job& job) {
  Verdict verdict = CheckLoads(ReadDocument(job.path, job.options.maxSize));
  Answer answer;
  bool well = verdict.Loaded() && verdict.root.kind;
  if (!well) answer.status = kNo;
  if (verdict.Loaded()) answer.complaints = FateLines(job.shownName, verdict);
  if (job.options.format == Format::Json) {
    if (!well || !job.options.quiet)
      answer.out.Write("{" + FateMembers(job.jsonName, verdict) + "}\n");
    return answer;
  }
  if (auto line = CheckLine(job, verdict)) answer.out.Write(*line + "\n");
  return answer;
}

Answer Produce(const Job& job) {
  switch (job.options.command) {
    case Command::Ticket:
      return RecordAnswer<PrintTicketData>(job);
    case Command::Caps:
      return RecordAnswer<PrintCapabilitiesData>(job);
    case Command::Check:
      return CheckAnswer(job);
    case Command::Features:
      return FeaturesAnswer(job.options, job.path, job.jsonName, job.shownName);
    case Command::Diff:
    case Command::Validate:
    case Command::Ipp:
      break;  // run on both files at once
  }
  return {};
}

void Describe(const std::exception_ptr& error, Failure& failure) {
  try {
    std::rethrow_exception(error);
  } catch (const InputError& inputError) {
    failure.reasonNamesFile = true;
    failure.reason = inputError.what();
  } catch (const Trouble& trouble) {
    failure.reason = trouble.what();
  } catch (const _com_error& comError) {
    if (comError.Error() == E_OUTOFMEMORY) return;  // said as "out of memory"
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<std::uint32_t>(comError.Error()));
    failure.reason = std::string("COM error 0x") + code + ": " +
                     QoUtf8FromCString(CString(comError.ErrorMessage()));
  } catch (const std::bad_alloc&) {
    failure.reason.clear();  // said as "out of memory"
  } catch (const std::exception& other) {
    failure.reason = other.what();
  }
}

// The file's own line in JSON lines, in place of its record.
void WriteErrorLine(const Job& job, std::string_view reason) noexcept {
  std::string jsonReason;
  try {
    jsonReason = JsonStringOfAnyBytes(std::string(reason));
  } catch (...) {
    jsonReason.clear();
  }
  job.out.Write("{\"file\":");
  job.out.Write(job.jsonName);
  job.out.Write(",\"error\":");
  job.out.Write(jsonReason.empty() ? std::string_view("\"out of memory\"") : jsonReason);
  job.out.Write("}\n");
}

// Says what went wrong on standard error and, in JSON lines, on the file's
// own line. Works on with no memory to spare.
int Report(const Job& job, const std::exception_ptr& error) noexcept {
  Failure failure = DescribeFailure(error);
  ComplainOfFailure(job.err, failure, &job.shownName);
  if (JsonLines(job.options)) WriteErrorLine(job, ReasonOf(failure));
  return kTrouble;
}

// Nothing of a file's output is written before all of it is made, and none
// of it when memory ran out anywhere while it was made.
int RunOne(const Job& job) noexcept {
  try {
    unsigned long failures = FailedAllocations();
    Answer answer = Produce(job);
    RaiseIfMemoryRanOut(failures);
    for (const auto& line : answer.complaints) Complain(job.err, {line});
    job.out.Write(answer.out.Text());
    return answer.status;
  } catch (...) {
    return Report(job, std::current_exception());
  }
}

}  // namespace

Failure DescribeFailure(const std::exception_ptr& error) noexcept {
  Failure failure;
  try {
    Describe(error, failure);
  } catch (...) {
    failure.reason.clear();
  }
  return failure;
}

std::string_view ReasonOf(const Failure& failure) noexcept {
  return failure.reason.empty() ? std::string_view("out of memory")
                                : std::string_view(failure.reason);
}

void ComplainOfFailure(std::FILE* err, const Failure& failure,
                       const std::string* shownName) noexcept {
  if (failure.reasonNamesFile || shownName == nullptr) {
    Complain(err, {"ptpc: ", ReasonOf(failure)});
  } else {
    Complain(err, {"ptpc: ", *shownName, ": ", ReasonOf(failure)});
  }
}

int RunCommand(const Options& options, Output& out, std::FILE* err) {
  std::vector<std::string> jsonNames;
  if (JsonLines(options)) {
    for (const auto& path : options.files) {
      jsonNames.push_back(JsonStringOfAnyBytes(std::string(LocationName(path))));
    }
  }
  ComApartment com;
  std::optional<LoadWitness> witness;
  if (options.command != Command::Check) witness.emplace();
  if (options.command == Command::Diff) return RunDiff(options, out, err);
  if (options.command == Command::Validate) return RunValidate(options, out, err);
#ifdef QOPTPC_WITH_IPP
  if (options.command == Command::Ipp) return RunIpp(options, out, err);
#endif
  int status = kOk;
  for (std::size_t i = 0; i < options.files.size() && !out.Failed(); ++i) {
    // Only JSON lines print the name as JSON; the others never look at it.
    const std::string& jsonName = jsonNames.empty() ? options.files[i] : jsonNames[i];
    status = std::max(
        status, RunOne({options, out, err, options.files[i], jsonName, options.shownFiles[i]}));
    out.Flush();  // each record as soon as it is whole, and a failure seen at once
  }
  return status;
}

}  // namespace ptpc
