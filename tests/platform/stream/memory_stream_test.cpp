// SHCreateMemStream's stream.
#include <shlwapi.h>

#include <oaidl.h>
#include <qo_failpoint.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

LARGE_INTEGER Move(LONGLONG value) {
  LARGE_INTEGER move;
  move.QuadPart = value;
  return move;
}

ULARGE_INTEGER Size(ULONGLONG value) {
  ULARGE_INTEGER size;
  size.QuadPart = value;
  return size;
}

// Reads up to `size` bytes from the current position.
std::string ReadSome(IStream* stream, ULONG size) {
  std::string bytes(size, '\0');
  // Larger than any size asked for here. If Read left the count unset, the string would grow to
  // this length and the comparison would fail.
  ULONG read = 0xDEAD;
  EXPECT_EQ(stream->Read(bytes.data(), size, &read), S_OK);
  bytes.resize(read);
  return bytes;
}

// Rewinds first and leaves the position after the bytes read, so a test that cares about the
// position must seek again afterwards.
std::string ReadAll(IStream* stream) {
  EXPECT_EQ(stream->Seek(Move(0), STREAM_SEEK_SET, nullptr), S_OK);
  return ReadSome(stream, 4096);
}

// A move of zero from the current position reports it without changing it. This is itself a Seek,
// so an armed seek failpoint would hit it.
ULONGLONG Position(IStream* stream) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(Move(0), STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

class MemoryStream : public testing::Test {
 protected:
  void SetUp() override {
    liveBefore_ = QoLiveObjects();
    // The length of 10 leaves out the literal's terminating null.
    stream_ = SHCreateMemStream(reinterpret_cast<const BYTE*>("0123456789"), 10);
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    // A test that has released the stream itself sets the pointer to null. Otherwise this must be
    // the last reference, so a test that leaks one fails here.
    if (stream_ != nullptr) {
      EXPECT_EQ(stream_->Release(), 0u);
    }
    QoFailDisarmAll();
    EXPECT_EQ(QoLiveObjects(), liveBefore_);
  }

  long liveBefore_ = 0;
  IStream* stream_ = nullptr;
};

TEST_F(MemoryStream, ReadsToTheEndAndRewinds) {
  EXPECT_EQ(ReadSome(stream_, 4), "0123");
  EXPECT_EQ(ReadSome(stream_, 100), "456789");
  EXPECT_EQ(ReadSome(stream_, 100), "");
  char byte;
  EXPECT_EQ(stream_->Read(&byte, 1, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream_), "0123456789");
  EXPECT_EQ(stream_->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryStreamCreation, CopiesTheBytesAndTakesNullAsEmpty) {
  char bytes[] = "abc";
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes), 3);
  ASSERT_NE(stream, nullptr);
  // Changing the caller's buffer after creation must not show in the stream.
  bytes[0] = 'X';
  EXPECT_EQ(ReadAll(stream), "abc");
  stream->Release();

  // With no bytes to copy from, the length of 5 is ignored and the stream starts empty.
  stream = SHCreateMemStream(nullptr, 5);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), "");
  stream->Release();
}

TEST_F(MemoryStream, SeeksFromEachOrigin) {
  struct Case {
    const char* name;
    LONGLONG move;
    DWORD origin;
    HRESULT hr;
    ULONGLONG position;  // after the call
  };
  // Each seek starts at position 4 of the ten bytes.
  const Case cases[] = {
      {"set", 3, STREAM_SEEK_SET, S_OK, 3},
      {"forward", 2, STREAM_SEEK_CUR, S_OK, 6},
      {"back to the start", -4, STREAM_SEEK_CUR, S_OK, 0},
      {"end", 0, STREAM_SEEK_END, S_OK, 10},
      {"before the end", -1, STREAM_SEEK_END, S_OK, 9},
      {"past the end", 5, STREAM_SEEK_END, S_OK, 15},
      {"negative set", -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 4},
      {"before the start", -5, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 4},
      {"far before the start", INT64_MIN, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 4},
      {"unknown origin", 0, 3, STG_E_INVALIDFUNCTION, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(stream_->Seek(Move(4), STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER reported = Size(0xBAD);
    EXPECT_EQ(stream_->Seek(Move(c.move), c.origin, &reported), c.hr);
    // The reported position is checked only on success. The real one is checked for every case,
    // and after a refused seek it must still be 4.
    if (c.hr == S_OK) {
      EXPECT_EQ(reported.QuadPart, c.position);
    }
    EXPECT_EQ(Position(stream_), c.position);
  }
  // Position 20 lies beyond the ten bytes, so nothing is left to read. An unsigned 10 - 20 would
  // wrap to a huge count instead.
  ASSERT_EQ(stream_->Seek(Move(20), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(ReadSome(stream_, 4), "");
}

TEST_F(MemoryStream, WritesGrowTheStreamAndFillGapsWithZeros) {
  ULONG written = 0;
  // Four bytes written at 8 replace the last two and add two more, for a size of 12. Seeking 2
  // past that end gives 14, so the next write leaves bytes 12 and 13 as zeros and makes the size
  // 15.
  ASSERT_EQ(stream_->Seek(Move(8), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(stream_->Write("ABCD", 4, &written), S_OK);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(ReadAll(stream_), "01234567ABCD");
  ASSERT_EQ(stream_->Seek(Move(2), STREAM_SEEK_END, nullptr), S_OK);
  EXPECT_EQ(stream_->Write("!", 1, nullptr), S_OK);
  // The length is passed explicitly because the expected text contains nulls.
  EXPECT_EQ(ReadAll(stream_), std::string("01234567ABCD\0\0!", 15));
  EXPECT_EQ(stream_->Write(nullptr, 1, &written), STG_E_INVALIDPOINTER);
  EXPECT_EQ(written, 0u);
}

TEST_F(MemoryStream, SetSizeTruncatesOrExtendsAndKeepsThePosition) {
  ASSERT_EQ(stream_->Seek(Move(7), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(stream_->SetSize(Size(3)), S_OK);
  EXPECT_EQ(Position(stream_), 7u);
  EXPECT_EQ(ReadSome(stream_, 10), "");
  // The bytes cut off by the shrink to 3 must not come back: positions 3 and 4 read as zeros, not
  // as the old digits.
  EXPECT_EQ(stream_->SetSize(Size(5)), S_OK);
  EXPECT_EQ(ReadAll(stream_), std::string("012\0\0", 5));
}

TEST_F(MemoryStream, StatReportsTheSizeAndAnOptionalName) {
  STATSTG stat;
  ASSERT_EQ(stream_->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  ASSERT_EQ(stream_->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  ASSERT_NE(stat.pwcsName, nullptr);
  CoTaskMemFree(stat.pwcsName);
  EXPECT_EQ(stream_->Stat(&stat, 2), STG_E_INVALIDFLAG);
  EXPECT_EQ(stream_->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
}

TEST_F(MemoryStream, CloneHasItsOwnPositionOverTheSameBytes) {
  ASSERT_EQ(stream_->Seek(Move(3), STREAM_SEEK_SET, nullptr), S_OK);
  IStream* clone = nullptr;
  ASSERT_EQ(stream_->Clone(&clone), S_OK);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Position(clone), 3u);
  EXPECT_EQ(ReadSome(clone, 4), "3456");
  EXPECT_EQ(Position(stream_), 3u);
  // The clone started at 3 and read four bytes, so it writes at 7 and replaces the '7'. The
  // original sees the change because both share the bytes, though not the position.
  EXPECT_EQ(clone->Write("x", 1, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream_), "0123456x89");
  // The bytes outlive the stream they were made for.
  stream_->Release();
  // Tells TearDown that the reference is already gone; the live-object check there still runs.
  stream_ = nullptr;
  EXPECT_EQ(ReadAll(clone), "0123456x89");
  EXPECT_EQ(clone->Release(), 0u);
}

TEST_F(MemoryStream, CloneNeedsSomewhereToPutIt) {
  EXPECT_EQ(stream_->Clone(nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(MemoryStream, CopyToMovesBytesFromThePosition) {
  IStream* target = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(stream_->Seek(Move(2), STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER read = Size(0);
  ULARGE_INTEGER written = Size(0);
  EXPECT_EQ(stream_->CopyTo(target, Size(4), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
  EXPECT_EQ(Position(stream_), 6u);
  // Only the four bytes from position 6 remain, so the copy stops short and still answers S_OK.
  // The target's own position has moved on to 4, so they land behind the first four.
  EXPECT_EQ(stream_->CopyTo(target, Size(1000), &read, nullptr), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(ReadAll(target), "23456789");
  EXPECT_EQ(stream_->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
  target->Release();
}

TEST_F(MemoryStream, OffersNoRegionLocks) {
  EXPECT_EQ(stream_->Commit(0), S_OK);
  EXPECT_EQ(stream_->Revert(), S_OK);
  EXPECT_EQ(stream_->LockRegion(Size(0), Size(1), 0), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->UnlockRegion(Size(0), Size(1), 0), STG_E_INVALIDFUNCTION);
}

TEST_F(MemoryStream, AnswersItsInterfacesAndCountsReferences) {
  const IID* const offered[] = {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream};
  IUnknown* identity = nullptr;
  ASSERT_EQ(stream_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  for (const IID* iid : offered) {
    IUnknown* answer = nullptr;
    ASSERT_EQ(stream_->QueryInterface(*iid, reinterpret_cast<void**>(&answer)), S_OK);
    IUnknown* itsIdentity = nullptr;
    answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&itsIdentity));
    // COM identifies an object by its IUnknown pointer, so asking through any of its interfaces
    // must lead to the same one.
    EXPECT_EQ(itsIdentity, identity);
    itsIdentity->Release();
    answer->Release();
  }
  identity->Release();
  // Holds its own address so that the refusal can be seen to set it to null.
  void* none = &none;
  EXPECT_EQ(stream_->QueryInterface(IID_ISupportErrorInfo, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(stream_->AddRef(), 2u);
  EXPECT_EQ(stream_->Release(), 1u);
  // TearDown releases the last reference and checks the object is gone.
}

TEST_F(MemoryStream, SeekFailpointFailsWithoutMoving) {
  ASSERT_EQ(stream_->Seek(Move(5), STREAM_SEEK_SET, nullptr), S_OK);
  QoFailure fail;
  fail.hr = E_FAIL;
  QoFailArm(QoFailOp::StreamSeek, &fail);
  ULARGE_INTEGER position = Size(0xBAD);
  EXPECT_EQ(stream_->Seek(Move(0), STREAM_SEEK_SET, &position), E_FAIL);
  EXPECT_EQ(position.QuadPart, 0xBADu);
  // Has to come before Position, which seeks as well.
  QoFailDisarmAll();
  EXPECT_EQ(Position(stream_), 5u);
}

}  // namespace
