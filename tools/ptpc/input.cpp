#include "input.h"

#include <shlwapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ptpc {
namespace {

std::string Reason(const std::string& path) {
  return "cannot read " + DisplayName(path) + ": " + std::strerror(errno);
}

std::vector<BYTE> ReadAll(std::FILE* file, const std::string& path) {
  std::vector<BYTE> bytes;
  BYTE buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  if (std::ferror(file)) throw InputError(Reason(path));
  return bytes;
}

}  // namespace

std::string DisplayName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::vector<BYTE> ReadDocument(const std::string& path) {
  if (path == "-") return ReadAll(stdin, path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw InputError(Reason(path));
  try {
    std::vector<BYTE> bytes = ReadAll(file, path);
    std::fclose(file);
    return bytes;
  } catch (...) {
    std::fclose(file);
    throw;
  }
}

IStreamPtr MemoryStream(const std::vector<BYTE>& bytes, const std::string& path) {
  if (bytes.size() > 0xFFFFFFFFu) throw InputError("cannot read " + DisplayName(path) + ": too large");
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (stream == nullptr) throw InputError("cannot read " + DisplayName(path) + ": out of memory");
  return IStreamPtr(stream, false);  // takes over the stream's one reference
}

}  // namespace ptpc
