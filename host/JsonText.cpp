#include "host/JsonText.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <type_traits>
#include <vector>

using json = nlohmann::json;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A member name as a step of a JSON pointer: "~" and "/" escaped.
std::string PointerToken(const std::string& name) {
  std::string token;
  for (char c : name)
    token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return token;
}

// "at line L, column C" of the byte before Position (the bytes read so far, the offending one
// included), counted the JSON library's way.
std::string TextPlace(std::string_view text, size_t position) {
  const std::string_view read = text.substr(0, std::min(position, text.size()));
  const size_t lastBreak = read.rfind('\n');
  const size_t column =
      lastBreak == std::string_view::npos ? read.size() : read.size() - lastBreak - 1;
  return "at line " + std::to_string(1 + std::count(read.begin(), read.end(), '\n')) + ", column " +
         std::to_string(column);
}

// Checks the text before the library builds its tree, through the library's public event
// interface: every failure of the text (a number too large for a double included, which the
// tree builder would raise without a place) and a member name repeated inside one object
// (which the tree would silently drop) become EProjectFile with the line and column.
namespace {

class TTextChecker {
public:
  TTextChecker(std::string_view text, const std::string& prefix) : FText(text), FPrefix(prefix) {}

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(json::number_integer_t) { return Value(); }
  bool number_unsigned(json::number_unsigned_t) { return Value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return Value(); }
  bool string(json::string_t&) { return Value(); }
  bool binary(json::binary_t&) { return Value(); }
  bool start_object(std::size_t) {
    Value();
    FLevels.emplace_back().IsObject = true;
    return true;
  }
  bool key(json::string_t& name) {
    TLevel& level = FLevels.back();
    level.Key = name;
    if (!level.Keys.insert(name).second)
      throw EProjectFile(FPrefix + Pointer() + ": member " + Quoted(Cp1251(name)) +
                         " is repeated in one object");
    return true;
  }
  bool end_object() {
    FLevels.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Value();
    FLevels.emplace_back().IsObject = false;
    return true;
  }
  bool end_array() {
    FLevels.pop_back();
    return true;
  }

  // Position: the bytes read so far, the offending token's last one included.
  template <class TError>
  bool parse_error(std::size_t position, const std::string& /*token*/, const TError& error) {
    // The library's text without its "[json.exception.parse_error.101] ".
    std::string reason = error.what();
    const size_t start = reason.find("] ");
    if (start != std::string::npos)
      reason.erase(0, start + 2);
    if constexpr (!std::is_same_v<TError, json::parse_error>) {
      // Parse errors name their line and column themselves; the others get them here.
      reason = TextPlace(FText, position) + ": " + reason;
    }
    throw EProjectFile(FPrefix + "not JSON: " + Cp1251(reason));
  }

private:
  // One open object or array, to name the place of a repeated member.
  struct TLevel {
    bool IsObject = false;
    std::string Key;
    int64_t Index = -1;
    std::set<std::string> Keys;
  };

  bool Value() {
    if (!FLevels.empty() && !FLevels.back().IsObject)
      ++FLevels.back().Index;
    return true;
  }

  std::string Pointer() const {
    std::string pointer;
    for (const TLevel& level : FLevels)
      pointer +=
          "/" + (level.IsObject ? PointerToken(Cp1251(level.Key)) : std::to_string(level.Index));
    return pointer;
  }

  std::string_view FText;
  const std::string& FPrefix;
  std::vector<TLevel> FLevels;
};

} // namespace

void CheckJsonText(std::string_view text, const std::string& prefix) {
  // The JSON library takes a NUL byte between tokens for the end of the text and would accept
  // what follows it unread; no JSON text holds one, so the text is refused at the first.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw EProjectFile(prefix + "not JSON: " + TextPlace(text, nul + 1) +
                       ": a NUL byte, which JSON text cannot hold");
  TTextChecker checker(text, prefix);
  json::sax_parse(text.begin(), text.end(), &checker);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw EProjectFile(Cp1251(path) + ": cannot be opened");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad())
    throw EProjectFile(Cp1251(path) + ": cannot be read");
  return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file)
    throw EProjectFile(Cp1251(path) + ": cannot be created");
  file << text;
  file.close();
  if (!file)
    throw EProjectFile(Cp1251(path) + ": cannot be written");
}
