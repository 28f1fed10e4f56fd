/*
 * Checks the memory stream and, on top of it, the reader and writer of binary properties. The
 * first tests settle how plain transfers, seeks and sizes behave at the ends of the stream; the
 * next show that the buffer routines turn a short transfer into an exception. The last ones send a
 * small persistent object through a writer and a reader, compare the exact bytes, and feed the
 * reader damaged streams.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Copies the whole content whatever the position is. The cast is needed because Size() is not a
// const method.
std::vector<uint8_t> Bytes(const TMemoryStream& s) {
  const uint8_t* p = s.Memory();
  return std::vector<uint8_t>(p, p + const_cast<TMemoryStream&>(s).Size());
}

TEST(TMemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream s;
  const uint8_t data[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(s.Write(data, 5), 5);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 5);

  uint8_t buf[8] = {};
  EXPECT_EQ(s.Seek(-2, soEnd), 3);
  EXPECT_EQ(s.Read(buf, 8), 2); // short read at the end
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(s.Read(buf, 1), 0);
  // The reads left the position at 5, so going back 4 gives 1.
  EXPECT_EQ(s.Seek(-4, soCurrent), 1);
  EXPECT_EQ(s.Read(buf, 0), 0);
  EXPECT_EQ(s.Read(buf, -1), 0);

  // Writing beyond the end fills the gap with zeros.
  s.SetPosition(7);
  // The position may lie beyond the end: 7 in a stream of 5 bytes is accepted, and a read there
  // gives nothing.
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_EQ(s.Write(data, 1), 1);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 1}));

  // A negative position transfers nothing.
  for (int64_t position : {int64_t{-1}, INT64_MIN}) {
    s.SetPosition(position);
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(s.Write(data, 1), 0);
  }
  EXPECT_EQ(s.Size(), 8);

  s.SetPosition(6);
  s.SetSize(2);
  // Shrinking the stream below the position pulls the position back to the new end, from 6 to 2.
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{1, 2}));
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

// Takes at most Limit bytes in all, as a full disk would.
class TLimitedStream : public TMemoryStream {
public:
  explicit TLimitedStream(int32_t limit) : FLimit(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    // With a limit of 3, a write of 4 bytes stores 3 and reports 3; later writes store nothing.
    const int32_t n = std::min(count, FLimit);
    FLimit -= n;
    return TMemoryStream::Write(buffer, n);
  }

private:
  int32_t FLimit;
};

TEST(TStream, ShortTransfersOfTheBufferRoutinesRaise) {
  TLimitedStream s(3);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(MessageOf<EWriteError>([&] { s.WriteBuffer(data, 4); }), "Stream write error");
  EXPECT_NO_THROW(s.WriteBuffer(data, 0));

  s.SetPosition(0);
  uint8_t buf[4] = {};
  // The failed write still stored its first three bytes, so reading exactly three succeeds. From
  // position 1 only two are left.
  EXPECT_NO_THROW(s.ReadBuffer(buf, 3));
  s.SetPosition(1);
  EXPECT_EQ(MessageOf<EReadError>([&] { s.ReadBuffer(buf, 3); }), "Stream read error");
  EXPECT_NO_THROW(s.ReadBuffer(buf, 0));
}

// Defines one binary property "Blob" holding its bytes, stored only when there are any.
class TBlobHolder : public TPersistent {
public:
  std::vector<uint8_t> Blob;
  int32_t Reads = 0;

protected:
  void DefineProperties(TFiler& filer) override {
    TPersistent::DefineProperties(filer);
    filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& s) {
          ++Reads;
          // The stream handed to the callback holds only the property's own bytes, so its size is
          // the length of the blob.
          Blob.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(Blob.data(), static_cast<int32_t>(Blob.size()));
        },
        [this](TStream& s) { s.WriteBuffer(Blob.data(), static_cast<int32_t>(Blob.size())); },
        !Blob.empty());
  }
};

TEST(TFiler, BinaryPropertyRoundTripAndStreamedForm) {
  TBlobHolder source;
  source.Blob = {7, 8, 9};
  TMemoryStream s;
  TWriter(s).WriteProperties(source);
  // A length byte and the name, the byte 10, the count 3 as four bytes with the lowest first, the
  // data, and a 0 that ends the list.
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{4, 'B', 'l', 'o', 'b', 10, 3, 0, 0, 0, 7, 8, 9, 0}));

  s.SetPosition(0);
  TBlobHolder dest;
  TReader(s).ReadProperties(dest);
  EXPECT_EQ(dest.Blob, source.Blob);
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(TFiler, PropertyWithoutDataIsNotStored) {
  TBlobHolder empty;
  TMemoryStream s;
  TWriter(s).WriteProperties(empty);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0}));
  s.SetPosition(0);
  TReader(s).ReadProperties(empty);
  // The list ended at once, so the read callback was never called.
  EXPECT_EQ(empty.Reads, 0);
}

TEST(TFiler, MalformedStreamsRaiseReadErrors) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The name "blob" gets as far as its value, so names match without regard to case. The count of
  // four 0xFF bytes is -1 and is refused as a value, while 0x7FFFFFFF is a valid count that must
  // fail as a short read, before memory of that size is asked for.
  const Case cases[] = {
      {{4, 'N', 'o', 'p', 'e', 10, 0, 0, 0, 0, 0}, "Property Nope does not exist"},
      {{4, 'b', 'l', 'o', 'b', 3, 0}, "Invalid property value"},
      {{4, 'B', 'l', 'o', 'b', 10, 0xFF, 0xFF, 0xFF, 0xFF, 0}, "Invalid property value"},
      // A byte count beyond the stream's end, also one too large to allocate.
      {{4, 'B', 'l', 'o', 'b', 10, 4, 0, 0, 0, 1, 2, 3}, "Stream read error"},
      {{4, 'B', 'l', 'o', 'b', 10, 0xFF, 0xFF, 0xFF, 0x7F, 0}, "Stream read error"},
      {{4, 'B', 'l', 'o'}, "Stream read error"},
      {{4, 'B', 'l', 'o', 'b', 10, 1, 0, 0, 0, 5}, "Stream read error"}, // no end of list
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    s.SetPosition(0);
    TBlobHolder dest;
    EXPECT_EQ(MessageOf<EReadError>([&] { TReader(s).ReadProperties(dest); }), c.message);
  }
}

} // namespace
