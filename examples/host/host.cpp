// A host of the library, the way a print application uses it: it loads the
// library at run time, finds the two entry points, reads a PrintTicket and
// a PrintCapabilities document and prints a few fields of the records.
//
//   qoptpc_host TICKET.xml CAPABILITIES.xml
#include <QoPTPCParser.h>
#include <qo_utf8.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using GetPrintTicket = decltype(&getPrintTicket);
using GetPrintCapabilities = decltype(&getPrintCapabilities);

// Returns a std::string by value, so a c_str() taken from it inside a printf call stays valid only
// until that call returns. Keep the result in a variable if the pointer must live longer.
std::string Utf8(const CString& text) { return QoUtf8FromCString(text); }

// Replaces the contents of bytes with the whole file. False means only that the file would not
// open; an empty file gives true and an empty string.
bool ReadFile(const char* path, std::string& bytes) {
  // Binary mode keeps the bytes as stored, with no line-end translation, so the parser sees the
  // document's own encoding.
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// The caller releases the stream.
IStream* StreamOf(const std::string& bytes) {
  // SHCreateMemStream copies the bytes into the stream, so the stream does not depend on the
  // string afterwards.
  return SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<UINT>(bytes.size()));
}

void PrintTicket(const PrintTicketData& ticket) {
  std::printf("ticket\n");
  std::printf("  copies %d, collate %d, duplex %d, orientation %d\n", ticket.copies, ticket.collate,
              ticket.duplex, ticket.orientation);
  std::printf("  media %s, %d x %d\n", Utf8(ticket.mediaSizeName).c_str(), ticket.mediaWidth,
              ticket.mediaHeight);
  std::printf("  resolution %d x %d, colour %d at %d bits per pixel\n", ticket.resolutionX,
              ticket.resolutionY, ticket.outputColor, ticket.deviceBitsPerPixel);
  std::printf("  %zu features, %zu parameters, %zu properties\n", ticket.features.size(),
              ticket.parameterInits.size(), ticket.properties.size());
}

void PrintCapabilities(const PrintCapabilitiesData& capabilities) {
  std::printf("capabilities\n");
  for (const SchemaParameterDef& parameter : capabilities.parameterDefs) {
    std::printf("  parameter %s, %zu properties\n", Utf8(parameter.name).c_str(),
                parameter.properties.size());
  }
  for (const SchemaFeature& feature : capabilities.features) {
    std::printf("  feature %s, %zu options\n", Utf8(feature.name).c_str(), feature.options.size());
  }
  for (const MediaSizeEntry& size : capabilities.mediaSizes) {
    std::printf("  media %s \"%s\", %d x %d\n", Utf8(size.name).c_str(),
                Utf8(size.displayName).c_str(), size.width, size.height);
  }
  for (const SchemaProperty& property : capabilities.properties) {
    std::printf("  property %s = %s\n", Utf8(property.name).c_str(),
                Utf8(property.value.text).c_str());
  }
}

// Returns 0 when both documents were read and printed, and 1 when an entry point is missing or a
// _com_error arrives. The result becomes the exit code of the program.
int Read(HMODULE library, const std::string& ticketXml, const std::string& capabilitiesXml) {
  // The pointer type comes from the header's declaration while the function is looked up by name
  // at run time. Nothing checks that the two agree, so the header must match the library that is
  // loaded.
  auto readTicket = reinterpret_cast<GetPrintTicket>(GetProcAddress(library, "getPrintTicket"));
  auto readCapabilities =
      reinterpret_cast<GetPrintCapabilities>(GetProcAddress(library, "getPrintCapabilities"));
  // This check comes before the streams are created, so the early return has nothing to release.
  if (readTicket == nullptr || readCapabilities == nullptr) {
    std::fprintf(stderr, "the library lacks an entry point (error %u)\n", GetLastError());
    return 1;
  }
  IStream* ticketStream = StreamOf(ticketXml);
  IStream* capabilitiesStream = StreamOf(capabilitiesXml);
  int status = 0;
  try {
    // The records are the host's: it deletes them.
    std::unique_ptr<PrintTicketData> ticket(readTicket(ticketStream));
    PrintTicket(*ticket);
    std::unique_ptr<PrintCapabilitiesData> capabilities(
        readCapabilities(capabilitiesStream, false));
    PrintCapabilities(*capabilities);
  } catch (const _com_error& error) {
    // If the second document fails, the ticket's fields have already been printed; the status
    // still becomes 1.
    std::fprintf(stderr, "COM error 0x%08X\n", static_cast<unsigned>(error.Error()));
    status = 1;
  }
  // Reached after success and after a caught _com_error alike. The records are already gone here,
  // because their owners are local to the try block.
  ticketStream->Release();
  capabilitiesStream->Release();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ticketXml;
  std::string capabilitiesXml;
  if (argc != 3) {
    std::fprintf(stderr, "usage: qoptpc_host TICKET.xml CAPABILITIES.xml\n");
    return 2;
  }
  for (int i = 1; i < 3; ++i) {
    // The conditional yields the string itself, not a copy, so ReadFile fills it directly: argv[1]
    // goes to ticketXml and argv[2] to capabilitiesXml.
    if (!ReadFile(argv[i], i == 1 ? ticketXml : capabilitiesXml)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
  }
  // Bad arguments and unreadable files return 2 before this point, so those paths need no
  // CoUninitialize.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  // "QoPTPCParser.dll" is libQoPTPCParser.so here, found beside the
  // stand-in; it loads its resource module as it starts.
  HMODULE library = LoadLibraryW(WSTR("QoPTPCParser.dll"));
  // Stays 1 if the library does not load.
  int status = 1;
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load QoPTPCParser.dll (error %u)\n", GetLastError());
  } else {
    status = Read(library, ticketXml, capabilitiesXml);
    // Unloading must follow Read, which has by then deleted the records and finished with both
    // entry points.
    FreeLibrary(library);
  }
  CoUninitialize();
  return status;
}
