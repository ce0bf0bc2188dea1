// The documents of diff and validate: read, checked and made into records
// as the other commands do it, and every trouble reported in one line.
#pragma once

#include <QoPTPCParser.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "input.h"
#include "load_check.h"
#include "output.h"

namespace ptpc {

// Trouble (a file that cannot be read, a COM error, no memory) is 2 for
// the commands whose 1 means an answer: "they differ", "there are findings".
constexpr int kTrouble = 2;

// One document of diff or validate, read, loaded and made into its record
// at once; the record is the library's defaults when it did not load.
struct Document {
  std::string path;
  const std::string* shownName;             // as text lines name it
  std::optional<LoadFailure> failure;       // why the parser did not load it
  std::unique_ptr<PrintTicketData> ticket;  // when read as a ticket
  std::unique_ptr<PrintCapabilitiesData> capabilities;  // when read as capabilities
};

// A file that cannot be read, no memory, or trouble leaves as an exception.
Document OpenTicket(const std::string& path, const std::string& shownName,
                    std::uint64_t maxSize);
Document OpenCapabilities(const std::string& path, const std::string& shownName,
                          std::uint64_t maxSize);

// "FILE:LINE:COLUMN: REASON" for a document that did not load.
std::string NotLoadedLine(const Document& document);

// Says what went wrong on `err`, naming the file `shownName` unless the
// reason does; kTrouble. Needs no memory.
int ReportTrouble(const std::exception_ptr& error, const std::string* shownName,
                  std::FILE* err) noexcept;

// The answers of diff or validate: a line each as text, or one JSON array
// with an element a line.
template <class Item, class TextOf, class JsonOf>
void WriteAnswers(Draft& out, Format format, const std::vector<Item>& items, TextOf&& textOf,
                  JsonOf&& jsonOf) {
  if (format == Format::Text) {
    for (const auto& item : items) {
      out.Write(textOf(item));
      out.Put('\n');
    }
    return;
  }
  out.Put('[');
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out.Write(",\n");
    out.Write(jsonOf(items[k]));
  }
  out.Write("]\n");
}

}  // namespace ptpc
