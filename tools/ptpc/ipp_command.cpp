/*
 * Turns tickets or a printer's capabilities into IPP attributes and writes them as JSON, lp
 * arguments, ippeveprinter lines or a text table. Each document is read into its record together
 * with its namespace declarations, and the mapping works from both. For jobs the capabilities are
 * read once and shared by all tickets, each of which is answered and written on its own; for a
 * printer there is one answer, made from the capabilities and perhaps a default ticket. An answer
 * is made whole before it is written, and exceptions become a complaint and status 2.
 */
#include "ipp_command.h"

#include <ipp_attributes.h>
#include <qo_utf8.h>

#include <memory>
#include <optional>

#include "fate.h"
#include "input.h"
#include "load_witness.h"
#include "memory_watch.h"
#include "record_json.h"
#include "schema_view.h"
#include "terminal_text.h"

namespace ptpc {
namespace {

// The bytes the library read, for the namespace declarations that its
// records leave out.
std::string BytesOf(IStream* stream) {
  // The library has already read this stream, so it must go back to the start before the bytes are
  // read a second time.
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) throw Trouble("cannot rewind");
  std::string bytes;
  char block[65536];
  // The document stream returns success with a count of 0 at its end, so it is the count that ends
  // the loop.
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(block, sizeof block, &got)) && got > 0) bytes.append(block, got);
  return bytes;
}

// One document, read as the library reads it, with its namespaces.
struct Read {
  std::string jsonName;
  // Points at the caller's string, which must outlive this object; the callers pass strings held
  // by the options.
  const std::string* shownName = nullptr;
  Verdict verdict;
  std::unique_ptr<PrintTicketData> ticket;
  std::unique_ptr<PrintCapabilitiesData> capabilities;
  // Filled only when the document loaded.
  qo_ipp::Namespaces namespaces;
};

Read ReadOne(const Options& options, const std::string& path, const std::string& shownName,
             Kind kind) {
  Read read;
  read.jsonName = JsonStringOfAnyBytes(std::string(LocationName(path)));
  read.shownName = &shownName;
  IStreamPtr stream = ReadDocument(path, options.maxSize);
  read.verdict = ReadAndJudge(stream, [&] {
    if (kind == Kind::Ticket) {
      read.ticket.reset(getPrintTicket(stream));
    } else {
      read.capabilities.reset(getPrintCapabilities(stream, false));
    }
  });
  // Done after the verdict, since a document that did not load gives no answer and needs no second
  // pass.
  if (read.verdict.Loaded()) read.namespaces = qo_ipp::NamespacesOf(BytesOf(stream));
  return read;
}

// Writes the value on one line. Bytes that are not valid UTF-8 are replaced, where the default
// handler of the JSON library would throw.
std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A string is shown without its JSON quotes and anything else as compact JSON; both are escaped
// for the terminal.
std::string Cell(const nlohmann::json& value) {
  return Escaped(value.is_string() ? value.get<std::string>() : Dump(value));
}

// An element left out, as text lines say it: its name cut and quoted as
// every text view shows names.
std::string LeftOut(const nlohmann::json& entry) {
  std::string name = ShownName(QoCStringFromUtf8(entry["name"].get<std::string>()));
  return Cell(entry["path"]) + " " + name + ": " + Cell(entry["reason"]);
}

// The text table: an attribute a line, then what was left out and why.
void WriteTable(Draft& out, const nlohmann::json& result) {
  // The names are measured first so that the values line up: if the longest has 12 characters, a
  // name of 5 gets 9 spaces and every value starts after 14.
  std::size_t width = 0;
  for (const auto& [name, value] : result["attributes"].items())
    width = std::max(width, name.size());
  for (const auto& [name, value] : result["attributes"].items()) {
    out.Write(name + std::string(width + 2 - name.size(), ' ') + Cell(value) + "\n");
  }
  // The "unsupported" list may be absent and then counts as empty. The "attributes" and "unmapped"
  // members are indexed directly on a const value, so a result passed here must have them.
  for (const auto& entry : result.value("unsupported", nlohmann::json::array())) {
    out.Write("not offered: " + Cell(entry["message"]) + "\n");
  }
  for (const auto& entry : result["unmapped"]) {
    out.Write("unmapped: " + LeftOut(entry) + "\n");
  }
}

// What lp's arguments cannot say goes to standard error.
void ComplainOfLeftOut(const Read& read, const nlohmann::json& result, Answer& answer) {
  // Same rule as in the table: this list may be missing from the result.
  for (const auto& entry : result.value("unsupported", nlohmann::json::array())) {
    answer.complaints.push_back(WarningLine(*read.shownName, Cell(entry["message"])));
  }
  for (const auto& entry : result["unmapped"]) {
    answer.complaints.push_back(WarningLine(*read.shownName, "unmapped " + LeftOut(entry)));
  }
}

// `printer`, the attributes of --caps, tells lp's arguments whether the size
// goes as a media name or as media-col.
void WriteResult(const Options& options, const Read& read, const nlohmann::json& result,
                 Answer& answer, const nlohmann::json* printer = nullptr) {
  if (options.ippFormat == "json") {
    // The file's fate comes first and the members of the result follow in the same object.
    std::string line = "{" + FateMembers(read.jsonName, read.verdict);
    for (const auto& [name, value] : result.items()) line += ",\"" + name + "\":" + Dump(value);
    return answer.out.Write(line + "}\n");
  }
  if (options.ippFormat == "lp") {
    // Standard output gets the arguments alone, so what was left out is told as warnings instead.
    ComplainOfLeftOut(read, result, answer);
    return answer.out.Write(qo_ipp::LpArguments(result["attributes"], printer) + "\n");
  }
  if (options.ippFormat == "ippeveprinter") {
    ComplainOfLeftOut(read, result, answer);
    answer.out.Write("# The IPP printer of " + *read.shownName + ", made by ptpc ipp printer\n");
    return answer.out.Write(qo_ipp::AttributeLines(result["attributes"]));
  }
  // What is left is the text format; its header is needed only to tell several files apart.
  if (options.files.size() > 1) answer.out.Write("== " + *read.shownName + "\n");
  WriteTable(answer.out, result);
}

// Whether the document can be answered from; when not, its lines say why.
bool Usable(const Options& options, const Read& read, Kind kind, Answer& answer) {
  return Answerable(read.verdict, kind, *read.shownName, read.jsonName, options.ippFormat == "json",
                    answer.complaints, answer.out);
}

// Complaints go out before the records. The result of the flush is not looked at here: a failed
// write stays in the output, where RunJobs sees it before the next ticket.
void Say(Output& out, std::FILE* err, const Answer& answer) {
  for (const auto& line : answer.complaints) Complain(err, {line});
  out.Write(answer.out.Text());
  out.Flush();
}

// To be called from a catch handler only, as it describes the exception being handled.
int Failed(const Options& options, Output& out, std::FILE* err, const std::string& path,
           const std::string& shownName) noexcept {
  Failure failure = DescribeFailure(std::current_exception());
  ComplainOfFailure(err, failure, &shownName);
  if (options.ippFormat == "json") {
    try {
      out.Write("{\"file\":" + JsonStringOfAnyBytes(std::string(LocationName(path))) +
                ErrorMember(ReasonOf(failure)) + "}\n");
    } catch (...) {
      // Making the line with the file's name can itself run out of memory; this fixed line needs
      // neither the name nor the reason.
      out.Write("{\"error\":\"out of memory\"}\n");
    }
  }
  return kTrouble;
}

// Gives 2 when the ticket cannot be answered from, 1 when the printer does not support something
// it asks for, and 0 otherwise. Unmapped elements are told but do not change the status.
Answer JobAnswer(const Options& options, const Read* capabilities, std::size_t i) {
  Answer answer;
  Read ticket = ReadOne(options, options.files[i], options.shownFiles[i], Kind::Ticket);
  if (!Usable(options, ticket, Kind::Ticket, answer)) {
    answer.status = kTrouble;
    return answer;
  }
  std::optional<qo_ipp::Capabilities> offer;
  // Without capabilities this stays empty, and the mapping gets a null pointer in place of a
  // printer.
  if (capabilities != nullptr)
    offer.emplace(qo_ipp::Capabilities{*capabilities->capabilities, capabilities->namespaces});
  nlohmann::json result =
      qo_ipp::JobAttributes({*ticket.ticket, ticket.namespaces}, offer ? &*offer : nullptr);
  if (!result.value("unsupported", nlohmann::json::array()).empty()) answer.status = kNo;
  nlohmann::json printer;
  // The printer's attributes are worked out for lp alone. In other formats the pointer passed
  // below may lead to a null JSON value, which is harmless because only the lp branch reads it.
  if (offer && options.ippFormat == "lp") printer = qo_ipp::PrinterAttributes(*offer)["attributes"];
  WriteResult(options, ticket, result, answer, offer ? &printer : nullptr);
  return answer;
}

// Nothing of a ticket's answer is written before all of it is made, and
// none of it when memory ran out anywhere while it was made.
int Job(const Options& options, const Read* capabilities, std::size_t i, Output& out,
        std::FILE* err) noexcept {
  try {
    // Counted anew for each ticket, so that memory running out on one does not spoil the answers
    // of the next.
    unsigned long failures = FailedAllocations();
    Answer answer = JobAnswer(options, capabilities, i);
    RaiseIfMemoryRanOut(failures);
    Say(out, err, answer);
    return answer.status;
  } catch (...) {
    return Failed(options, out, err, options.files[i], options.shownFiles[i]);
  }
}

// The capabilities of --caps (job) or CAPS (printer); none, with its lines
// said, when it cannot be answered from.
std::optional<Read> ReadCapabilities(const Options& options, Output& out, std::FILE* err) {
  Answer answer;
  Read read = ReadOne(options, options.ippCaps, options.ippCapsShown, Kind::Caps);
  if (Usable(options, read, Kind::Caps, answer)) return read;
  // The trouble lines are written here, so a caller that gets nothing back has only to return its
  // status.
  Say(out, err, answer);
  return std::nullopt;
}

int RunJobs(const Options& options, Output& out, std::FILE* err) {
  std::optional<Read> capabilities;
  if (!options.ippCaps.empty()) {
    try {
      capabilities = ReadCapabilities(options, out, err);
    } catch (...) {
      return Failed(options, out, err, options.ippCaps, options.ippCapsShown);
    }
    // Without the capabilities that were asked for, no ticket is tried.
    if (!capabilities) return kTrouble;
  }
  int status = kOk;
  // A failed write ends the run, while a ticket that fails does not.
  for (std::size_t i = 0; i < options.files.size() && !out.Failed(); ++i) {
    // The statuses rise with their weight, so the largest wins: 0, 2 and 1 come to 2.
    status = std::max(status, Job(options, capabilities ? &*capabilities : nullptr, i, out, err));
  }
  return status;
}

// The printer's answer, from its capabilities and, with --ticket, its
// default ticket; `readingTicket` tells a failure whose document it hit.
Answer PrinterAnswer(const Options& options, const Read& capabilities, bool& readingTicket) {
  Answer answer;
  // Declared outside the block so that the record and namespaces the ticket is built from are
  // still there when the attributes are made.
  std::optional<Read> defaults;
  std::optional<qo_ipp::Ticket> ticket;
  if (!options.ippTicket.empty()) {
    // Raised around the read alone: if that throws, the flag stays true and RunPrinter names the
    // ticket; any later failure is told under the capabilities file.
    readingTicket = true;
    defaults = ReadOne(options, options.ippTicket, options.ippTicketShown, Kind::Ticket);
    readingTicket = false;
    if (!Usable(options, *defaults, Kind::Ticket, answer)) {
      // A default ticket that cannot be used ends the whole answer; the printer is not described
      // without it.
      answer.status = kTrouble;
      return answer;
    }
    ticket.emplace(qo_ipp::Ticket{*defaults->ticket, defaults->namespaces});
  }
  nlohmann::json result = qo_ipp::PrinterAttributes(
      {*capabilities.capabilities, capabilities.namespaces}, ticket ? &*ticket : nullptr);
  WriteResult(options, capabilities, result, answer);
  return answer;
}

int RunPrinter(const Options& options, Output& out, std::FILE* err) {
  bool readingTicket = false;
  try {
    // Taken before the first document is read, so the check below covers the capabilities, the
    // ticket and the mapping.
    unsigned long failures = FailedAllocations();
    std::optional<Read> capabilities = ReadCapabilities(options, out, err);
    if (!capabilities) return kTrouble;
    Answer answer = PrinterAnswer(options, *capabilities, readingTicket);
    RaiseIfMemoryRanOut(failures);
    Say(out, err, answer);
    return answer.status;
  } catch (...) {
    if (readingTicket) return Failed(options, out, err, options.ippTicket, options.ippTicketShown);
    return Failed(options, out, err, options.ippCaps, options.ippCapsShown);
  }
}

}  // namespace

int RunIpp(const Options& options, Output& out, std::FILE* err) noexcept {
  try {
    // Anything other than "job" is answered as a printer.
    return options.ippWhat == "job" ? RunJobs(options, out, err) : RunPrinter(options, out, err);
  } catch (...) {
    // Catches what the runners let through, since nothing may leave a noexcept function; by then
    // no single file can be named.
    ComplainOfFailure(err, DescribeFailure(std::current_exception()), nullptr);
    return kTrouble;
  }
}

}  // namespace ptpc
