// ptpc: prints the records that the library reads from Print Schema
// documents, and says whether a document loads.
#include <QoPTPCParser.h>

#include <qo_utf8.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "load_check.h"
#include "record_json.h"
#include "record_text.h"

#ifndef QOPTPC_VERSION
#define QOPTPC_VERSION "unknown"
#endif

namespace {

enum ExitStatus { kOk = 0, kNotLoaded = 1, kUsageOrInput = 2 };

enum class Format { Json, Text };

struct Options {
  std::vector<std::string> files;
  Format format = Format::Json;
  bool customPrinterOnly = false;
};

class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }
};

std::string LocationName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

template <class Record>
std::string Render(const Record& record, Format format) {
  return format == Format::Json ? ptpc::ToJson(record).dump() + "\n" : ptpc::ToText(record);
}

PrintTicketData* ReadTicket(IStream* stream, const Options&) { return getPrintTicket(stream); }
PrintCapabilitiesData* ReadCapabilities(IStream* stream, const Options& options) {
  return getPrintCapabilities(stream, options.customPrinterOnly);
}

// Prints the record of one document; a document that does not load gets its
// reason on standard error and still its record (the defaults).
template <class Record>
int PrintRecord(const std::string& path, const Options& options, bool withHeader,
                Record* (*read)(IStream*, const Options&)) {
  IStreamPtr stream = ptpc::MemoryStream(ptpc::ReadDocument(path), path);
  int status = kOk;
  if (auto failure = ptpc::CheckLoads(stream)) {
    std::cerr << ptpc::FailureLine(LocationName(path), *failure) << '\n';
    status = kNotLoaded;
  }
  std::unique_ptr<Record> record(read(stream, options));
  if (withHeader) std::cout << "== " << LocationName(path) << '\n';
  std::cout << Render(*record, options.format) << std::flush;
  return status;
}

int CheckDocument(const std::string& path) {
  auto failure = ptpc::CheckLoads(ptpc::MemoryStream(ptpc::ReadDocument(path), path));
  if (!failure) {
    std::cout << LocationName(path) << ": loads\n";
    return kOk;
  }
  std::cout << ptpc::FailureLine(LocationName(path), *failure) << '\n';
  return kNotLoaded;
}

// Runs `one` on every file; the worst status wins and a file that fails
// does not stop the others.
template <class One>
int ForEachFile(const std::vector<std::string>& files, One&& one) {
  int status = kOk;
  for (const auto& path : files) {
    try {
      status = std::max(status, one(path));
    } catch (const ptpc::InputError& error) {
      std::cerr << "ptpc: " << error.what() << '\n';
      status = std::max<int>(status, kUsageOrInput);
    } catch (const _com_error& error) {
      std::cerr << "ptpc: " << LocationName(path) << ": COM error 0x" << std::hex
                << static_cast<std::uint32_t>(error.Error()) << std::dec << ": "
                << QoUtf8FromCString(CString(error.ErrorMessage())) << '\n';
      status = std::max<int>(status, kNotLoaded);
    } catch (const std::exception& error) {  // out of memory, for one
      std::cerr << "ptpc: " << LocationName(path) << ": " << error.what() << '\n';
      status = std::max<int>(status, kNotLoaded);
    }
  }
  return status;
}

void AddFiles(CLI::App* command, Options& options) {
  command->add_option("FILE", options.files, "documents to read; - reads standard input")
      ->required();
}

void AddFormat(CLI::App* command, Options& options) {
  command
      ->add_option_function<std::string>(
          "--format",
          [&options](const std::string& name) {
            options.format = name == "text" ? Format::Text : Format::Json;
          },
          "json (the default; one record per line) or text")
      ->check(CLI::IsMember({"json", "text"}));
}

int Run(int argc, char** argv) {
  CLI::App app{"Prints what QoPTPCParser reads from Print Schema documents.", "ptpc"};
  app.set_version_flag("--version", std::string("ptpc ") + QOPTPC_VERSION);
  app.require_subcommand(1, 1);
  Options options;
  CLI::App* ticket = app.add_subcommand("ticket", "Print the PrintTicketData record of PrintTickets");
  CLI::App* caps =
      app.add_subcommand("caps", "Print the PrintCapabilitiesData record of PrintCapabilities documents");
  CLI::App* check = app.add_subcommand("check", "Say whether documents load, and why not");
  for (CLI::App* command : {ticket, caps}) AddFormat(command, options);
  for (CLI::App* command : {ticket, caps, check}) AddFiles(command, options);
  caps->add_flag("--custom-printer-only", options.customPrinterOnly,
                 "read only the custom system printer block");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return kOk;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << '\n';
    return kOk;
  } catch (const CLI::ParseError& error) {
    std::string message = error.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << "ptpc: " << message << " (see ptpc --help)\n";
    return kUsageOrInput;
  }

  ComApartment com;
  bool several = options.files.size() > 1 && options.format == Format::Text;
  if (*check) return ForEachFile(options.files, CheckDocument);
  if (*ticket) {
    return ForEachFile(options.files, [&](const std::string& path) {
      return PrintRecord<PrintTicketData>(path, options, several, &ReadTicket);
    });
  }
  return ForEachFile(options.files, [&](const std::string& path) {
    return PrintRecord<PrintCapabilitiesData>(path, options, several, &ReadCapabilities);
  });
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "ptpc: " << error.what() << '\n';
    return kNotLoaded;
  }
}
