// Reading a document into the stream the library reads it from.
#pragma once

#include <comdef.h>
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ptpc {

// A file that cannot be read, or is too large; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document of `path`, or of standard input for "-", read once into the
// stream that the library then reads in place. A file larger than `maxSize`
// bytes is refused before any of it is read; standard input, or a file
// whose size the system does not tell (a pipe), as soon as it passes the
// limit. Running out of memory leaves as std::bad_alloc.
IStreamPtr ReadDocument(const std::string& path, std::uint64_t maxSize);

// How messages, headers and JSON lines name a file: "<stdin>" for "-".
std::string_view LocationName(const std::string& path) noexcept;
// How text lines (messages on standard error among them) name a file: its
// LocationName, or that quoted with the escapes of terminal_text.h when it
// holds a character they escape or is not UTF-8, so that a line break in a
// name cannot split a line nor a control reach the terminal.
std::string ShownPath(const std::string& path);

}  // namespace ptpc
