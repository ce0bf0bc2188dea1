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
// are compared exactly, case and prefix included.
inline bool Matches(const CString& keyword, const WCHAR* name) { return keyword == name; }

// Node names are compared as written, prefix included, without regard to
// letter case; a name that could not be had matches nothing.
inline bool Matches(const _bstr_t& nodeName, const WCHAR* name) {
  return !!nodeName && _wcsicmp(nodeName, name) == 0;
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
