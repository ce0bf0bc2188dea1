// The program that scripts/measure-instructions runs under callgrind: it
// reads one document into memory, makes the memory stream a host makes
// (SHCreateMemStream), calls one entry point a few times to warm up, then
// CALLS times inside qo_measured_calls. Callgrind is started with
// --toggle-collect=qo_measured_calls, so that only what happens inside that
// function is counted: the process's start, the loader, the file's reading,
// the warm-up (first-call costs: lazy binding, the per-thread parser, the
// allocator's first pages) and the exit are left out, and the total divided
// by CALLS is the cost of one call.
//
//   instructions_driver capabilities|ticket FILE CALLS WARMUP
//
// Exit status 0 when every call returned a record, 1 when one threw or
// returned none, 2 on a usage or set-up error.
#include <QoPTPCParser.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace {

enum class Entry { kCapabilities, kTicket };

// One call and the delete of its record, as a host does. False when the
// call threw or returned no record.
bool CallOnce(Entry entry, IStream* stream) {
  try {
    if (entry == Entry::kCapabilities) {
      PrintCapabilitiesData* record = getPrintCapabilities(stream, false);
      if (record == nullptr) return false;
      delete record;
    } else {
      PrintTicketData* record = getPrintTicket(stream);
      if (record == nullptr) return false;
      delete record;
    }
    return true;
  } catch (const _com_error& failure) {
    std::fprintf(stderr, "instructions_driver: _com_error 0x%08lx\n",
                 static_cast<unsigned long>(failure.Error()));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "instructions_driver: out of memory\n");
  }
  return false;
}

bool ParseCount(const char* text, long* count) {
  char* end = nullptr;
  *count = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && *count >= 0;
}

}  // namespace

// The one function whose cost callgrind counts. extern "C" so that its name
// is the same plain symbol for any compiler, and noinline so that it stays a
// function of its own that the toggle can find.
extern "C" __attribute__((noinline)) int qo_measured_calls(int entry, IStream* stream,
                                                           long calls) {
  int failures = 0;
  for (long i = 0; i < calls; ++i) failures += !CallOnce(static_cast<Entry>(entry), stream);
  return failures;
}

int main(int argc, char** argv) {
  long calls = 0;
  long warmup = 0;
  bool capabilities = argc == 5 && std::strcmp(argv[1], "capabilities") == 0;
  bool ticket = argc == 5 && std::strcmp(argv[1], "ticket") == 0;
  if (!(capabilities || ticket) || !ParseCount(argv[3], &calls) || !ParseCount(argv[4], &warmup)) {
    std::fprintf(stderr, "usage: %s capabilities|ticket FILE CALLS WARMUP\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "instructions_driver: cannot read %s\n", argv[2]);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    std::fprintf(stderr, "instructions_driver: CoInitializeEx failed\n");
    return 2;
  }
  // Made once, outside the count, as library_bench does: the library
  // rewinds the stream itself at each call.
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  if (stream == nullptr) {
    std::fprintf(stderr, "instructions_driver: SHCreateMemStream failed\n");
    CoUninitialize();
    return 2;
  }
  Entry entry = capabilities ? Entry::kCapabilities : Entry::kTicket;
  int failures = 0;
  for (long i = 0; i < warmup; ++i) failures += !CallOnce(entry, stream);
  failures += qo_measured_calls(static_cast<int>(entry), stream, calls);
  stream->Release();
  CoUninitialize();
  if (failures != 0) {
    std::fprintf(stderr, "instructions_driver: %d of %ld calls failed\n", failures, warmup + calls);
    return 1;
  }
  return 0;
}
