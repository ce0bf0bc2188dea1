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

struct Document {
  std::string path;
  IStreamPtr stream;
  std::optional<LoadFailure> failure;  // why the parser did not load it
};

// Reads the document and checks whether it loads; a file that cannot be
// read, or no memory, leaves as an exception.
Document OpenDocument(const std::string& path, std::uint64_t maxSize);

std::unique_ptr<PrintTicketData> ReadTicket(const Document& document);
std::unique_ptr<PrintCapabilitiesData> ReadCapabilities(const Document& document);

// "FILE:LINE:COLUMN: REASON" for a document that did not load.
std::string NotLoadedLine(const Document& document);

// Says what went wrong on `err`, naming `path` unless the reason does, and
// ends the line that `out` may have begun; kTrouble. Needs no memory.
int ReportTrouble(const std::exception_ptr& error, const std::string* path, Output& out,
                  std::FILE* err) noexcept;

// The answers of diff or validate: a line each as text, or one JSON array
// with an element a line.
template <class Item, class TextOf, class JsonOf>
void WriteAnswers(Output& out, Format format, const std::vector<Item>& items, TextOf&& textOf,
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
