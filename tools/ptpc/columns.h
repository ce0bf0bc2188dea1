// Text laid out in columns for a terminal, each character as wide as the
// system's wcwidth says (wide East Asian characters take two columns,
// combining marks none).
#pragma once

#include <string>
#include <vector>

#include "output.h"

namespace ptpc {

// The columns that UTF-8 text takes; a character the system does not
// measure counts one.
std::size_t Columns(const std::string& text);

// Rows of cells under a header; each column as wide as its widest cell.
class Table {
 public:
  // `rightAligned[c]` for a column of numbers; headers are left-aligned.
  Table(std::vector<std::string> header, std::vector<bool> rightAligned);
  // A row may have fewer cells than the header; the rest are empty. A cell
  // holding a character that terminal_text.h escapes is shown quoted, with
  // the escapes, so that it can neither move the cursor nor shift a column.
  void Add(std::vector<std::string> cells);
  bool Empty() const { return rows_.size() == 1; }
  // Each row on a line of its own after `indent` spaces; no line ends in
  // spaces.
  void Write(Draft& out, std::size_t indent) const;

 private:
  std::vector<std::vector<std::string>> rows_;
  std::vector<bool> rightAligned_;
};

}  // namespace ptpc
