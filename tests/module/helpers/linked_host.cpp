// A host linked against the library at build time: it starts only when the
// library does. Run by module_test from directory layouts it builds.
#include <QoPTPCParser.h>

#include <cstdio>

int main() {
  // Keeps the library a dependency whatever the linker's as-needed default.
  auto* volatile entry = &getPrintTicket;
  std::printf("started %d\n", entry != nullptr);
  return 0;
}
