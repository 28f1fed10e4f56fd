// A pull reader of JSON text (RFC 8259) for the host's files: the caller asks for the value it
// expects next, so a file becomes its data in one pass without a tree in between. Anything that
// is not JSON, a member name repeated inside one object and nesting past MaxJsonDepth raise
// EProjectFile naming the place (the line and column, or the JSON pointer of the member).
#pragma once

#include "host/ProjectFile.h"
#include "host/SourceText.h"
#include "platform/winapi/FileReplace.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

std::string Quoted(const std::string& text);
// A member name as a step of a JSON pointer: "~" and "/" escaped.
std::string PointerToken(const std::string& name);
// What TextPlace needs of the text before an offset, for a text whose beginning is no longer at
// hand: the line breaks before it and where the last of them stands. The empty mark stands at
// the text's beginning.
struct TTextPlaceMark {
  size_t Offset = 0;
  size_t Breaks = 0;
  size_t LastBreak = std::string_view::npos;

  // The mark moved on to Offset (not before its own) over the bytes of Text in between.
  TTextPlaceMark MovedTo(std::string_view text, size_t offset) const;
};
// "at line L, column C" of the byte at Offset (1-based column; past the end: one past the last
// character), for an Offset not before the mark's, reading only the text from the mark on.
std::string TextPlace(std::string_view text, size_t offset, const TTextPlaceMark& mark);

// The UTF-8 text in code page 1251, when every character of it is one of the code page's.
bool ExactCp1251(const std::string& utf8, AnsiString& text);

// The path that names standard input to ReadTextFile and standard output to WriteTextFile.
inline constexpr const char* StandardStream = "-";

// A whole file read into memory, whatever it is (a regular file, a pipe, a device), so that a
// file that changes while it is read can give a wrong text but no fault; or EProjectFile naming
// it (in code page 1251) with the system's reason.
std::string ReadTextFile(const std::string& path);

// A file's bytes in memory of their own, whose pages can be given back to the system once they
// have been read, so that a large input need not be held whole while it becomes data.
class TTextBuffer {
public:
  TTextBuffer() = default;
  ~TTextBuffer();
  TTextBuffer(TTextBuffer&& other) noexcept;
  TTextBuffer& operator=(TTextBuffer&& other) noexcept;

  std::string_view View() const { return {FData, FSize}; }
  char* data() { return FData; }
  size_t size() const { return FSize; }
  // Bytes past the old size are 0. Raises std::bad_alloc when the memory cannot be had.
  void resize(size_t size);
  // Gives back the whole pages within bytes [Begin, End), which then read as 0.
  void Release(size_t begin, size_t end);

private:
  char* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

// ReadTextFile's reading into a buffer whose pages can be given back.
TTextBuffer ReadTextBuffer(const std::string& path);
// Replaces the file by Text as a whole (see ReplaceFileContents): a failure, or Stop turning
// non-zero before the text is in place, leaves the file as it was and raises EProjectFile naming
// it with the system's reason. StandardStream writes standard output.
void WriteTextFile(const std::string& path, std::string_view text,
                   const volatile std::sig_atomic_t* stop = nullptr);
// The same for a text that Produce hands to its sink piece by piece; an exception out of Produce
// leaves the file as it was and goes on to the caller.
void WriteTextFile(const std::string& path, const std::function<void(const TTextSink&)>& produce,
                   const volatile std::sig_atomic_t* stop = nullptr);

enum class TJsonType { Null, Boolean, Number, String, Array, Object };

// Deeper nesting is refused, so that no reader of the tree ever recurses without bound.
constexpr size_t MaxJsonDepth = 512;

struct TJsonNumber {
  double Value = 0;
  // Written without a fraction or an exponent and within 64 bits.
  bool IsInteger = false;
  int64_t Integer = 0;
};

class TJsonReader {
public:
  // Prefix begins every message. The text must outlive the reader. A reader that starts at
  // Start reads again a value that another reader of the same text has checked; its pointers
  // begin with BasePointer, the pointer of that value.
  TJsonReader(std::string_view text, std::string prefix, size_t start = 0,
              std::string basePointer = {});
  // A reader of the same text, places and prefix that starts at Start, as above.
  TJsonReader(const TJsonReader& other, size_t start, std::string basePointer);

  // The type of the next value. Raises when there is no value there.
  TJsonType Peek() {
    SkipSpace();
    if (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '"')
        return TJsonType::String;
      if (c == '-' || (c >= '0' && c <= '9'))
        return TJsonType::Number;
      if (c == '[')
        return TJsonType::Array;
      if (c == '{')
        return TJsonType::Object;
    }
    return PeekOther();
  }
  // Where the next value begins (after Peek) and where the last value read ended.
  size_t ValueStart();
  size_t Offset() const { return FPos; }
  // The objects and arrays open around the next value.
  size_t Depth() const { return FDepth; }
  std::string_view Text() const { return FText; }
  const std::string& Prefix() const { return FPrefix; }

  void ReadNull();
  bool ReadBoolean();
  TJsonNumber ReadNumber();
  // The text in UTF-8, escapes decoded.
  std::string ReadString();
  // Checks and passes over the next value, whatever it is.
  void SkipValue();

  // Members of an object: BeginObject, then NextMember until it answers false (it has then read
  // the closing brace); after each true the member's value must be read or skipped.
  void BeginObject();
  bool NextMember(std::string& name);
  // Items of an array, the same way.
  void BeginArray();
  bool NextItem();

  // Only white space may follow the value read.
  void Finish();

  // The text before Offset, which must not be after the next value, is no longer read by this
  // reader nor by those made from it from here on (it may be given back); its places in messages
  // stay exact.
  void ForgetBefore(size_t offset) { FMark = FMark.MovedTo(FText, offset); }
  // For messages that name a place the reader has forgotten: Whole answers the whole text
  // again, or an empty view when it cannot be had.
  void SetWholeText(std::function<std::string_view()> whole) { FWholeText = std::move(whole); }
  // The text from its beginning: the one read until some of it was forgotten and the whole text
  // can be had again, then that.
  std::string_view WholeText() const;

  // For fast paths over a common form of a value: Take passes over white space and Literal when
  // the text goes on so, and otherwise moves nothing; Rewind goes back to an offset taken before
  // within the same value, where no object or array was begun or ended since.
  bool Take(std::string_view literal) {
    SkipSpace();
    if (FText.size() - FPos < literal.size())
      return false;
    for (size_t i = 0; i < literal.size(); ++i)
      if (FText[FPos + i] != literal[i])
        return false;
    FPos += literal.size();
    return true;
  }
  // The same for a string written as Text between quotes, without escapes.
  bool TakeQuoted(std::string_view text) {
    SkipSpace();
    const size_t end = FPos + text.size() + 2;
    if (end > FText.size() || FText[FPos] != '"' || FText[end - 1] != '"')
      return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (FText[FPos + 1 + i] != text[i])
        return false;
    FPos = end;
    return true;
  }
  void Rewind(size_t offset) { FPos = offset; }
  // A number when one begins here; otherwise nothing moves. A malformed one raises as
  // ReadNumber does.
  bool TakeNumber(double& value) {
    SkipSpace();
    if (FPos >= FText.size() || (FText[FPos] != '-' && (FText[FPos] < '0' || FText[FPos] > '9')))
      return false;
    value = ReadNumber().Value;
    return true;
  }

  // The JSON pointer of the value about to be read ("" at the top, "/maps/0/id").
  std::string Pointer() const;
  // The JSON pointer of the value that begins at Offset (a ValueStart of this reader), found by
  // reading the text again: places are kept as offsets, and made pointers only for a message.
  std::string PointerOf(size_t offset) const;
  // Raises EProjectFile "<prefix><pointer>: <problem>" for the value at Offset.
  [[noreturn]] void RefuseAt(size_t offset, const std::string& problem) const;
  // Raises EProjectFile "<prefix>not JSON: at line L, column C: <problem>" at the byte Pos.
  [[noreturn]] void SyntaxError(size_t pos, const std::string& problem) const;
  // Raises EProjectFile "<prefix><pointer>: <problem>" for the value about to be read.
  [[noreturn]] void Refuse(const std::string& problem) const;

private:
  // One open object or array. Levels are kept for reuse once closed, so that their names keep
  // their memory and a file of many small objects allocates nothing per object.
  struct TLevel {
    bool IsObject = false;
    bool First = true;
    int64_t Index = -1;
    // Where the current member's name begins; decoded again only for a pointer.
    size_t KeyOffset = 0;
    // The names seen so far, for the repeated-member test: Keys[0..KeyCount), and KeySet
    // besides once there are many.
    std::vector<std::string> Keys;
    size_t KeyCount = 0;
    std::unordered_set<std::string> KeySet;
  };

  TLevel& Top() { return FLevels[FDepth - 1]; }
  void SkipSpace() {
    if (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) > ' ')
      return;
    SkipSpaceRun();
  }
  void SkipSpaceRun();
  TJsonType PeekOther();
  void Enter(bool isObject);
  void Leave();
  void ScanString(std::string* out);
  std::string KeyAt(size_t offset) const;
  void AppendCodePoint(uint32_t cp, std::string& out) const;
  uint32_t ReadHex4(size_t at) const;
  void Literal(std::string_view word);
  [[noreturn]] void NumberError(size_t at) const;

  std::string_view FText;
  std::string FPrefix;
  std::string FBasePointer;
  size_t FStart = 0;
  size_t FPos = 0;
  TTextPlaceMark FMark;
  std::function<std::string_view()> FWholeText;
  std::vector<TLevel> FLevels;
  size_t FDepth = 0;
};

// A text given back to the system behind its reader, a step of at least GiveBackStep bytes at a
// time, its digest taken first, so that a large input and what is made of it are not held whole
// at once.
class TTextGivenBack {
public:
  static constexpr size_t GiveBackStep = size_t{4} << 20;

  explicit TTextGivenBack(TTextBuffer& text) : FText(&text) {}

  // Gives back what Reader has read since the last step, from Kept on (what comes before Kept
  // stays, for the pointers of messages), once it makes a step.
  void Step(TJsonReader& reader, size_t kept);
  // The digest of the whole text as it was read.
  TContentDigest Digest() const;

private:
  TTextBuffer* FText;
  TContentDigest FDigest;
  size_t FDigested = 0;
};
