/*
 * Gathers writes in a fixed buffer, passes them to the descriptor in order and keeps the first
 * error. Text may stay in the buffer until Flush, so the last call must be Flush and its result
 * tested.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ptpc {

void Output::Write(std::string_view text) noexcept {
  if (text.empty() || Failed()) return;
  if (text.size() > buffer_.size() - used_) {
    if (!Flush()) return;
    // Text of 65536 bytes or more skips the buffer, which was emptied first to keep the order.
    if (text.size() >= buffer_.size()) return Drain(text.data(), text.size());
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

bool Output::Flush() noexcept {
  std::size_t size = used_;
  used_ = 0;
  if (!Failed()) Drain(buffer_.data(), size);
  return !Failed();
}

void Output::Drain(const char* data, std::size_t size) noexcept {
  while (size > 0 && !Failed()) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so EIO stands in for it and the loop ends.
      error_ = n < 0 ? errno : EIO;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Complain(std::FILE* err, std::initializer_list<std::string_view> parts) noexcept {
  for (std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), err);
  std::fputc('\n', err);
  std::fflush(err);
}

}  // namespace ptpc
