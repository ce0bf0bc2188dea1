// LoadStringW over the string tables that modules export (winuser.h).
#include <winuser.h>

#include <qo_loader.h>

#include <algorithm>
#include <cstring>

namespace {

// Finds a string by scanning the table the module itself exports, then copies it out or hands back
// a pointer into that table. A failed step sets its own error and answers 0.
const QoStringResource* FindTable(HINSTANCE instance) {
  if (instance == nullptr) instance = GetModuleHandleW(nullptr);
  if (instance == nullptr) return nullptr;
  // A table found in one of the module's dependencies is refused, so their strings are not taken
  // for its own.
  return static_cast<const QoStringResource*>(qo::FindOwnSymbol(instance, QO_STRING_TABLE_SYMBOL));
}

const WCHAR* FindString(const QoStringResource* table, UINT id) {
  // Only a null text ends the scan, whatever its id; of duplicate ids the first wins.
  for (const QoStringResource* entry = table; entry->text != nullptr; ++entry) {
    if (entry->id == id) return entry->text;
  }
  return nullptr;
}

int Length(const WCHAR* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

}  // namespace

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size < 0) return Fail(ERROR_INVALID_PARAMETER);
  const QoStringResource* table = FindTable(instance);
  if (table == nullptr) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  const WCHAR* text = FindString(table, id);
  if (text == nullptr) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  int length = Length(text);
  if (size == 0) {
    // The caller asked for the string itself rather than a copy.
    const WCHAR* pointer = text;
    std::memcpy(static_cast<void*>(buffer), &pointer, sizeof pointer);
    return length;
  }
  // Keeps room for the null: "first" with size 4 gives "fir" and 3; size 1 gives just the null and
  // 0.
  int copied = std::min(length, size - 1);
  std::copy_n(text, copied, buffer);
  buffer[copied] = 0;
  return copied;
}
