// The two documents of diff and validate: read, checked and made into
// records as the other commands do it, each as the kind it must be, and
// every trouble told as the other commands tell it.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "load_check.h"
#include "output.h"

namespace ptpc {

// One document of diff or validate, read, loaded and made into its record
// at once.
struct Document {
  std::string path;
  const std::string* shownName;  // as text lines name it
  std::string jsonName;          // as JSON lines name it (a JSON string)
  Verdict verdict;
  std::unique_ptr<PrintTicketData> ticket;              // when read as a ticket
  std::unique_ptr<PrintCapabilitiesData> capabilities;  // when read as capabilities
};

// Makes the answer of diff or validate from the two documents, both loaded
// and of their kinds, into `answers`; gives the exit status.
using PairAnswer = int (*)(const Options& options, const Document& first, const Document& second,
                           Draft& answers);

// Reads the command's two files as `kinds` and answers from them. A file
// that cannot be read, a document that does not load or is of another
// kind is trouble (2): its line on `err` and, in JSON, its fate on a line
// of its own, the other file still read. The answer is written only once
// it is whole, and not at all when memory ran out anywhere while it was
// made.
int RunPair(const Options& options, const Kind (&kinds)[2], PairAnswer answer, Output& out,
            std::FILE* err) noexcept;

// The answers of diff or validate: a line each, as text or as JSON lines.
template <class Item, class TextOf, class JsonOf>
void WriteAnswers(Draft& out, Format format, const std::vector<Item>& items, TextOf&& textOf,
                  JsonOf&& jsonOf) {
  for (const auto& item : items) {
    out.Write(format == Format::Text ? textOf(item) : jsonOf(item));
    out.Put('\n');
  }
}

}  // namespace ptpc
