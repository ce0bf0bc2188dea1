// Host-side UTF-8 conversion of CStringW over the stand-in's one converter.
#include <qo_utf.h>
#include <qo_utf8.h>

#include <climits>
#include <new>

CStringW QoCStringFromUtf8(std::string_view text) {
  std::u16string wide = qo::Utf8ToUtf16Lenient(text);
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  // WCHAR is a UTF-16 code unit wherever it is declared (wchar_t on Windows).
  return CStringW(reinterpret_cast<const WCHAR*>(wide.data()), static_cast<int>(wide.size()));
}

std::string QoUtf8FromCString(const CStringW& text) {
  const auto* units = reinterpret_cast<const char16_t*>(text.GetString());
  return qo::Utf16ToUtf8(std::u16string_view(units, static_cast<std::size_t>(text.GetLength())));
}
