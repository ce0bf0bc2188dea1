// SHCreateStreamOnFileW's and SHCreateStreamOnFileEx's streams over a file.
#include <shlwapi.h>

#include <comdef.h>

#include <qo_failpoint.h>
#include <qo_utf8.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

LARGE_INTEGER Move(LONGLONG value) {
  LARGE_INTEGER move;
  move.QuadPart = value;
  return move;
}

// Makes a single Read of at most 4096 bytes, so it returns the whole rest only for the short files
// used here. At the end of the file the Read must still answer S_OK, with a count of zero, which
// gives an empty string.
std::string ReadRest(IStream* stream) {
  std::string bytes(4096, '\0');
  ULONG read = 0;
  EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
  bytes.resize(read);
  return bytes;
}

// Listing the directory opens a descriptor of its own, which is counted as well. Only the
// difference between two calls means something, not the number itself.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Gives each test a fresh directory, and fails a test that ends with more or fewer live library
// objects than it started with.
class FileStream : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside this buffer, so the string holds the real directory name
    // only after the call.
    std::string pattern = (fs::temp_directory_path() / "qo-stream-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    liveBefore_ = QoLiveObjects();
  }
  void TearDown() override {
    // Disarming comes first and happens even when a test stopped early at an ASSERT, so an armed
    // failure cannot reach the next test.
    QoFailDisarmAll();
    EXPECT_EQ(QoLiveObjects(), liveBefore_);
    fs::remove_all(dir_);
  }

  // The UTF-16 path of a name in the test's directory.
  CStringW PathOf(const std::string& name) const {
    return QoCStringFromUtf8((dir_ / name).string());
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    // The temporary ofstream is destroyed at the end of the statement, which flushes and closes
    // the file before a test opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string FileContent(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The caller owns the returned reference and must Release it, or TearDown's count fails. A
  // failed open is recorded but does not stop the test, so callers check for null before they use
  // the pointer.
  IStream* Open(const std::string& name, DWORD mode) const {
    IStream* stream = nullptr;
    EXPECT_EQ(SHCreateStreamOnFileW(PathOf(name), mode, &stream), S_OK) << name;
    return stream;
  }

  fs::path dir_;
  long liveBefore_ = 0;
};

TEST_F(FileStream, WritesACreatedFileAndReadsItBack) {
  IStream* out = Open("ticket.xml", STGM_CREATE | STGM_WRITE);
  ASSERT_NE(out, nullptr);
  ULONG written = 0;
  EXPECT_EQ(out->Write("<a/>\n", 5, &written), S_OK);
  EXPECT_EQ(written, 5u);
  char byte;
  EXPECT_EQ(out->Read(&byte, 1, nullptr), STG_E_ACCESSDENIED);
  // A count of zero means this was the last reference, so the file is closed before its content is
  // compared.
  EXPECT_EQ(out->Release(), 0u);
  EXPECT_EQ(FileContent("ticket.xml"), "<a/>\n");

  IStream* in = Open("ticket.xml", STGM_READ | STGM_SHARE_DENY_WRITE);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadRest(in), "<a/>\n");
  EXPECT_EQ(ReadRest(in), "");
  ULARGE_INTEGER position{};
  // Two bytes back from the end of five is position 3, which leaves the last two bytes to be read.
  EXPECT_EQ(in->Seek(Move(-2), STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 3u);
  EXPECT_EQ(ReadRest(in), ">\n");
  EXPECT_EQ(in->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  in->Release();
}

TEST_F(FileStream, SeeksAndResizesTheFile) {
  WriteFile("data", "0123456789");
  IStream* stream = Open("data", STGM_READWRITE);
  ASSERT_NE(stream, nullptr);
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(Move(4), STREAM_SEEK_SET, nullptr), S_OK);
  // Writing at 4 turns the file into 0123ab6789 and leaves the position at 6; one step back then
  // gives 5.
  EXPECT_EQ(stream->Write("ab", 2, nullptr), S_OK);
  EXPECT_EQ(stream->Seek(Move(-1), STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 5u);
  // From 5, a move of -6 would land at -1 and is refused. This and the unknown origin below must
  // leave the position at 5, which the read of b6789 confirms.
  EXPECT_EQ(stream->Seek(Move(-6), STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Move(0), 7, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(ReadRest(stream), "b6789");
  ULARGE_INTEGER size;
  size.QuadPart = 3;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  STATSTG stat;
  // STATFLAG_DEFAULT asks for the name as well, in memory that the caller has to free with
  // CoTaskMemFree.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  ASSERT_NE(stat.pwcsName, nullptr);
  EXPECT_EQ(CStringW(stat.pwcsName), PathOf("data"));
  // A FILETIME counts 100-nanosecond steps from 1601, so the high half of a present-day time is
  // not zero. Zero would mean that the time was left unset.
  EXPECT_NE(stat.mtime.dwHighDateTime, 0u);
  CoTaskMemFree(stat.pwcsName);
  stream->Release();
  EXPECT_EQ(FileContent("data"), "012");
}

TEST_F(FileStream, CreateTruncatesAnExistingFile) {
  WriteFile("old", "previous content");
  IStream* stream = Open("old", STGM_CREATE | STGM_READWRITE);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadRest(stream), "");
  stream->Release();
  EXPECT_EQ(FileContent("old"), "");
}

TEST_F(FileStream, OpensANonAsciiName) {
  // Holds UTF-8 sequences of two, three and four bytes. The last needs a surrogate pair in the
  // UTF-16 path, so the name on disk matches only if the conversion survives in both directions.
  const std::string name = "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8.xml";
  IStream* stream = Open(name, STGM_CREATE | STGM_WRITE);
  ASSERT_NE(stream, nullptr);
  stream->Release();
  EXPECT_TRUE(fs::exists(dir_ / name));
}

TEST_F(FileStream, ReportsWhyItCannotOpen) {
  WriteFile("file", "x");
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* name;
    DWORD mode;
    HRESULT hr;
  };
  // STGM_WRITE alone does not create a missing file. A missing directory answers like a missing
  // file, while a path that runs through a regular file gets the path error. STGM_READ, STGM_WRITE
  // and STGM_READWRITE are 0, 1 and 2, so 3 is no access mode.
  const Case cases[] = {
      {"missing", STGM_READ, STG_E_FILENOTFOUND},
      {"missing", STGM_WRITE, STG_E_FILENOTFOUND},
      {"no/such/dir", STGM_CREATE | STGM_WRITE, STG_E_FILENOTFOUND},
      {"folder", STGM_READ, STG_E_ACCESSDENIED},
      {"folder", STGM_CREATE | STGM_WRITE, STG_E_ACCESSDENIED},
      {"file/below", STGM_READ, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {"file", STGM_READ | STGM_CREATE, STG_E_INVALIDFLAG},
      {"file", 0x3, STG_E_INVALIDFLAG},
      {"file", STGM_READ | 0x00010000u, STG_E_INVALIDFLAG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the failing call cleared the pointer.
    IStream* stream = reinterpret_cast<IStream*>(&stream);
    EXPECT_EQ(SHCreateStreamOnFileW(PathOf(c.name), c.mode, &stream), c.hr);
    EXPECT_EQ(stream, nullptr);
  }
  // The refused STGM_CREATE must not have truncated the file on its way to the error.
  EXPECT_EQ(FileContent("file"), "x");
}

TEST_F(FileStream, DeniesAFileWithoutPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  WriteFile("locked", "x");
  // Leaves the owner read access only, so opening for writing has to fail. TearDown can still
  // delete the file, since that depends on the directory's permissions.
  fs::permissions(dir_ / "locked", fs::perms::owner_read);
  IStream* stream = nullptr;
  EXPECT_EQ(SHCreateStreamOnFileW(PathOf("locked"), STGM_WRITE, &stream), STG_E_ACCESSDENIED);
  EXPECT_EQ(stream, nullptr);
}

TEST_F(FileStream, RejectsNullArguments) {
  IStream* stream = reinterpret_cast<IStream*>(&stream);
  EXPECT_EQ(SHCreateStreamOnFileW(nullptr, STGM_READ, &stream), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(SHCreateStreamOnFileW(PathOf("x"), STGM_READ, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(FileStream, ClosesTheDescriptorWithTheLastReference) {
  WriteFile("data", "abc");
  std::size_t before = OpenDescriptors();
  IStream* stream = Open("data", STGM_READ);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  ISequentialStream* sequential = nullptr;
  ASSERT_EQ(stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)),
            S_OK);
  // QueryInterface added a reference to the same object, so one remains here. The descriptor must
  // stay open and readable through the other interface until that one is released too.
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  char bytes[3];
  ULONG read = 0;
  EXPECT_EQ(sequential->Read(bytes, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(sequential->Release(), 0u);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FileStream, ReadErrorIsAReadFault) {
  // Reading the process's own memory at offset 0 fails with EIO.
  IStream* stream = nullptr;
  if (SHCreateStreamOnFileW(u"/proc/self/mem", STGM_READ, &stream) != S_OK) {
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  }
  char byte;
  EXPECT_EQ(stream->Read(&byte, 1, nullptr), STG_E_READFAULT);
  stream->Release();
}

TEST_F(FileStream, FullDeviceReportsAFullMedium) {
  IStream* stream = nullptr;
  // On Linux this device opens normally but fails every write for lack of space, so the error
  // appears at Write and not at the open.
  if (SHCreateStreamOnFileW(u"/dev/full", STGM_WRITE, &stream) != S_OK) {
    GTEST_SKIP() << "/dev/full cannot be opened here";
  }
  // Starts at 1 so that the zero expected below shows that the failing Write set the count itself.
  ULONG written = 1;
  EXPECT_EQ(stream->Write("x", 1, &written),
            static_cast<HRESULT>(0x80030070u));  // STG_E_MEDIUMFULL
  EXPECT_EQ(written, 0u);
  stream->Release();
}

TEST_F(FileStream, SeekFailpointFails) {
  WriteFile("data", "abc");
  IStream* stream = Open("data", STGM_READ);
  ASSERT_NE(stream, nullptr);
  QoFailure fail;
  fail.hr = STG_E_READFAULT;
  // The armed failure is used up by one Seek: the first call answers fail.hr and the second really
  // moves to 1, so the rest reads as bc.
  QoFailArm(QoFailOp::StreamSeek, &fail);
  EXPECT_EQ(stream->Seek(Move(1), STREAM_SEEK_SET, nullptr), STG_E_READFAULT);
  EXPECT_EQ(stream->Seek(Move(1), STREAM_SEEK_SET, nullptr), S_OK);
  QoFailDisarmAll();
  EXPECT_EQ(ReadRest(stream), "bc");
  stream->Release();
}

// As a host on Windows reads a document: the call, the mode and the
// attributes that the header's advice names.
TEST_F(FileStream, ExtendedCallReadsADocumentWithSharingFlags) {
  WriteFile("ticket.xml", "<psf:PrintTicket/>");
  for (DWORD share : {STGM_SHARE_DENY_NONE, STGM_SHARE_DENY_WRITE, STGM_SHARE_EXCLUSIVE}) {
    SCOPED_TRACE(share);
    // The smart pointer releases its stream at the end of each pass, so the next sharing mode
    // opens the file afresh.
    IStreamPtr stream;
    ASSERT_EQ(SHCreateStreamOnFileEx(PathOf("ticket.xml"), STGM_READ | share, FILE_ATTRIBUTE_NORMAL,
                                     FALSE, nullptr, &stream),
              S_OK);
    EXPECT_EQ(ReadRest(stream), "<psf:PrintTicket/>");
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  }
}

// The extended call answers with the system's error, not the storage one
// that SHCreateStreamOnFileW gives.
TEST_F(FileStream, ExtendedCallReportsTheSystemsError) {
  WriteFile("file", "x");
  fs::create_directory(dir_ / "folder");
  // Unlike the plain call, this one tells a missing file from a missing directory, and answers
  // E_INVALIDARG for flags it refuses. Asking to create with STGM_WRITE alone fails when the file
  // is already there.
  const struct {
    const char* name;
    DWORD mode;
    BOOL create;
    HRESULT hr;
  } cases[] = {
      {"missing", STGM_READ, FALSE, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"no/such/dir", STGM_READ, FALSE, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {"no/such/dir", STGM_CREATE | STGM_WRITE, FALSE, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {"file/below", STGM_READ, FALSE, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {"folder", STGM_READ | STGM_SHARE_DENY_WRITE, FALSE, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"file", STGM_WRITE, TRUE, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)},
      {"file", STGM_READ | STGM_CREATE, FALSE, E_INVALIDARG},
      {"file", STGM_READ | 0x00010000u, FALSE, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    IStream* stream = reinterpret_cast<IStream*>(&stream);
    EXPECT_EQ(SHCreateStreamOnFileEx(PathOf(c.name), c.mode, FILE_ATTRIBUTE_NORMAL, c.create,
                                     nullptr, &stream),
              c.hr);
    EXPECT_EQ(stream, nullptr);
  }
  // Neither the refused creation nor the refused STGM_CREATE may have changed the existing file.
  EXPECT_EQ(FileContent("file"), "x");
}

TEST_F(FileStream, ExtendedCallCreatesAsItsFlagsSay) {
  WriteFile("old", "old bytes");
  // STGM_FAILIFTHERE is zero, so the last row uses the same flags that fail with ERROR_FILE_EXISTS
  // in the test above; here the name is still free. Without truncation the first row would end as
  // "abd bytes" instead of "ab".
  const struct {
    const char* name;
    DWORD mode;
    BOOL create;
  } cases[] = {
      {"old", STGM_CREATE | STGM_WRITE, FALSE},        // truncated
      {"new", STGM_CREATE | STGM_READWRITE, TRUE},     // created
      {"fresh", STGM_FAILIFTHERE | STGM_WRITE, TRUE},  // created, not there before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IStreamPtr stream;
    ASSERT_EQ(SHCreateStreamOnFileEx(PathOf(c.name), c.mode, FILE_ATTRIBUTE_NORMAL, c.create,
                                     nullptr, &stream),
              S_OK);
    EXPECT_EQ(stream->Write("ab", 2, nullptr), S_OK);
    // Drops the only reference, which closes the file before its content is read back.
    stream = nullptr;
    EXPECT_EQ(FileContent(c.name), "ab");
  }
}

TEST_F(FileStream, ExtendedCallRefusesATemplateAndNullArguments) {
  WriteFile("file", "x");
  // A valid stream to pass as the template. The same call succeeds without one, so the refusal
  // below can only be due to the template.
  IStreamPtr other;
  ASSERT_EQ(SHCreateStreamOnFileEx(PathOf("file"), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                   &other),
            S_OK);
  IStream* stream = reinterpret_cast<IStream*>(&stream);
  EXPECT_EQ(SHCreateStreamOnFileEx(PathOf("file"), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, other,
                                   &stream),
            E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(
      SHCreateStreamOnFileEx(nullptr, STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream),
      E_INVALIDARG);
  EXPECT_EQ(SHCreateStreamOnFileEx(PathOf("file"), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                   nullptr),
            E_INVALIDARG);
}

}  // namespace
