// Reading a document into memory, and the stream the library reads it from.
#pragma once

#include <comdef.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ptpc {

// A file that cannot be read; the message names it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of `path`, or of standard input for "-".
std::vector<BYTE> ReadDocument(const std::string& path);

// A memory stream over a copy of the bytes; a failure names `path`.
IStreamPtr MemoryStream(const std::vector<BYTE>& bytes, const std::string& path);

// The name a message gives the document.
std::string DisplayName(const std::string& path);

}  // namespace ptpc
