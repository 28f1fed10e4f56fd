// The text of an input read again from its file, and refused when the file is no longer what was
// read.
#include "host/SourceText.h"

#include "host/ProjectFile.h"
#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string Sequence(size_t size) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return text;
}

TEST(SourceText, TheDigestDoesNotDependOnThePieces) {
  const std::string text = Sequence(1000);
  TContentDigest whole;
  whole.Add(text);
  for (size_t piece : {1, 3, 7, 8, 9, 64, 999}) {
    SCOPED_TRACE(piece);
    TContentDigest pieces;
    for (size_t at = 0; at < text.size(); at += piece)
      pieces.Add(std::string_view(text).substr(at, piece));
    EXPECT_EQ(pieces.Value(), whole.Value());
  }
  // One byte changed, in a word of each lane, or one more zero byte at the end, is another text.
  for (size_t at : {500, 508, 516, 524, 999}) {
    SCOPED_TRACE(at);
    std::string changed = text;
    changed[at] ^= 1;
    TContentDigest other;
    other.Add(changed);
    EXPECT_NE(other.Value(), whole.Value());
  }
  TContentDigest longer;
  longer.Add(text + std::string(1, '\0'));
  EXPECT_NE(longer.Value(), whole.Value());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Reads the text again in ranges of Step bytes.
std::string ReadAgain(const TSourceText& source, size_t step) {
  TSourceText::TReader reader(source);
  std::string text;
  for (size_t at = 0; at < source.Size(); at += step)
    text += reader.Range(at, std::min(source.Size(), at + step));
  reader.Finish();
  return text;
}

TEST(SourceText, AFileIsReadAgainAsItWasRead) {
  const std::string path = testing::TempDir() + "/source-text.txt";
  // Larger than the pieces in which the file is read again.
  const std::string text = Sequence(3 << 20);
  WriteFile(path, text);
  const auto source = TSourceText::Reopenable(path, text, "in: ");
  EXPECT_FALSE(source->IsHeld());
  EXPECT_EQ(ReadAgain(*source, 1 << 20), text);
  EXPECT_EQ(ReadAgain(*source, 12345), text);
  // A range that spans what was read in pieces.
  TSourceText::TReader reader(*source);
  EXPECT_EQ(reader.Range(100, (2 << 20) + 7), std::string_view(text).substr(100, (2 << 20) - 93));
  reader.Finish();

  // The file open is the file read, whatever is renamed over its name since.
  const std::string other = path + ".new";
  WriteFile(other, "another text");
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(ReadAgain(*source, 1 << 20), text);
  std::remove(path.c_str());
}

TEST(SourceText, AFileChangedSinceItWasReadIsRefused) {
  const std::string path = testing::TempDir() + "/source-text-changed.txt";
  const std::string text = Sequence(5000);
  const std::string refusal = "in: the file has changed since it was read, so its features "
                              "cannot be written back; nothing was saved";
  struct TCase {
    const char* Name;
    std::string Now;
    bool SameTime;
  };
  std::string oneByte = text;
  oneByte[4000] = '!';
  const TCase cases[] = {
      {"shorter", text.substr(0, 4999), false},
      {"longer", text + "x", false},
      {"the same size, written later", oneByte, false},
      // Only the digest tells this one.
      {"the same size and time", oneByte, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(path, text);
    const auto source = TSourceText::Reopenable(path, text, "in: ");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
      // The same file, rewritten in place.
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
      file << c.Now;
    }
    // The time as it was, or another one, whatever the clock's resolution.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (!c.SameTime)
      times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ReadAgain(*source, 1000); })), refusal);
  }
  // What cannot be opened again is held.
  std::remove(path.c_str());
  const auto held = TSourceText::Reopenable(path, text, "in: ");
  EXPECT_TRUE(held->IsHeld());
  EXPECT_EQ(ReadAgain(*held, 700), text);
}

} // namespace
