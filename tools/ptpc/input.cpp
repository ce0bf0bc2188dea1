#include "input.h"

#include <qo_utf8.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "document_stream.h"
#include "terminal_text.h"

namespace ptpc {
namespace {

std::string Reason(const std::string& path) {
  const char* reason = std::strerror(errno);
  return "cannot read " + ShownPath(path) + ": " + reason;
}

InputError TooLarge(const std::string& path, std::uint64_t maxSize) {
  return InputError("cannot read " + ShownPath(path) + ": larger than " +
                    std::to_string(maxSize) + " bytes (see --max-size)");
}

// The size of a regular file as the system tells it; 0 for anything else,
// whose end only reading finds.
std::uint64_t ExpectedSize(std::FILE* file) {
#ifdef _WIN32
  // The plain stat of the C runtime there fails on a file past 2 GiB.
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0) return 0;
#else
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return 0;
#endif
  if (!S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

// Reads the next piece into the bytes; false at the end of the file or on
// an error. A full block gets one byte more only when there is one, so a
// file whose size the system told fills one block exactly. No more is asked
// for than one byte past the limit, so a writer that stops there is not
// waited for.
bool ReadMore(std::FILE* file, DocumentBytes& bytes, std::uint64_t maxSize) {
  int next = EOF;
  if (bytes.LastBlockFull() && bytes.size() != 0 && (next = std::getc(file)) == EOF) return false;
  std::span<BYTE> room = bytes.Room();
  std::size_t have = 0;
  if (next != EOF) room[have++] = static_cast<BYTE>(next);
  std::uint64_t allowed = maxSize + 1 - std::min(bytes.size() + have, maxSize + 1);
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room.size() - have, allowed));
  std::size_t got = std::fread(room.data() + have, 1, want, file);
  bytes.Fill(have + got);
  return got == want;
}

DocumentBytes ReadAll(std::FILE* file, const std::string& path, std::uint64_t maxSize) {
  std::uint64_t expected = ExpectedSize(file);
  if (expected > maxSize) throw TooLarge(path, maxSize);
  DocumentBytes bytes(expected);
  while (ReadMore(file, bytes, maxSize)) {
    if (bytes.size() > maxSize) throw TooLarge(path, maxSize);
  }
  if (std::ferror(file)) throw InputError(Reason(path));
  return bytes;
}

// Closes the file however the reading ends.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Bytes that are not UTF-8 do not survive the way there and back.
bool IsUtf8(std::string_view name) {
  return QoUtf8FromCString(QoCStringFromUtf8(name)) == name;
}

IStreamPtr StreamOver(DocumentBytes bytes) {
  IStream* stream = NewDocumentStream(std::move(bytes));
  if (stream == nullptr) throw std::bad_alloc();
  return IStreamPtr(stream, false);  // takes over the stream's one reference
}

}  // namespace

std::string_view LocationName(const std::string& path) noexcept {
  return path == "-" ? std::string_view("<stdin>") : std::string_view(path);
}

std::string ShownPath(const std::string& path) {
  std::string name(LocationName(path));
  return HoldsEscaped(name) || !IsUtf8(name) ? Quoted(name) : name;
}

IStreamPtr ReadDocument(const std::string& path, std::uint64_t maxSize) {
  if (path == "-") return StreamOver(ReadAll(stdin, path, maxSize));
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  // The C library makes the FILE with malloc: a file it had no memory to
  // open is not a file that cannot be read.
  if (!file && errno == ENOMEM) throw std::bad_alloc();
  if (!file) throw InputError(Reason(path));
  return StreamOver(ReadAll(file.get(), path, maxSize));
}

}  // namespace ptpc
