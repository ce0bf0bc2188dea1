// Standard output through a buffer of the tool's own, so that every failed
// write is seen, with the reason the system gave.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ptpc {

// Nothing here allocates or throws, so that a whole output made beforehand
// (a Draft) is written or fails with a reason; no destructor writes.
class Output {
 public:
  explicit Output(int fd) noexcept : fd_(fd) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // After a failed write, later ones are dropped: the first failure is the
  // one to report.
  void Write(std::string_view text) noexcept;
  void Put(char c) noexcept { Write(std::string_view(&c, 1)); }
  // Hands the buffer to the system; false when this or an earlier write failed.
  bool Flush() noexcept;

  bool Failed() const noexcept { return error_ != 0; }
  int Error() const noexcept { return error_; }  // errno of the first failure

 private:
  void Drain(const char* data, std::size_t size) noexcept;

  int fd_;
  int error_ = 0;
  std::size_t used_ = 0;
  std::array<char, std::size_t{1} << 16> buffer_{};
};

// An output value (a record, a table, the answers of a command) made whole
// before it goes out in one write: running out of memory while making it
// leaves nothing of it on standard output.
class Draft {
 public:
  void Write(std::string_view text) { text_.append(text); }
  void Put(char c) { text_.push_back(c); }
  const std::string& Text() const noexcept { return text_; }
  std::string Take() noexcept { return std::move(text_); }

 private:
  std::string text_;
};

// One line on `err`, written piece by piece so that it needs no memory of
// its own: it still works when the memory has run out.
void Complain(std::FILE* err, std::initializer_list<std::string_view> parts) noexcept;

}  // namespace ptpc
