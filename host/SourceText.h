// The text of an input that is needed again after it was read (a GeoJSON layer written back),
// without holding all of it in memory meanwhile: a file is kept open and read again, and found
// unchanged (its size, its modification time and a digest of every byte) or refused; only what
// cannot be read again (a pipe, standard input) is held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>

// A 64-bit digest of a byte stream, the same however the stream is cut into pieces. Each step
// is a bijection of the state, so one changed word always changes the digest. The words go to
// four lanes in turn, folded together at the end: a file of hundreds of megabytes is digested
// as it is read, and four chains of multiplications run side by side.
class TContentDigest {
public:
  void Add(std::string_view bytes);
  uint64_t Value() const;

private:
  static uint64_t Mix(uint64_t state, uint64_t word);
  void MixWord(uint64_t word);

  static constexpr size_t Lanes = 4;
  std::array<uint64_t, Lanes> FLanes{0x243F6A8885A308D3, 0x13198A2E03707344, 0xA4093822299F31D0,
                                     0x082EFA98EC4E6C89};
  // Words mixed so far: the lane of the next one.
  size_t FWords = 0;
  uint64_t FPending = 0;
  size_t FPendingBytes = 0;
  uint64_t FLength = 0;
};

class TSourceText {
public:
  // Holds Text itself.
  static std::shared_ptr<const TSourceText> Held(std::string_view text);
  // Keeps the file at Path open, whose content Text is, to read it again; holds Text where the
  // file cannot be opened or is not a regular file of that size. Where (code page 1251) names
  // the input in a refusal.
  static std::shared_ptr<const TSourceText>
  Reopenable(const std::string& path, std::string_view text, const std::string& where);
  // The file at Path kept open to be read again, when it is a regular file of Size bytes (else
  // null); the text as read must be handed to Seal, whole or in pieces, before it is read again.
  static std::shared_ptr<TSourceText> OpenAgain(const std::string& path, size_t size,
                                                const std::string& where);
  // Takes the digest of the text as read, the bytes of the file when it was read.
  void Seal(const TContentDigest& digest) { FDigest = digest.Value(); }
  ~TSourceText();
  TSourceText(const TSourceText&) = delete;
  TSourceText& operator=(const TSourceText&) = delete;

  size_t Size() const { return FSize; }
  bool IsHeld() const { return FFile < 0; }

  // Reads the text again front to back, in ranges whose beginnings never go back.
  class TReader {
  public:
    explicit TReader(const TSourceText& source);
    // Bytes [Begin, End) of the text, valid until the next call. A kept file that is no longer as
    // it was read raises EProjectFile.
    std::string_view Range(size_t begin, size_t end);
    // Reads the rest of a kept file and raises EProjectFile unless every byte was as read.
    void Finish();

  private:
    void Fill(size_t end);
    [[noreturn]] void Changed() const;

    const TSourceText& FSource;
    std::string FBuffer;
    // The offset in the text of FBuffer's first byte.
    size_t FBufferBegin = 0;
    TContentDigest FDigest;
  };

private:
  TSourceText() = default;
  // The file's modification time and size now equal those when it was read.
  bool SameFile() const;

  std::string FText;
  int FFile = -1;
  size_t FSize = 0;
  timespec FModified{};
  uint64_t FDigest = 0;
  std::string FWhere;
};
