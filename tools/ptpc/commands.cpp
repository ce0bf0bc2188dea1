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
#include "features_command.h"
#include "input.h"
#include "load_check.h"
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

// One file being worked on: where its output goes, and its name as a JSON
// string, made before any file is read so that a failure can always say it.
struct Job {
  const Options& options;
  Output& out;
  std::FILE* err;
  const std::string& path;
  const std::string& jsonName;
};

// features names the file on each of its JSON lines, as -H does for records.
bool JsonLines(const Options& options) {
  return options.format == Format::Json &&
         (options.withFilename || options.command == Command::Features);
}

PrintTicketData* Read(IStream* stream, const Options&, std::type_identity<PrintTicketData>) {
  return getPrintTicket(stream);
}
PrintCapabilitiesData* Read(IStream* stream, const Options& options,
                            std::type_identity<PrintCapabilitiesData>) {
  return getPrintCapabilities(stream, options.customPrinterOnly);
}

template <class Record>
void WriteRecord(const Job& job, const Record& record, bool loaded) {
  Output& out = job.out;
  if (job.options.format == Format::Text) {
    if (job.options.withFilename || job.options.files.size() > 1) {
      out.Write("== ");
      out.Write(LocationName(job.path));
      out.Put('\n');
    }
    return WriteText(out, record);
  }
  if (job.options.withFilename) {
    out.Write("{\"file\":");
    out.Write(job.jsonName);
    out.Write(loaded ? ",\"loaded\":true,\"record\":" : ",\"loaded\":false,\"record\":");
  }
  WriteJson(out, record);
  out.Write(job.options.withFilename ? "}\n" : "\n");
}

// Prints the record of one document; a document that does not load gets its
// reason on standard error and still its record (the defaults).
template <class Record>
int PrintRecord(const Job& job) {
  IStreamPtr stream = ReadDocument(job.path, job.options.maxSize);
  std::optional<LoadFailure> failure = CheckLoads(stream);
  if (failure) Complain(job.err, {FailureLine(std::string(LocationName(job.path)), *failure)});
  std::unique_ptr<Record> record(Read(stream, job.options, std::type_identity<Record>()));
  WriteRecord(job, *record, !failure);
  return failure ? kNotLoaded : kOk;
}

int CheckDocument(const Job& job) {
  auto failure = CheckLoads(ReadDocument(job.path, job.options.maxSize));
  if (!failure) {
    if (!job.options.quiet) {
      job.out.Write(LocationName(job.path));
      job.out.Write(": loads\n");
    }
    return kOk;
  }
  job.out.Write(FailureLine(std::string(LocationName(job.path)), *failure));
  job.out.Put('\n');
  return kNotLoaded;
}

void Describe(const std::exception_ptr& error, Failure& failure) {
  try {
    std::rethrow_exception(error);
  } catch (const InputError& inputError) {
    failure.status = kUsageOrInput;
    failure.reasonNamesFile = true;
    failure.reason = inputError.what();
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
// own line, unless a record cut short holds that line already. Works on
// with no memory to spare.
int Report(const Job& job, const std::exception_ptr& error, bool recordBegan) noexcept {
  Failure failure = DescribeFailure(error);
  std::string_view reason =
      failure.reason.empty() ? std::string_view("out of memory") : std::string_view(failure.reason);
  if (failure.reasonNamesFile) {
    Complain(job.err, {"ptpc: ", reason});
  } else {
    Complain(job.err, {"ptpc: ", LocationName(job.path), ": ", reason});
  }
  job.out.EndLine();
  if (JsonLines(job.options) && !recordBegan) WriteErrorLine(job, reason);
  return failure.status;
}

int RunOne(const Job& job) noexcept {
  unsigned long long before = job.out.Taken();
  try {
    switch (job.options.command) {
      case Command::Ticket:
        return PrintRecord<PrintTicketData>(job);
      case Command::Caps:
        return PrintRecord<PrintCapabilitiesData>(job);
      case Command::Check:
        return CheckDocument(job);
      case Command::Features:
        return PrintFeatures(job.options, job.out, job.err, job.path, job.jsonName);
      case Command::Diff:
      case Command::Validate:
        break;  // run on both files at once
    }
    return kOk;
  } catch (...) {
    return Report(job, std::current_exception(), job.out.Taken() != before);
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

int RunCommand(const Options& options, Output& out, std::FILE* err) {
  std::vector<std::string> jsonNames;
  if (JsonLines(options)) {
    for (const auto& path : options.files) {
      jsonNames.push_back(JsonStringOfAnyBytes(std::string(LocationName(path))));
    }
  }
  ComApartment com;
  if (options.command == Command::Diff) return RunDiff(options, out, err);
  if (options.command == Command::Validate) return RunValidate(options, out, err);
  int status = kOk;
  for (std::size_t i = 0; i < options.files.size() && !out.Failed(); ++i) {
    // Only JSON lines print the name as JSON; the others never look at it.
    const std::string& jsonName = jsonNames.empty() ? options.files[i] : jsonNames[i];
    status = std::max(status, RunOne({options, out, err, options.files[i], jsonName}));
    out.Flush();  // each record as soon as it is whole, and a failure seen at once
  }
  return status;
}

}  // namespace ptpc
