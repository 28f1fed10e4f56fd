/*
 * Reads whole files or pipes into memory, pulls JSON values out of the text one at a time, and
 * writes text back to a file or standard output. A TJsonReader holds one position in the text and
 * a stack of open levels: the caller begins an object or array, steps with NextMember or NextItem,
 * and must read or skip each value before the next step. Malformed text is reported by line and
 * column, a well-formed but unwanted value by its JSON pointer, both as EProjectFile. For large
 * inputs TTextGivenBack digests the text already read and returns its pages, while a
 * TTextPlaceMark keeps the line count for what has gone.
 */
#include "host/JsonReader.h"

#include "platform/winapi/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "'x'" for a printable ASCII byte, "byte 0xD0" otherwise.
std::string Describe(char c) {
  // A char may be signed, and then byte 0xD0 would be negative: it would fail the range test
  // wrongly and index the hex digits below 0.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F)
    return std::string("'") + c + "'";
  static const char* const hex = "0123456789ABCDEF";
  return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 15];
}

// The powers of ten that a double holds exactly.
constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to this many names of one object are searched in place.
constexpr size_t FewKeys = 32;

// What a pipe is first read into; the buffer doubles as it fills.
constexpr size_t FirstReadSize = 64 * 1024;

} // namespace

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Escapes a name for use between the slashes of a JSON pointer, character by character, so that an
// added ~ is not escaped again: a/b~c becomes a~1b~0c.
std::string PointerToken(const std::string& name) {
  std::string token;
  for (char c : name)
    token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return token;
}

namespace {

// The line breaks in Text, counted in blocks small enough for a byte counter, which compilers
// turn into wide compares: the places of a whole input are counted as it is read.
size_t CountBreaks(std::string_view text) {
  // 255 is the most that the uint8_t below can hold; in a larger block made of line breaks alone
  // the counter would wrap.
  constexpr size_t Block = 255;
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += Block) {
    const size_t end = std::min(text.size(), at + Block);
    uint8_t inBlock = 0;
    for (size_t i = at; i < end; ++i)
      inBlock += text[i] == '\n' ? 1 : 0;
    count += inBlock;
  }
  return count;
}

} // namespace

// Counts only the stretch from this mark to Offset, so text before the mark is not touched and may
// be gone already. An offset past the end is taken as the end; one at or before the mark gives the
// mark itself.
TTextPlaceMark TTextPlaceMark::MovedTo(std::string_view text, size_t offset) const {
  offset = std::min(offset, text.size());
  if (offset <= Offset)
    return *this;
  const std::string_view between = text.substr(Offset, offset - Offset);
  const size_t lastBreak = between.rfind('\n');
  // The break was found within the stretch, so Offset is added to make it a place in the whole
  // text. With no break in the stretch the earlier one still begins the current line.
  return {offset, Breaks + CountBreaks(between),
          lastBreak == std::string_view::npos ? LastBreak : Offset + lastBreak};
}

std::string TextPlace(std::string_view text, size_t offset, const TTextPlaceMark& mark) {
  const TTextPlaceMark at = mark.MovedTo(text, offset);
  const size_t column =
      at.LastBreak == std::string_view::npos ? at.Offset + 1 : at.Offset - at.LastBreak;
  return "at line " + std::to_string(1 + at.Breaks) + ", column " + std::to_string(column);
}

// True when the text survives the way to code page 1251 and back unchanged. On false, Text still
// receives the inexact conversion, so a caller must look at the answer before using it.
bool ExactCp1251(const std::string& utf8, AnsiString& text) {
  // ASCII is the same in both.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
    text = utf8;
    return true;
  }
  text = Cp1251(utf8);
  return Cp1251ToUtf8(text) == utf8;
}

namespace {

// Reads the file at Path to its end into Buffer (a std::string or a TTextBuffer).
template <class Buffer> void ReadWhole(const std::string& path, Buffer& text) {
  const bool standardInput = path == StandardStream;
  // Paths are opened as the bytes given, but named in messages in code page 1251, as the member
  // names in this reader's messages are.
  const std::string name = standardInput ? std::string("standard input") : Cp1251(path);
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw EProjectFile(name + ": cannot be opened: " + std::strerror(errno));
  // A regular file is read in one go; a pipe in growing steps. Either way it is read to its end,
  // so a file that grows or shrinks meanwhile is read as it then is.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // The one byte more than the file's size lets the read that finds the end have room: a file of
  // 100 bytes gets 101, the first read takes 100, the second returns 0, and the buffer need not
  // double.
  text.resize(regular ? static_cast<size_t>(info.st_size) + 1 : FirstReadSize);
  size_t size = 0;
  for (;;) {
    // A read into no room returns 0, which would pass for the end of the file, so the buffer must
    // grow before it is full at a read.
    if (size == text.size())
      text.resize(text.size() * 2);
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      // Saved first, because close may set errno itself.
      const int error = errno;
      if (!standardInput)
        ::close(fd);
      throw EProjectFile(name + ": cannot be read: " + std::strerror(error));
    }
    if (n == 0)
      break;
    size += static_cast<size_t>(n);
  }
  if (!standardInput)
    ::close(fd);
  text.resize(size);
}

// Asked of the system once and kept; all rounding of mappings goes by it.
size_t PageSize() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

} // namespace

std::string ReadTextFile(const std::string& path) {
  std::string text;
  ReadWhole(path, text);
  return text;
}

// Same reading as ReadTextFile, but into mapped pages, which Release can hand back piece by piece
// while the text is still in use.
TTextBuffer ReadTextBuffer(const std::string& path) {
  TTextBuffer text;
  ReadWhole(path, text);
  return text;
}

TTextBuffer::~TTextBuffer() {
  if (FData != nullptr)
    ::munmap(FData, FCapacity);
}

// The source is left empty with no mapping, so that only one of the two destructors unmaps the
// pages.
TTextBuffer::TTextBuffer(TTextBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)) {}

// The old mapping moves into a local and is unmapped on return, after the new one has been taken
// over. Moving a buffer to itself leaves it empty.
TTextBuffer& TTextBuffer::operator=(TTextBuffer&& other) noexcept {
  TTextBuffer old(std::move(*this));
  FData = std::exchange(other.FData, nullptr);
  FSize = std::exchange(other.FSize, 0);
  FCapacity = std::exchange(other.FCapacity, 0);
  return *this;
}

// Grows by a new mapping in whole pages and never gives capacity back: shrinking only lowers
// FSize. With pages of 4096 bytes, 65537 bytes take 17 pages, 69632 bytes. Growth past the
// capacity moves the text, so views of it become invalid.
void TTextBuffer::resize(size_t size) {
  if (size > FCapacity) {
    // Fresh pages are 0; the old ones are copied once, as a std::string would.
    const size_t capacity = (size + PageSize() - 1) / PageSize() * PageSize();
    void* memory =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Thrown before any field changes, so the old text is still whole.
    if (memory == MAP_FAILED)
      throw std::bad_alloc();
    if (FData != nullptr) {
      std::memcpy(memory, FData, FSize);
      ::munmap(FData, FCapacity);
    }
    FData = static_cast<char*>(memory);
    FCapacity = capacity;
  } else if (size > FSize) {
    // Growing within the capacity may uncover bytes from before an earlier shrink; they are
    // cleared so that new bytes are 0 here too.
    std::memset(FData + FSize, 0, size - FSize);
  }
  FSize = size;
}

// Gives back the whole pages within the range, which stay mapped but read as 0 from then on. Begin
// is rounded up and End down, so neighbours sharing a page are spared: with pages of 4096 bytes,
// 5000 to 13000 releases 8192 to 12288. A range without a whole page does nothing.
void TTextBuffer::Release(size_t begin, size_t end) {
  end = std::min(end, FSize);
  const size_t first = (begin + PageSize() - 1) / PageSize() * PageSize();
  const size_t last = end / PageSize() * PageSize();
  if (first < last)
    ::madvise(FData + first, last - first, MADV_DONTNEED);
}

namespace {

// One write may take only part of the text, above all into a pipe, so the loop goes on from what
// was taken; an interrupted call is repeated.
void WriteStandardOutput(std::string_view text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw EProjectFile(std::string("standard output: cannot be written: ") +
                         std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

} // namespace

void WriteTextFile(const std::string& path, std::string_view text,
                   const volatile std::sig_atomic_t* stop) {
  // Text is only a view; the sink is fed within this call, so the caller need keep the text alive
  // no longer than that.
  WriteTextFile(
      path, [text](const TTextSink& sink) { sink(text); }, stop);
}

// Produce is given a sink and may call it many times, so the text need not be in memory as a
// whole. Stop has no effect on standard output, which is written directly; a failed file
// replacement is thrown with its path.
void WriteTextFile(const std::string& path, const std::function<void(const TTextSink&)>& produce,
                   const volatile std::sig_atomic_t* stop) {
  if (path == StandardStream) {
    // What std::cout still buffers must go out first, since the sink writes past it to the
    // descriptor and would overtake it.
    std::cout.flush();
    produce(WriteStandardOutput);
    return;
  }
  const TFileReplaceResult written = ReplaceFileContents(path, produce, stop);
  if (written.Failed())
    throw EProjectFile(Cp1251(path) + ": " + written.Problem());
}

// Only a reader that starts at 0 looks for NUL bytes through the whole text. KeyAt makes a reader
// in the middle for each name, and must not pay for a pass over the input each time.
TJsonReader::TJsonReader(std::string_view text, std::string prefix, size_t start,
                         std::string basePointer)
    : FText(text), FPrefix(std::move(prefix)), FBasePointer(std::move(basePointer)), FStart(start),
      FPos(start) {
  // A NUL byte is no JSON; refused at the first, wherever it stands.
  if (start == 0)
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
      SyntaxError(static_cast<const char*>(nul) - text.data(),
                  "a NUL byte, which JSON text cannot hold");
}

// A second reader over the same text from another place. It takes over the mark, so its errors
// count lines from there, but not the open levels: its pointers begin with BasePointer alone.
TJsonReader::TJsonReader(const TJsonReader& other, size_t start, std::string basePointer)
    : FText(other.FText), FPrefix(other.FPrefix), FBasePointer(std::move(basePointer)),
      FStart(start), FPos(start), FMark(other.FMark), FWholeText(other.FWholeText) {}

void TJsonReader::SyntaxError(size_t pos, const std::string& problem) const {
  throw EProjectFile(FPrefix + "not JSON: " + TextPlace(FText, pos, FMark) + ": " + problem);
}

// For a value that is valid JSON but not what the caller wants. The pointer of the root is empty
// and is shown as a slash.
void TJsonReader::Refuse(const std::string& problem) const {
  const std::string pointer = Pointer();
  throw EProjectFile(FPrefix + (pointer.empty() ? std::string("/") : pointer) + ": " + problem);
}

// Built from the open levels only when a message needs it. An object level keeps just the offset
// of its current name, which is scanned again here, so that text must still be readable.
std::string TJsonReader::Pointer() const {
  std::string pointer = FBasePointer;
  for (size_t i = 0; i < FDepth; ++i) {
    const TLevel& level = FLevels[i];
    pointer += "/" + (level.IsObject ? PointerToken(Cp1251(KeyAt(level.KeyOffset)))
                                     : std::to_string(level.Index));
  }
  return pointer;
}

// Once the mark has moved, the start of FText may have been given back, so the text is fetched
// anew if there is a function for it.
std::string_view TJsonReader::WholeText() const {
  return FMark.Offset > 0 && FWholeText ? FWholeText() : FText;
}

// Finds the pointer of a value met earlier by walking the text again from FStart. Offset must be
// the value's first character, as ValueStart gives it: in {"a":[1,"x"]} offset 8 gives /a/1. If no
// value starts there, the reader's present pointer is the answer.
std::string TJsonReader::PointerOf(size_t offset) const {
  const std::string_view whole = WholeText();
  // The offset was taken in the text as first read; in a text of another size it may point to
  // something else, so no pointer is given.
  if (whole.size() != FText.size())
    return "(a place in the file, which has changed since it was read)";
  TJsonReader walk(whole, FPrefix, FStart, FBasePointer);
  std::string name;
  do {
    // At the end of a container, continue goes to the loop's test, not to its top; the walk thus
    // stops when the root itself has closed.
    if (walk.FDepth > 0 && !(walk.Top().IsObject ? walk.NextMember(name) : walk.NextItem()))
      continue;
    if (walk.ValueStart() == offset)
      return walk.Pointer();
    switch (walk.Peek()) {
    case TJsonType::Array:
      // Containers are entered, not skipped, since the value sought may lie inside.
      walk.Enter(false);
      break;
    case TJsonType::Object:
      walk.Enter(true);
      break;
    default:
      walk.SkipValue();
      break;
    }
  } while (walk.FDepth > 0);
  return Pointer();
}

void TJsonReader::RefuseAt(size_t offset, const std::string& problem) const {
  const std::string pointer = PointerOf(offset);
  throw EProjectFile(FPrefix + (pointer.empty() ? std::string("/") : pointer) + ": " + problem);
}

// Offset is that of the opening quote. A separate reader does the scan, so this one's position
// stays as it is, even in the middle of an error message.
std::string TJsonReader::KeyAt(size_t offset) const {
  TJsonReader again(FText, FPrefix, offset);
  std::string key;
  again.ScanString(&key);
  return key;
}

void TJsonReader::SkipSpaceRun() {
  while (FPos < FText.size()) {
    const char c = FText[FPos];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
      return;
    ++FPos;
  }
}

// Tells the type by the first character alone; the rest is checked when the value is read. So nul
// counts as null here and fails in Literal.
TJsonType TJsonReader::PeekOther() {
  if (FPos >= FText.size())
    SyntaxError(FPos, "unexpected end of text; expected a value");
  const char c = FText[FPos];
  switch (c) {
  case 'n':
    return TJsonType::Null;
  case 't':
  case 'f':
    return TJsonType::Boolean;
  case '"':
    return TJsonType::String;
  case '[':
    return TJsonType::Array;
  case '{':
    return TJsonType::Object;
  default:
    if (c == '-' || IsDigit(c))
      return TJsonType::Number;
    SyntaxError(FPos, "unexpected " + Describe(c) + "; expected a value");
  }
}

// Peek moves past white space first, so the offset is that of the value and not of the gap before
// it.
size_t TJsonReader::ValueStart() {
  Peek();
  return FPos;
}

void TJsonReader::Literal(std::string_view word) {
  if (FText.substr(FPos, word.size()) != word) {
    // Finds the first character that differs, so that the error points there: for nulx at the x,
    // for a text ending after nul at its end.
    size_t at = FPos;
    while (at < FText.size() && at - FPos < word.size() && FText[at] == word[at - FPos])
      ++at;
    SyntaxError(at, "invalid literal; expected " + std::string(word));
  }
  FPos += word.size();
}

void TJsonReader::ReadNull() {
  if (Peek() != TJsonType::Null)
    Refuse("must be null");
  Literal("null");
}

bool TJsonReader::ReadBoolean() {
  if (Peek() != TJsonType::Boolean)
    Refuse("must be true or false");
  const bool value = FText[FPos] == 't';
  Literal(value ? "true" : "false");
  return value;
}

void TJsonReader::NumberError(size_t at) const {
  SyntaxError(at, at < FText.size() ? "unexpected " + Describe(FText[at]) + " in a number"
                                    : "unexpected end of text in a number");
}

// Gives the value as a double and, for a number without fraction or exponent that fits, as an
// exact 64-bit integer too. Two ways lead there: a quick one for short plain numbers and a general
// one, which also finds the exact place of an error.
TJsonNumber TJsonReader::ReadNumber() {
  if (Peek() != TJsonType::Number)
    Refuse("must be a number");
  const size_t start = FPos;
  size_t at = FPos;
  const size_t size = FText.size();
  // The digits are gathered on the way: up to 19 of them fit a 64-bit mantissa.
  uint64_t mantissa = 0;
  int32_t significant = 0; // digits gathered since the first that is not 0
  bool dropped = false;    // digits beyond the 19th
  int32_t scale = 0;       // the power of ten of the mantissa's last digit
  // Most numbers have at most 19 digits in all and no exponent: they fit the mantissa as they
  // stand, leading zeros of a fraction included. Anything else, malformed numbers too, takes the
  // general reading below.
  {
    const bool negative = FText[at] == '-';
    size_t pos = at + (negative ? 1 : 0);
    const size_t intFirst = pos;
    uint64_t value = 0;
    for (; pos < size && IsDigit(FText[pos]); ++pos)
      value = value * 10 + static_cast<uint64_t>(FText[pos] - '0');
    const size_t intDigits = pos - intFirst;
    size_t fracDigits = 0;
    bool fraction = false;
    if (pos < size && FText[pos] == '.') {
      fraction = true;
      const size_t fracFirst = ++pos;
      for (; pos < size && IsDigit(FText[pos]); ++pos)
        value = value * 10 + static_cast<uint64_t>(FText[pos] - '0');
      fracDigits = pos - fracFirst;
    }
    const bool wellFormed = intDigits > 0 && (intDigits == 1 || FText[intFirst] != '0') &&
                            (!fraction || fracDigits > 0) &&
                            (pos >= size || (FText[pos] != 'e' && FText[pos] != 'E'));
    // Up to 2 to the 53rd a double holds each integer exactly, so the one division below is the
    // only rounding. For -12.50 the value is 1250 with two fraction digits: 1250 / 100 = 12.5,
    // then the sign.
    if (wellFormed && intDigits + fracDigits <= 19 && value <= (uint64_t{1} << 53) &&
        fracDigits <= 22) {
      FPos = pos;
      TJsonNumber number;
      const double m = static_cast<double>(value);
      number.Value = m / PowersOfTen[fracDigits];
      if (negative)
        number.Value = -number.Value;
      if (!fraction) {
        number.IsInteger = true;
        number.Integer = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      }
      return number;
    }
  }
  // Takes a run of digits, at least one, into the mantissa and keeps the scale in step. Leading
  // zeros do not count as significant but do move the scale in a fraction: 0.00125 gives mantissa
  // 125 and scale -5. An integer digit beyond the 19th is dropped and raises the scale instead.
  auto digits = [&](bool fraction) {
    const size_t first = at;
    for (; at < size; ++at) {
      const auto digit = static_cast<unsigned char>(FText[at] - '0');
      if (digit >= 10)
        break;
      if (significant < 19) {
        mantissa = mantissa * 10 + digit;
        significant += mantissa != 0 ? 1 : 0;
        scale -= fraction ? 1 : 0;
      } else {
        dropped = true;
        scale += fraction ? 0 : 1;
      }
    }
    if (at == first)
      NumberError(at);
  };
  const bool negative = FText[at] == '-';
  if (negative)
    ++at;
  // After a leading 0 no digit is taken, as JSON forbids 01. The number ends after the 0, and the
  // 1 is refused by whatever reads on from there.
  if (at < size && FText[at] == '0')
    ++at;
  else
    digits(false);
  bool integer = true;
  if (at < size && FText[at] == '.') {
    ++at;
    digits(true);
    integer = false;
  }
  int64_t exponent = 0;
  if (at < size && (FText[at] == 'e' || FText[at] == 'E')) {
    ++at;
    const bool negativeExponent = at < size && FText[at] == '-';
    if (at < size && (FText[at] == '+' || FText[at] == '-'))
      ++at;
    const size_t first = at;
    // The cap keeps an exponent of any length from overflowing.
    for (; at < size && static_cast<unsigned char>(FText[at] - '0') < 10; ++at)
      exponent = std::min<int64_t>(exponent * 10 + (FText[at] - '0'), 100000);
    if (at == first)
      NumberError(at);
    exponent = negativeExponent ? -exponent : exponent;
    integer = false;
  }
  FPos = at;

  TJsonNumber number;
  // Exact operands and one rounding: a mantissa of at most 53 bits times or over a power of ten
  // that a double holds exactly is the correctly rounded value.
  const int64_t power = scale + exponent;
  // For 1.5e3 the mantissa is 15, the scale -1 and the exponent 3, so the power is 2 and the value
  // 15 * 100 = 1500.
  if (!dropped && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double m = static_cast<double>(mantissa);
    number.Value = power >= 0 ? m * PowersOfTen[power] : m / PowersOfTen[-power];
    if (negative)
      number.Value = -number.Value;
  } else {
    const char* first = FText.data() + start;
    const char* last = FText.data() + at;
    const auto [end, error] = std::from_chars(first, last, number.Value);
    if (error == std::errc::result_out_of_range || end != last) {
      // Too large is refused; too small reads as the nearest double (0 or a denormal).
      const std::string token(first, last);
      number.Value = std::strtod(token.c_str(), nullptr);
      if (std::isinf(number.Value))
        SyntaxError(at - 1, "number overflow parsing '" + token + "'");
    }
  }
  // Integers beyond INT64_MAX in size keep only their double; that includes -9223372036854775808,
  // whose mantissa is one too large. An exponent rules out an integer as well, so 1e3 is none.
  if (integer && !dropped && mantissa <= uint64_t{INT64_MAX}) {
    number.IsInteger = true;
    number.Integer = negative ? -static_cast<int64_t>(mantissa) : static_cast<int64_t>(mantissa);
  }
  return number;
}

std::string TJsonReader::ReadString() {
  if (Peek() != TJsonType::String)
    Refuse("must be a string");
  std::string out;
  ScanString(&out);
  return out;
}

// Reads four digits from At without moving FPos. Each is checked against the end of the text, so a
// cut-off escape is reported at the place where it stops.
uint32_t TJsonReader::ReadHex4(size_t at) const {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (at + i >= FText.size())
      SyntaxError(at + i, "unexpected end of text in a \\u escape");
    const char c = FText[at + i];
    uint32_t digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      SyntaxError(at + i, "a \\u escape takes four hexadecimal digits");
    value = value * 16 + digit;
  }
  return value;
}

// Writes a code point as one to four UTF-8 bytes: U+0416 becomes D0 96. Surrogates must not come
// here; ScanString has joined or refused them.
void TJsonReader::AppendCodePoint(uint32_t cp, std::string& out) const {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// From the opening quote to past the closing one; the text goes to Out unless it is nil.
void TJsonReader::ScanString(std::string* out) {
  const size_t size = FText.size();
  size_t at = FPos + 1;
  while (true) {
    // The plain run up to the next quote, escape, control byte or non-ASCII byte.
    const size_t run = at;
    while (at < size) {
      const auto byte = static_cast<unsigned char>(FText[at]);
      if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80)
        break;
      ++at;
    }
    // Copied as one run, not byte by byte; most strings are a single run. With no Out the string
    // is checked all the same.
    if (out != nullptr)
      out->append(FText.data() + run, at - run);
    if (at >= size)
      SyntaxError(at, "unexpected end of text in a string");
    const auto byte = static_cast<unsigned char>(FText[at]);
    if (byte == '"') {
      FPos = at + 1;
      return;
    }
    if (byte < 0x20) {
      static const char* const hex = "0123456789ABCDEF";
      SyntaxError(at, std::string("control character U+00") + hex[byte >> 4] + hex[byte & 15] +
                          " must be escaped in a string");
    }
    if (byte >= 0x80) {
      // One whole UTF-8 sequence: no overlong form, no surrogate, nothing past U+10FFFF.
      size_t length;
      uint32_t cp;
      // C0 and C1 could only begin overlong forms, and F5 upwards only code points past U+10FFFF,
      // so no branch takes them.
      if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
        cp = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        cp = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        cp = byte & 0x07;
      } else {
        SyntaxError(at, "invalid UTF-8 " + Describe(FText[at]) + " in a string");
      }
      for (size_t i = 1; i < length; ++i) {
        // Past the end of the text a 0 stands in, which is no continuation byte and so fails the
        // next test.
        const auto next = at + i < size ? static_cast<unsigned char>(FText[at + i]) : 0;
        if ((next & 0xC0) != 0x80)
          SyntaxError(at + i, "invalid UTF-8 sequence in a string");
        cp = (cp << 6) | (next & 0x3F);
      }
      // The smallest code point that needs each length, indexed by the length. E0 80 80 decodes to
      // 0, below 0x800, and is refused as overlong.
      const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < lowest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        SyntaxError(at, "invalid UTF-8 sequence in a string");
      if (out != nullptr)
        out->append(FText.data() + at, length);
      at += length;
      continue;
    }
    // An escape.
    if (at + 1 >= size)
      SyntaxError(at + 1, "unexpected end of text in a string");
    const char e = FText[at + 1];
    char plain = 0;
    switch (e) {
    case '"':
    case '\\':
    case '/':
      plain = e;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      uint32_t cp = ReadHex4(at + 2);
      // Moved past the escape before the checks, so that At stands where a second escape must
      // follow; the error about a lone low one steps back again.
      at += 6;
      if (cp >= 0xDC00 && cp <= 0xDFFF)
        SyntaxError(at - 6, "a low surrogate \\u escape without a high one");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (at + 1 >= size || FText[at] != '\\' || FText[at + 1] != 'u')
          SyntaxError(at, "a high surrogate \\u escape must be followed by a low one");
        const uint32_t low = ReadHex4(at + 2);
        if (low < 0xDC00 || low > 0xDFFF)
          SyntaxError(at, "a high surrogate \\u escape must be followed by a low one");
        // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        at += 6;
      }
      if (out != nullptr)
        AppendCodePoint(cp, *out);
      continue;
    }
    default:
      SyntaxError(at + 1, "invalid escape " + Describe(e) + " in a string");
    }
    if (out != nullptr)
      *out += plain;
    at += 2;
  }
}

// Opens a level and steps past the bracket. Levels are kept after they close and used again at the
// same depth, with their name strings, so a long array of objects does not allocate them anew for
// each item.
void TJsonReader::Enter(bool isObject) {
  if (FDepth >= MaxJsonDepth)
    SyntaxError(FPos, "nesting deeper than " + std::to_string(MaxJsonDepth) + " levels");
  if (FDepth == FLevels.size())
    FLevels.emplace_back();
  TLevel& level = FLevels[FDepth++];
  level.IsObject = isObject;
  level.First = true;
  level.Index = -1;
  // The names of the level's last use are still in Keys; the count of 0 is what makes them void.
  level.KeyCount = 0;
  if (!level.KeySet.empty())
    level.KeySet.clear();
  ++FPos;
}

void TJsonReader::Leave() {
  ++FPos;
  --FDepth;
}

void TJsonReader::BeginObject() {
  if (Peek() != TJsonType::Object)
    Refuse("must be an object");
  Enter(true);
}

void TJsonReader::BeginArray() {
  if (Peek() != TJsonType::Array)
    Refuse("must be an array");
  Enter(false);
}

// Moves to the next member and past its colon, or past the closing brace with the answer false.
// The caller must then read or skip the value, or the next call will meet it instead of a comma.
bool TJsonReader::NextMember(std::string& name) {
  TLevel& level = Top();
  SkipSpace();
  if (FPos >= FText.size())
    SyntaxError(FPos, "unexpected end of text; expected ',' or '}'");
  char c = FText[FPos];
  if (c == '}') {
    Leave();
    return false;
  }
  if (!level.First) {
    if (c != ',')
      SyntaxError(FPos, "unexpected " + Describe(c) + "; expected ',' or '}'");
    ++FPos;
    SkipSpace();
    c = FPos < FText.size() ? FText[FPos] : 0;
  }
  // This also catches a comma before the closing brace, since a name must follow each comma.
  if (c != '"')
    SyntaxError(FPos, FPos < FText.size() ? "unexpected " + Describe(c) + "; expected a member name"
                                          : "unexpected end of text; expected a member name");
  level.First = false;
  // Set before the check for repetition, so that the refusal's pointer ends with the repeated name
  // itself.
  level.KeyOffset = FPos;
  name.clear();
  ScanString(&name);
  SkipSpace();
  if (FPos >= FText.size() || FText[FPos] != ':')
    SyntaxError(FPos, FPos < FText.size() ? "unexpected " + Describe(FText[FPos]) + "; expected ':'"
                                          : "unexpected end of text; expected ':'");
  ++FPos;
  bool repeated;
  // The first 32 names are compared one by one, which is cheap for small objects. When the 32nd
  // arrives all of them go into the set, and from the 33rd on only the set is asked. Names are
  // compared with their escapes decoded.
  if (level.KeyCount < FewKeys) {
    repeated = std::find(level.Keys.begin(), level.Keys.begin() + level.KeyCount, name) !=
               level.Keys.begin() + level.KeyCount;
    if (level.KeyCount == level.Keys.size())
      level.Keys.emplace_back();
    level.Keys[level.KeyCount] = name;
    if (level.KeyCount + 1 == FewKeys)
      level.KeySet.insert(level.Keys.begin(), level.Keys.begin() + FewKeys);
  } else {
    repeated = !level.KeySet.insert(name).second;
  }
  ++level.KeyCount;
  if (repeated)
    Refuse("member " + Quoted(Cp1251(name)) + " is repeated in one object");
  return true;
}

// Works as NextMember does, for arrays. It does not look at what follows the comma: in [1,] it
// answers true, and the closing bracket is refused when the caller asks for the value.
bool TJsonReader::NextItem() {
  TLevel& level = Top();
  SkipSpace();
  if (FPos >= FText.size())
    SyntaxError(FPos, "unexpected end of text; expected ',' or ']'");
  const char c = FText[FPos];
  if (c == ']') {
    Leave();
    return false;
  }
  if (!level.First) {
    if (c != ',')
      SyntaxError(FPos, "unexpected " + Describe(c) + "; expected ',' or ']'");
    ++FPos;
  }
  level.First = false;
  // Enter set the index to -1, so the first item becomes 0.
  ++level.Index;
  return true;
}

// Skipped values are checked as strictly as read ones: bad numbers, bad UTF-8 and repeated names
// still raise errors.
void TJsonReader::SkipValue() {
  // Iterative, so that no depth of nesting below the limit can exhaust the stack.
  const size_t depth = FDepth;
  std::string name;
  do {
    if (FDepth > depth) {
      const bool more = Top().IsObject ? NextMember(name) : NextItem();
      // Goes to the loop's test, which ends the skip when the container just closed was the one it
      // began with.
      if (!more)
        continue;
    }
    switch (Peek()) {
    case TJsonType::Null:
      Literal("null");
      break;
    case TJsonType::Boolean:
      Literal(FText[FPos] == 't' ? "true" : "false");
      break;
    case TJsonType::Number:
      ReadNumber();
      break;
    case TJsonType::String:
      ScanString(nullptr);
      break;
    case TJsonType::Array:
      Enter(false);
      break;
    case TJsonType::Object:
      Enter(true);
      break;
    }
  } while (FDepth > depth);
}

// To be called after the root value; only white space may follow it.
void TJsonReader::Finish() {
  SkipSpace();
  if (FPos < FText.size())
    SyntaxError(FPos, "unexpected " + Describe(FText[FPos]) + " after the value");
}

// Called now and then during reading; does nothing until GiveBackStep bytes have been read since
// the last time. The first Kept bytes are digested but not released, for text that is still
// needed, such as names of open levels, which Pointer scans again.
void TTextGivenBack::Step(TJsonReader& reader, size_t kept) {
  if (reader.Offset() - FDigested < GiveBackStep)
    return;
  const size_t from = std::max(FDigested, kept);
  // The digest must come before Release, after which whole pages of this stretch read as 0.
  // FDigested then moves on, so each byte is added once and in order.
  FDigest.Add(FText->View().substr(FDigested, reader.Offset() - FDigested));
  FDigested = reader.Offset();
  reader.ForgetBefore(FDigested);
  FText->Release(from, FDigested);
}

// Adds the rest of the text to a copy, so the running digest is unchanged and Step may go on
// afterwards.
TContentDigest TTextGivenBack::Digest() const {
  TContentDigest whole = FDigest;
  whole.Add(FText->View().substr(FDigested));
  return whole;
}
