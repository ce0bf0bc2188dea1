/*
 * Turns a path into a checked stream, and the stream into a ticket or capabilities record that the
 * caller owns. OpenDocument comes first: it stores any load failure in the document, and
 * NotLoadedLine needs that failure.
 */
#include "documents.h"

#include "commands.h"
#include "input.h"

namespace ptpc {

Document OpenDocument(const std::string& path, std::uint64_t maxSize) {
  Document document{path, ReadDocument(path, maxSize), std::nullopt};
  document.failure = CheckLoads(document.stream);
  return document;
}

std::unique_ptr<PrintTicketData> ReadTicket(const Document& document) {
  return std::unique_ptr<PrintTicketData>(getPrintTicket(document.stream));
}

std::unique_ptr<PrintCapabilitiesData> ReadCapabilities(const Document& document) {
  return std::unique_ptr<PrintCapabilitiesData>(getPrintCapabilities(document.stream, false));
}

// Call this only when `failure` is set, since it is dereferenced unchecked.
std::string NotLoadedLine(const Document& document) {
  return FailureLine(std::string(LocationName(document.path)), *document.failure);
}

int ReportTrouble(const std::exception_ptr& error, const std::string* path, Output& out,
                  std::FILE* err) noexcept {
  Failure failure = DescribeFailure(error);
  // An empty reason is reported as lack of memory. Both choices are views, so no string is
  // allocated here.
  std::string_view reason =
      failure.reason.empty() ? std::string_view("out of memory") : std::string_view(failure.reason);
  if (failure.reasonNamesFile || path == nullptr) {
    Complain(err, {"ptpc: ", reason});
  } else {
    Complain(err, {"ptpc: ", LocationName(*path), ": ", reason});
  }
  out.EndLine();
  return kTrouble;
}

}  // namespace ptpc
