#include "documents.h"

#include "commands.h"
#include "input.h"
#include "load_witness.h"

namespace ptpc {
namespace {

template <class Read>
Document Open(const std::string& path, const std::string& shownName, std::uint64_t maxSize,
              Read read) {
  Document document{path, &shownName, std::nullopt, nullptr, nullptr};
  IStreamPtr stream = ReadDocument(path, maxSize);
  document.failure = ReadAndJudge(stream, [&] { read(stream, document); });
  return document;
}

}  // namespace

Document OpenTicket(const std::string& path, const std::string& shownName,
                    std::uint64_t maxSize) {
  return Open(path, shownName, maxSize, [](IStream* stream, Document& document) {
    document.ticket.reset(getPrintTicket(stream));
  });
}

Document OpenCapabilities(const std::string& path, const std::string& shownName,
                          std::uint64_t maxSize) {
  return Open(path, shownName, maxSize, [](IStream* stream, Document& document) {
    document.capabilities.reset(getPrintCapabilities(stream, false));
  });
}

std::string NotLoadedLine(const Document& document) {
  return FailureLine(*document.shownName, *document.failure);
}

int ReportTrouble(const std::exception_ptr& error, const std::string* shownName,
                  std::FILE* err) noexcept {
  Failure failure = DescribeFailure(error);
  std::string_view reason =
      failure.reason.empty() ? std::string_view("out of memory") : std::string_view(failure.reason);
  if (failure.reasonNamesFile || shownName == nullptr) {
    Complain(err, {"ptpc: ", reason});
  } else {
    Complain(err, {"ptpc: ", *shownName, ": ", reason});
  }
  return kTrouble;
}

}  // namespace ptpc
