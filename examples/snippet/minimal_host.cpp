#include <QoPTPCParser.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Prints two settings of the PrintTicket named on the command line.
int main(int argc, char** argv) {
  std::ifstream file(argc == 2 ? argv[1] : "", std::ios::binary);
  if (!file) return 2;
  std::string xml{std::istreambuf_iterator<char>(file), {}};
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // the library never does it
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size()));
  PrintTicketData* ticket = getPrintTicket(stream);  // ours; a COM error throws
  std::printf("copies %d, duplex %d\n", ticket->copies, ticket->duplex);
  delete ticket;
  stream->Release();
  CoUninitialize();
}
