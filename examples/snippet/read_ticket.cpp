#include <QoPTPCParser.h>
#include <qo_utf8.h>  // CString to UTF-8, for printing

#include <cstdio>
#include <memory>
#include <string>

// Reads a PrintTicket held in memory and prints a few of its settings.
int PrintTicketSummary(const std::string& xml) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()),
                                      static_cast<UINT>(xml.size()));
  int status = 1;
  try {
    std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream));  // ours to delete
    std::printf("copies %d, duplex %d, orientation %d, %zu features\n", ticket->copies,
                ticket->duplex, ticket->orientation, ticket->features.size());
    for (const SchemaFeature& feature : ticket->features) {
      if (!feature.options.empty()) {
        std::printf("  %s: %s\n", QoUtf8FromCString(feature.name).c_str(),
                    QoUtf8FromCString(feature.options[0].name).c_str());
      }
    }
    status = 0;
  } catch (const _com_error& error) {  // the loading or the walk failed
    std::printf("COM error 0x%08X\n", static_cast<unsigned>(error.Error()));
  }
  stream->Release();
  CoUninitialize();
  return status;
}
