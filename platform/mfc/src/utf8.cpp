// Host-side UTF-8 conversion of CStringW over the stand-in's one converter.
#include <qo_utf.h>
#include <qo_utf8.h>

#include <climits>
#include <new>

CStringW QoCStringFromUtf8(std::string_view text) {
  std::u16string wide = qo::Utf8ToUtf16Lenient(text);
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  return CStringW(wide.data(), static_cast<int>(wide.size()));
}

std::string QoUtf8FromCString(const CStringW& text) {
  return qo::Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}
