#include "columns.h"

#include <qo_utf8.h>

#include <algorithm>

#include "terminal_text.h"

#ifndef _WIN32
#include <clocale>
#include <locale.h>
#include <wchar.h>
#endif

namespace ptpc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls `visit` with each code point of the UTF-8 text; a malformed
// sequence or a lone surrogate arrives as U+FFFD.
template <class Visit>
void ForEachCodePoint(const std::string& text, Visit&& visit) {
  CString units = QoCStringFromUtf8(text);
  for (int i = 0; i < units.GetLength(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.GetLength() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = kReplacement;
    }
    visit(c);
  }
}

#ifdef _WIN32
// The Windows C runtime has no wcwidth: every character takes one column.
int WidthOf(char32_t) { return 1; }
#else
// wcwidth answers by the thread's character type, which must be UTF-8
// whatever the user's locale; the process's locale is left alone.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  ~Utf8Locale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

int WidthOf(char32_t c) {
  static const Utf8Locale utf8;
  if (utf8.get() == locale_t{}) return c < 0x20 || c == 0x7F ? -1 : 1;
  locale_t previous = uselocale(utf8.get());
  int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return width;
}
#endif

}  // namespace

std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  // Cells reach here escaped; what else wcwidth cannot measure (a code
  // point not yet assigned) most terminals show in one column.
  ForEachCodePoint(text, [&](char32_t c) {
    int width = WidthOf(c);
    columns += width < 0 ? 1 : static_cast<std::size_t>(width);
  });
  return columns;
}

Table::Table(std::vector<std::string> header, std::vector<bool> rightAligned)
    : rows_{std::move(header)}, rightAligned_(std::move(rightAligned)) {
  rightAligned_.resize(rows_.front().size(), false);
}

void Table::Add(std::vector<std::string> cells) {
  for (auto& cell : cells) {
    if (HoldsEscaped(cell)) cell = Quoted(cell);
  }
  cells.resize(rows_.front().size());
  rows_.push_back(std::move(cells));
}

void Table::Write(Draft& out, std::size_t indent) const {
  std::vector<std::size_t> widths(rows_.front().size(), 0);
  for (const auto& row : rows_) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < rows_[r].size(); ++c) {
      std::string pad(widths[c] - Columns(rows_[r][c]), ' ');
      line += r > 0 && rightAligned_[c] ? pad + rows_[r][c] : rows_[r][c] + pad;
      line += "  ";
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out.Write(line);
    out.Put('\n');
  }
}

}  // namespace ptpc
