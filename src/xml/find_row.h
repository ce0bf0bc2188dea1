// The one lookup of the library's keyword, dispatch and child tables. Every
// table is a constexpr array of rows in the order they are compared; the
// first row that matches wins, and no match is a null row, which each caller
// turns into its own default.
#pragma once

#include <afxstr.h>
#include <comdef.h>

#include <iterator>
#include <ranges>

namespace qoptpc {

// Keywords (feature, option, property and parameter names, attribute texts)
// are compared exactly, case and prefix included, up to the first null as
// CString compares. Inline, since most rows differ from the keyword a few
// units in and a call out of line would cost more than the compare.
inline bool Matches(const CString& keyword, const WCHAR* name) {
  for (const WCHAR* text = keyword.GetString();; ++text, ++name) {
    if (*text != *name) return false;
    if (*text == 0) return true;
  }
}

// A-Z to a-z, nothing else, as _wcsicmp folds in the C locale.
constexpr WCHAR FoldAscii(WCHAR unit) {
  return unit >= WSTR('A') && unit <= WSTR('Z') ? static_cast<WCHAR>(unit + (WSTR('a') - WSTR('A')))
                                                : unit;
}

// Node names are compared as written, prefix included, without regard to
// letter case (_wcsicmp's equality, inline for the same reason as above); a
// name that could not be had matches nothing.
inline bool Matches(const _bstr_t& nodeName, const WCHAR* name) {
  const WCHAR* text = nodeName;
  if (text == nullptr) return false;
  for (;; ++text, ++name) {
    if (*text == *name) {
      if (*text == 0) return true;
    } else if (FoldAscii(*text) != FoldAscii(*name)) {
      return false;
    }
  }
}

template <std::ranges::contiguous_range Rows>
using RowOf = std::ranges::range_value_t<Rows>;

// `name` says which member of the row holds its name.
template <std::ranges::contiguous_range Rows, class Key>
const RowOf<Rows>* FindRow(const Rows& rows, const Key& key,
                           const WCHAR* const RowOf<Rows>::*name = &RowOf<Rows>::name) {
  for (const auto& row : rows) {
    if (Matches(key, row.*name)) return &row;
  }
  return nullptr;
}

}  // namespace qoptpc
