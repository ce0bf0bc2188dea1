// ptpc: prints the records that the library reads from Print Schema
// documents.
#include <QoPTPCParser.h>

#include <qo_utf8.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "record_json.h"

namespace {

constexpr int kUsageOrInputError = 2;
constexpr int kComError = 1;

struct InputError {
  std::string message;
};

std::vector<BYTE> ReadAll(std::istream& in, const std::string& name) {
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError{"cannot read " + name + ": " + std::strerror(errno)};
  return bytes;
}

std::vector<BYTE> ReadInput(const std::string& path) {
  if (path == "-") return ReadAll(std::cin, "standard input");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError{"cannot read " + path + ": " + std::strerror(errno)};
  return ReadAll(file, path);
}

struct StreamRelease {
  void operator()(IStream* stream) const { stream->Release(); }
};
using StreamHolder = std::unique_ptr<IStream, StreamRelease>;

StreamHolder MemoryStream(const std::vector<BYTE>& bytes, const std::string& path) {
  if (bytes.size() > 0xFFFFFFFFu) throw InputError{"cannot read " + path + ": file too large"};
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (stream == nullptr) throw InputError{"cannot read " + path + ": out of memory"};
  return StreamHolder(stream);
}

class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }
};

std::string Narrow(const WCHAR* text) { return QoUtf8FromCString(CString(text)); }

int PrintTicket(const std::string& path) {
  StreamHolder stream = MemoryStream(ReadInput(path), path);
  std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream.get()));
  std::cout << ptpc::ToJson(*ticket).dump() << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Prints the records that QoPTPCParser reads from Print Schema documents.", "ptpc"};
  app.require_subcommand(1);
  std::string ticketPath;
  CLI::App* ticket = app.add_subcommand("ticket", "Read a PrintTicket and print its record as JSON");
  ticket->add_option("FILE", ticketPath, "the document, or - for standard input")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << "ptpc: " << error.what() << '\n';
    return kUsageOrInputError;
  }

  ComApartment com;
  try {
    if (*ticket) return PrintTicket(ticketPath);
  } catch (const InputError& error) {
    std::cerr << "ptpc: " << error.message << '\n';
    return kUsageOrInputError;
  } catch (const _com_error& error) {
    std::cerr << "ptpc: COM error " << std::hex << static_cast<std::uint32_t>(error.Error())
              << ": " << Narrow(error.ErrorMessage()) << '\n';
    return kComError;
  }
  return 0;
}
