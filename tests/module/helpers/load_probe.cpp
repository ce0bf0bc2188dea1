// Loads the library the way a host does and reports what it saw, one fact a
// line. Run by module_test from directory layouts it builds; by plain name,
// or by the full path that QO_PROBE_LOAD names, as a spooler loads a driver.
#include <windows.h>
#include <qo_message_hook.h>
#include <qo_utf8.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> messages;

void Record(const WCHAR* text, UINT type) {
  messages.push_back(QoUtf8FromCString(text) + " (type " + std::to_string(type) + ")");
}

bool ResourceLoaded() { return GetModuleHandleW(WSTR("QoPTPCParserRes.dll")) != nullptr; }

CStringW NameToLoad() {
  const char* path = std::getenv("QO_PROBE_LOAD");
  return path != nullptr ? QoCStringFromUtf8(path) : CStringW(WSTR("QoPTPCParser.dll"));
}

}  // namespace

int main() {
  QoSetMessageBoxHook(&Record);
  HMODULE library = LoadLibraryW(NameToLoad());
  std::printf("loaded %d\n", library != nullptr);
  std::printf("error %u\n", library != nullptr ? 0u : GetLastError());
  for (const std::string& message : messages) std::printf("message %s\n", message.c_str());
  std::printf("resource %d\n", ResourceLoaded());
  if (library != nullptr) {
    std::printf("entries %d\n", GetProcAddress(library, "getPrintTicket") != nullptr &&
                                    GetProcAddress(library, "getPrintCapabilities") != nullptr);
    std::printf("freed %d\n", FreeLibrary(library));
    std::printf("resource %d\n", ResourceLoaded());
  }
  QoSetMessageBoxHook(nullptr);
  return 0;
}
