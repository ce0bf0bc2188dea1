/*
 * Looks the same names up in one small table twice, as a _bstr_t and as a CString, because the
 * type of the argument picks the way of matching. Both helpers reduce the answer to the row's id,
 * with 0 standing for no row, so a row added to the table needs an id other than 0.
 */
#include <comdef.h>

#include <gtest/gtest.h>

#include "xml/find_row.h"

namespace {

struct Row {
  const WCHAR* name;
  int id;
};

constexpr Row kRows[] = {
    {WSTR("psf:Property"), 1},
    {WSTR("psf:Option"), 2},
    {WSTR("psf:Op"), 3},
};

int IdOf(const WCHAR* name) {
  _bstr_t nodeName;
  // A null pointer leaves the _bstr_t without a string, which is how the last check passes a
  // missing name.
  if (name != nullptr) nodeName = name;
  const Row* row = qoptpc::FindRow(kRows, nodeName);
  return row != nullptr ? row->id : 0;
}

int KeywordIdOf(const WCHAR* keyword) {
  const Row* row = qoptpc::FindRow(kRows, CString(keyword));
  return row != nullptr ? row->id : 0;
}

// Node names fold A-Z only and match whole; keywords match exactly.
TEST(FindRow, NodeNamesIgnoreLetterCaseAndKeywordsDoNot) {
  struct Case {
    const WCHAR* name;
    int node;
    int keyword;
  };
  const Case kCases[] = {
      {WSTR("psf:Option"), 2, 2},
      {WSTR("PSF:OPTION"), 2, 0},
      {WSTR("psf:op"), 3, 0},
      {WSTR("psf:Opt"), 0, 0},
      {WSTR("psf:Options"), 0, 0},
      {WSTR("psf:Propert"), 0, 0},
      {WSTR("Psf:oPTION"), 2, 0},
      {WSTR("psf:\u00D3ption"), 0, 0},  // no folding beyond ASCII
      {WSTR("psf;Option"), 0, 0},       // ';' is not a folded ':'
      {WSTR(""), 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IdOf(c.name), c.node);
    EXPECT_EQ(KeywordIdOf(c.name), c.keyword);
  }
  EXPECT_EQ(IdOf(nullptr), 0) << "a name that could not be had matches nothing";
}

}  // namespace
