// Text laid out in columns for a terminal, each character as wide as the
// system's wcwidth says (wide East Asian characters take two columns,
// combining marks none).
#pragma once

#include <string>
#include <vector>

#include "output.h"

namespace ptpc {

// The columns that UTF-8 text takes.
std::size_t Columns(const std::string& text);
// The text with each character that a terminal would not print (control
// characters among them) replaced by U+FFFD, so that a cell cannot move
// the cursor.
std::string Printable(const std::string& text);

// Rows of cells under a header; each column as wide as its widest cell.
class Table {
 public:
  // `rightAligned[c]` for a column of numbers.
  Table(std::vector<std::string> header, std::vector<bool> rightAligned);
  // A row may have fewer cells than the header; the rest are empty.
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
