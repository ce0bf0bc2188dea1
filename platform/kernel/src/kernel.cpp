// The thread's last-error value and MultiByteToWideChar.
#include <winbase.h>

#include <qo_failpoint.h>
#include <qo_utf.h>

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Not a character any byte maps to, so it can mark the unassigned bytes.
constexpr char16_t kUnassigned = 0xFFFF;

// Windows-1252 is Latin-1 except for the row 0x80-0x9F.
constexpr char16_t kRow80[32] = {
    0x20AC, kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned,
    kUnassigned, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> MakeWindows1252() {
  std::array<char16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = (byte >= 0x80 && byte < 0xA0) ? kRow80[byte - 0x80] : static_cast<char16_t>(byte);
  }
  return table;
}
constexpr std::array<char16_t, 256> kWindows1252 = MakeWindows1252();

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

bool ValidArguments(LPCSTR text, int length, LPWSTR wide, int wideSize) {
  if (text == nullptr || length == 0 || length < -1) return false;
  return wideSize >= 0 && (wideSize == 0 || wide != nullptr);
}

// Puts the converted units into the caller's buffer, or only counts them
// when it has none (wideSize 0). The caller's buffer holds exactly the
// converted units; a terminating null is among them only when the input's
// was.
int Deliver(std::u16string_view converted, LPWSTR wide, int wideSize) {
  int needed = static_cast<int>(converted.size());
  if (wideSize == 0) return needed;
  if (needed > wideSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(wide, converted.data(),  // NOLINT(bugprone-not-null-terminated-result)
              converted.size() * sizeof(WCHAR));
  return needed;
}

// The ANSI page maps each byte to one unit, so it converts straight into the
// caller's buffer once every byte is known to map to something.
int DeliverAnsi(std::string_view text, LPWSTR wide, int wideSize) {
  // Only bytes above 0x7F can be unassigned, and most texts have none.
  unsigned char high = 0;
  for (char byte : text) high |= static_cast<unsigned char>(byte);
  for (char byte : (high & 0x80) != 0 ? text : std::string_view()) {
    if (kWindows1252[static_cast<unsigned char>(byte)] == kUnassigned) {
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  int needed = static_cast<int>(text.size());
  if (wideSize == 0) return needed;
  if (needed > wideSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // ASCII maps to itself: a plain widening, which the compiler vectorises,
  // in place of a table look-up per byte.
  if ((high & 0x80) == 0) {
    for (char byte : text) *wide++ = static_cast<unsigned char>(byte);
    return needed;
  }
  for (char byte : text) *wide++ = kWindows1252[static_cast<unsigned char>(byte)];
  return needed;
}

int DeliverUtf8(std::string_view text, LPWSTR wide, int wideSize) {
  std::u16string converted;
  if (!qo::Utf8ToUtf16(text, converted)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  return Deliver(converted, wide, wideSize);
}

struct CodePage {
  UINT id;
  DWORD allowedFlags;
  int (*deliver)(std::string_view text, LPWSTR wide, int wideSize);
};

// Windows takes MB_PRECOMPOSED for the ANSI page but rejects it for UTF-8.
const CodePage kCodePages[] = {
    {CP_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, &DeliverAnsi},
    {CP_UTF8, MB_ERR_INVALID_CHARS, &DeliverUtf8},
};

const CodePage* FindCodePage(UINT id) {
  for (const auto& page : kCodePages) {
    if (page.id == id) return &page;
  }
  return nullptr;
}

}  // namespace

void SetLastError(DWORD code) { lastError = code; }

DWORD GetLastError() { return lastError; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                        int wideSize) {
  QoFailResult f = QoFailPoint(QoFailOp::AnsiConversion);
  if (f.hr != S_OK) {
    SetLastError(static_cast<DWORD>(f.hr));
    return 0;
  }
  if (!ValidArguments(text, length, wide, wideSize)) return Fail(ERROR_INVALID_PARAMETER);
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~page->allowedFlags) != 0) return Fail(ERROR_INVALID_FLAGS);
  // With -1 the terminating null is converted too, so it is counted.
  std::size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
  if (size > static_cast<std::size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  try {
    return page->deliver(std::string_view(text, size), wide, wideSize);
  } catch (const std::bad_alloc&) {
    // ERROR_OUTOFMEMORY, whose HRESULT is E_OUTOFMEMORY, so that a caller
    // raising HRESULT_FROM_WIN32 of it reports running out of memory as
    // every other allocation does.
    return Fail(ERROR_OUTOFMEMORY);
  }
}
