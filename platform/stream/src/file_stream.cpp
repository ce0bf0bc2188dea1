// SHCreateStreamOnFileW and SHCreateStreamOnFileEx: a stream over a file
// descriptor.
#include <shlwapi.h>

#include <qo_com_object.h>
#include <qo_failpoint.h>
#include <qo_utf.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stream_common.h"

namespace {

// Opens a file through open(2) and serves it as an IStream whose calls go straight to the
// descriptor. Both exported functions turn the mode into open flags with OpenFlags, then let
// OpenStream convert the name, open the file, turn directories away and build the FileStream.
// Failures travel back as an errno or kMissingFolder, and each exported function translates that
// through its own column of kErrnoResults. The descriptor is owned by a Descriptor until the
// FileStream constructor takes it, and the stream closes it when destroyed. The stream's position
// is the descriptor's own file offset, shared by Read, Write and Seek.
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;
// A mode with a bit outside this set is refused by OpenFlags. The sharing bits are included so
// that they pass, though they add nothing to the open flags.
constexpr DWORD kKnownModeBits = kAccessMask | kShareMask | STGM_CREATE;

// Windows tells a folder that is not there from a file that is not there;
// the errno of both is ENOENT (OpenError tells them apart).
constexpr int kMissingFolder = -1;

// What an errno is told as: by SHCreateStreamOnFileW and the stream's own
// methods (storage errors where there are: a missing folder is a missing
// file to them), and by SHCreateStreamOnFileEx (the system's own error, as
// the platform's CreateFileW sets it).
struct ErrnoResult {
  // An errno value, or kMissingFolder, which is negative and so cannot collide with a real errno.
  int error;
  HRESULT storage;
  HRESULT system;
};

const ErrnoResult kErrnoResults[] = {
    {ENOENT, STG_E_FILENOTFOUND, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    {kMissingFolder, STG_E_FILENOTFOUND, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    {ENOTDIR, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    {EACCES, STG_E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {EPERM, STG_E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {EROFS, STG_E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {EISDIR, STG_E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {ETXTBSY, STG_E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    {ENOMEM, E_OUTOFMEMORY, E_OUTOFMEMORY},
    {ENOSPC, STG_E_MEDIUMFULL, HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
    {EFBIG, STG_E_MEDIUMFULL, HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
    {EDQUOT, STG_E_MEDIUMFULL, HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
    {EMFILE, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES),
     HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)},
    {ENFILE, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES),
     HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)},
    {ENAMETOOLONG, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE),
     HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
    {ELOOP, HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME),
     HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME)},
    {EEXIST, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)},
};

// Looks the error up in kErrnoResults and returns the column that `answer` points to, or
// `otherwise` for an error not listed. For example, EISDIR gives STG_E_ACCESSDENIED through
// `storage` and HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) through `system`.
HRESULT FromErrno(int error, HRESULT ErrnoResult::*answer, HRESULT otherwise) {
  for (const auto& entry : kErrnoResults) {
    if (entry.error == error) return entry.*answer;
  }
  return otherwise;
}

HRESULT FromErrno(int error, HRESULT otherwise) {
  return FromErrno(error, &ErrnoResult::storage, otherwise);
}

struct SeekOrigin {
  DWORD origin;
  int whence;
};

const SeekOrigin kSeekOrigins[] = {
    {STREAM_SEEK_SET, SEEK_SET},
    {STREAM_SEEK_CUR, SEEK_CUR},
    {STREAM_SEEK_END, SEEK_END},
};

// 100-nanosecond intervals since 1601, the epoch of FILETIME.
FILETIME ToFiletime(const timespec& time) {
  // Shifting the epoch before scaling keeps times before 1970 positive as long as they are after
  // 1601. One second and 500 ns after 1970 becomes 11644473601 * 10000000 + 5 = 116444736010000005
  // ticks.
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  auto ticks = static_cast<std::uint64_t>((time.tv_sec + kSecondsFrom1601To1970) * 10000000 +
                                          time.tv_nsec / 100);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Owns a descriptor until it is handed to the stream.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Gives up ownership: the destructor then sees -1 and closes nothing.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

class FileStream final : public qo::StreamCommon, public qo::ComObject<FileStream> {
 public:
  static constexpr qo::InterfaceEntry<FileStream> kInterfaces[] = {
      {&IID_IStream, &qo::CastTo<FileStream, IStream>},
      {&IID_ISequentialStream, &qo::CastTo<FileStream, ISequentialStream>},
  };

  // Takes the descriptor here rather than at the call, so if allocating the object throws, the
  // caller's Descriptor still holds it and closes it.
  FileStream(Descriptor& fd, DWORD mode, std::u16string name)
      : fd_(fd.release()), mode_(mode), name_(std::move(name)) {}
  ~FileStream() override { ::close(fd_); }

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // Cleared before the checks, so that a refused call reports zero bytes.
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    if ((mode_ & kAccessMask) == STGM_WRITE) return STG_E_ACCESSDENIED;
    ULONG total = 0;
    HRESULT hr = S_OK;
    // read(2) may return less than was asked, so the loop goes on until the buffer is full, the
    // file ends or an error comes. Reaching the end is not an error: asking for 100 bytes with 30
    // left gives S_OK and a count of 30.
    while (total < size) {
      ssize_t got = ::read(fd_, static_cast<BYTE*>(buffer) + total, size - total);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) hr = STG_E_READFAULT;
      if (got <= 0) break;
      total += static_cast<ULONG>(got);
    }
    // Set after a failure too, so the caller learns how many bytes arrived before it.
    if (read != nullptr) *read = total;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    if ((mode_ & kAccessMask) == STGM_READ) return STG_E_ACCESSDENIED;
    ULONG total = 0;
    HRESULT hr = S_OK;
    while (total < size) {
      ssize_t put = ::write(fd_, static_cast<const BYTE*>(buffer) + total, size - total);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // Bytes from earlier rounds stay in the file and are counted in `written`. A disk that
        // fills up midway gives STG_E_MEDIUMFULL with the partial count.
        hr = FromErrno(errno, STG_E_WRITEFAULT);
        break;
      }
      total += static_cast<ULONG>(put);
    }
    if (written != nullptr) *written = total;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* newPosition) override {
    QoFailResult f = QoFailPoint(QoFailOp::StreamSeek);
    if (f.hr != S_OK) return f.hr;
    const SeekOrigin* entry = nullptr;
    for (const auto& candidate : kSeekOrigins) {
      if (candidate.origin == origin) entry = &candidate;
    }
    if (entry == nullptr) return STG_E_INVALIDFUNCTION;
    // lseek refuses a target before the start of the file and leaves the offset where it was;
    // `newPosition` is then not written. An offset past the end is accepted.
    off_t position = ::lseek(fd_, static_cast<off_t>(move.QuadPart), entry->whence);
    if (position < 0) return STG_E_INVALIDFUNCTION;
    if (newPosition != nullptr) newPosition->QuadPart = static_cast<ULONGLONG>(position);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
    if ((mode_ & kAccessMask) == STGM_READ) return STG_E_ACCESSDENIED;
    // A larger value would turn negative when cast to off_t.
    if (newSize.QuadPart > static_cast<ULONGLONG>(INT64_MAX)) return STG_E_INVALIDFUNCTION;
    // ftruncate cuts the file or extends it with zeros and does not move the offset, so the
    // position can end up beyond the new end.
    while (::ftruncate(fd_, static_cast<off_t>(newSize.QuadPart)) != 0) {
      if (errno != EINTR) return FromErrno(errno, STG_E_WRITEFAULT);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return FromErrno(errno, STG_E_READFAULT);
    // FillStreamStat clears the whole structure, so the times must be stored after it.
    HRESULT hr =
        qo::FillStreamStat(stat, flags, static_cast<ULONGLONG>(info.st_size), mode_, name_);
    if (FAILED(hr)) return hr;
    stat->mtime = ToFiletime(info.st_mtim);
    stat->ctime = ToFiletime(info.st_ctim);
    stat->atime = ToFiletime(info.st_atim);
    return S_OK;
  }

  // The shell's file streams cannot be cloned either.
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  int fd_;
  // The mode as the caller gave it. Read, Write and SetSize check its access bits before touching
  // the file, and Stat reports it whole.
  DWORD mode_;
  std::u16string name_;
};

// open(2) flags for a mode; false for a mode the stand-in does not offer.
// `exclusive` creates a file that must not exist yet.
bool OpenFlags(DWORD mode, bool exclusive, int& flags) {
  static constexpr int kAccessFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  DWORD access = mode & kAccessMask;
  // The access bits can also hold 3, which has no entry in kAccessFlags, so it must be refused
  // before the array is indexed.
  if ((mode & ~kKnownModeBits) != 0 || access > STGM_READWRITE) return false;
  bool create = (mode & STGM_CREATE) != 0;
  if ((create || exclusive) && access == STGM_READ) return false;
  // STGM_CREATE wins over `exclusive`: with both, an existing file is truncated instead of
  // refused. STGM_CREATE | STGM_WRITE gives O_WRONLY | O_CLOEXEC | O_CREAT | O_TRUNC.
  flags = kAccessFlags[access] | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0) |
          (exclusive && !create ? O_CREAT | O_EXCL : 0);
  return true;
}

int OpenRetrying(const std::string& path, int flags) {
  int fd;
  do {
    // The permissions matter only when a file is created, and the process's umask narrows them.
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Windows tells a file that is not there from a folder that is not there.
int OpenError(const std::string& path, int error) {
  if (error != ENOENT) return error;
  std::string::size_type slash = path.find_last_of('/');
  // Without a folder part, or with the root as the folder, there is no folder to report missing.
  if (slash == std::string::npos || slash == 0) return error;
  struct stat info {};
  // For "a/b.txt" it checks "a": if that can be found, the file is what is missing.
  return ::stat(path.substr(0, slash).c_str(), &info) == 0 ? error : kMissingFolder;
}

// 0 with the stream in `stream`, or why it could not be opened: an errno, or
// kMissingFolder.
int OpenStream(LPCWSTR path, DWORD mode, int flags, IStream** stream) {
  std::u16string name(path);
  std::string utf8 = qo::Utf16ToUtf8(name);
  Descriptor fd(OpenRetrying(utf8, flags));
  if (fd.get() < 0) return OpenError(utf8, errno);
  // open(2) lets a directory be opened for reading; Windows refuses it.
  struct stat info {};
  // Returning here closes the descriptor through `fd`.
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  *stream = new FileStream(fd, mode, std::move(name));
  return 0;
}

}  // namespace

HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream) {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (path == nullptr) return STG_E_INVALIDPOINTER;
  int flags = 0;
  if (!OpenFlags(mode, false, flags)) return STG_E_INVALIDFLAG;
  // Copying the name, converting it and making the stream can each throw bad_alloc, which must not
  // leave a function with C linkage. `*stream` is still null then, as OpenStream sets it last.
  try {
    int error = OpenStream(path, mode, flags, stream);
    return error == 0 ? S_OK : FromErrno(error, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD /*attributes*/, BOOL create,
                               IStream* templ, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (file == nullptr || templ != nullptr) return E_INVALIDARG;
  int flags = 0;
  if (!OpenFlags(mode, create != FALSE, flags)) return E_INVALIDARG;
  try {
    int error = OpenStream(file, mode, flags, stream);
    // The system column keeps a missing folder apart: ENOENT for "gone/x" becomes kMissingFolder
    // and so ERROR_PATH_NOT_FOUND, where SHCreateStreamOnFileW answers STG_E_FILENOTFOUND.
    return error == 0
               ? S_OK
               : FromErrno(error, &ErrnoResult::system, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
