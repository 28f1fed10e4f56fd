#include "host/SourceText.h"

#include "host/ProjectFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t DigestFactor = 0x9E3779B97F4A7C15;
// Reading again goes in pieces of at least this size, and the bytes passed over are dropped from
// the buffer once they are at least this many.
constexpr size_t ReadPiece = size_t{1} << 20;

uint64_t Word(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

uint64_t TContentDigest::Mix(uint64_t state, uint64_t word) {
  state = (state ^ word) * DigestFactor;
  return state ^ (state >> 29);
}

void TContentDigest::MixWord(uint64_t word) {
  uint64_t& lane = FLanes[FWords++ % Lanes];
  lane = Mix(lane, word);
}

void TContentDigest::Add(std::string_view bytes) {
  FLength += bytes.size();
  size_t at = 0;
  while (FPendingBytes != 0 && at < bytes.size()) {
    FPending |= uint64_t{static_cast<unsigned char>(bytes[at++])} << (8 * FPendingBytes);
    if (++FPendingBytes == 8) {
      MixWord(FPending);
      FPending = 0;
      FPendingBytes = 0;
    }
  }
  // Word by word up to the first lane, then in whole rounds, one word to each lane, so that the
  // chains do not wait on each other.
  while (at + 8 <= bytes.size() && FWords % Lanes != 0) {
    MixWord(Word(bytes.data() + at));
    at += 8;
  }
  // The lanes in locals: held in the object, each step would wait on its store and load.
  std::array<uint64_t, Lanes> lanes = FLanes;
  const size_t rounds = (bytes.size() - at) / (8 * Lanes);
  for (size_t round = 0; round < rounds; ++round, at += 8 * Lanes)
    for (size_t k = 0; k < Lanes; ++k)
      lanes[k] = Mix(lanes[k], Word(bytes.data() + at + 8 * k));
  FLanes = lanes;
  FWords += rounds * Lanes;
  for (; at + 8 <= bytes.size(); at += 8)
    MixWord(Word(bytes.data() + at));
  for (; at < bytes.size(); ++at)
    FPending |= uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * FPendingBytes++);
}

uint64_t TContentDigest::Value() const {
  TContentDigest last = *this;
  last.MixWord(FPending);
  last.MixWord(FLength);
  uint64_t state = last.FLanes[0];
  for (size_t k = 1; k < Lanes; ++k)
    state = Mix(state, last.FLanes[k]);
  return state;
}

std::shared_ptr<const TSourceText> TSourceText::Held(std::string_view text) {
  std::shared_ptr<TSourceText> source(new TSourceText);
  source->FText = std::string(text);
  source->FSize = text.size();
  return source;
}

std::shared_ptr<TSourceText> TSourceText::OpenAgain(const std::string& path, size_t size,
                                                    const std::string& where) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (file < 0)
    return nullptr;
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) != size) {
    ::close(file);
    return nullptr;
  }
  std::shared_ptr<TSourceText> source(new TSourceText);
  source->FFile = file;
  source->FSize = size;
  source->FModified = info.st_mtim;
  source->FWhere = where;
  return source;
}

std::shared_ptr<const TSourceText>
TSourceText::Reopenable(const std::string& path, std::string_view text, const std::string& where) {
  const std::shared_ptr<TSourceText> source = OpenAgain(path, text.size(), where);
  if (!source)
    return Held(text);
  // The text as read, not the file as it is now: if the file changed in between, reading it
  // again finds another digest.
  TContentDigest digest;
  digest.Add(text);
  source->Seal(digest);
  return source;
}

TSourceText::~TSourceText() {
  if (FFile >= 0)
    ::close(FFile);
}

bool TSourceText::SameFile() const {
  struct stat info {};
  return ::fstat(FFile, &info) == 0 && static_cast<uint64_t>(info.st_size) == FSize &&
         SameTime(info.st_mtim, FModified);
}

TSourceText::TReader::TReader(const TSourceText& source) : FSource(source) {
  if (!FSource.IsHeld() && !FSource.SameFile())
    Changed();
}

void TSourceText::TReader::Changed() const {
  throw EProjectFile(FSource.FWhere +
                     "the file has changed since it was read, so its features cannot be "
                     "written back; nothing was saved");
}

void TSourceText::TReader::Fill(size_t end) {
  const size_t have = FBufferBegin + FBuffer.size();
  if (end <= have)
    return;
  const size_t want = std::min(FSource.FSize, std::max(end, have + ReadPiece));
  const size_t old = FBuffer.size();
  FBuffer.resize(old + (want - have));
  size_t done = 0;
  while (have + done < want) {
    const ssize_t n = ::pread(FSource.FFile, FBuffer.data() + old + done, want - have - done,
                              static_cast<off_t>(have + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      Changed();
    done += static_cast<size_t>(n);
  }
  FDigest.Add(std::string_view(FBuffer).substr(old));
}

std::string_view TSourceText::TReader::Range(size_t begin, size_t end) {
  if (FSource.IsHeld())
    return std::string_view(FSource.FText).substr(begin, end - begin);
  if (begin < FBufferBegin)
    throw std::logic_error("a source text is read again front to back");
  if (end > FSource.FSize)
    Changed();
  // Bytes before Begin are no longer needed; dropped in large steps, so that each byte moves at
  // most once.
  const size_t passed = std::min(begin, FBufferBegin + FBuffer.size()) - FBufferBegin;
  if (passed >= ReadPiece && passed * 2 >= FBuffer.size()) {
    FBuffer.erase(0, passed);
    FBufferBegin += passed;
  }
  Fill(end);
  return std::string_view(FBuffer).substr(begin - FBufferBegin, end - begin);
}

void TSourceText::TReader::Finish() {
  if (FSource.IsHeld())
    return;
  // What is left, in pieces, through the digest.
  while (FBufferBegin + FBuffer.size() < FSource.FSize) {
    FBufferBegin += FBuffer.size();
    FBuffer.clear();
    Fill(std::min(FSource.FSize, FBufferBegin + ReadPiece));
  }
  if (FDigest.Value() != FSource.FDigest || !FSource.SameFile())
    Changed();
}
