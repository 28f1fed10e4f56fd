/*
 * Holds the JSON pull reader to two yardsticks: what nlohmann::json makes of the same text, and
 * fixed error messages with exact positions. One helper drives the reader over a whole text and
 * builds a library tree from it, while others adjust the library's tree and verdict where the two
 * differ by design. Random edits of sample texts then compare both sides, accepted or refused. The
 * remaining tests pin down error positions, repeated member names, skipping, and bit-exact
 * numbers. Refusals are expected as EProjectFile.
 */
#include "host/JsonReader.h"

#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// The value as the pull reader reads it, built into the JSON library's tree for comparing.
json ReadValue(TJsonReader& r) {
  // Each branch consumes exactly one value, so the recursion leaves the reader just past it, where
  // NextItem or NextMember can go on.
  switch (r.Peek()) {
  case TJsonType::Null:
    r.ReadNull();
    return nullptr;
  case TJsonType::Boolean:
    return r.ReadBoolean();
  case TJsonType::Number: {
    const TJsonNumber n = r.ReadNumber();
    // Keeping the integer and double cases apart matters because the trees are later compared as
    // text: 1 prints as "1", 1.0 as "1.0".
    return n.IsInteger ? json(n.Integer) : json(n.Value);
  }
  case TJsonType::String:
    return r.ReadString();
  case TJsonType::Array: {
    json array = json::array();
    r.BeginArray();
    while (r.NextItem())
      array.push_back(ReadValue(r));
    return array;
  }
  case TJsonType::Object: {
    json object = json::object();
    r.BeginObject();
    // Local to this call, so a nested object read for the value cannot overwrite the name before
    // the assignment uses it.
    std::string name;
    while (r.NextMember(name))
      object[name] = ReadValue(r);
    return object;
  }
  }
  return nullptr;
}

// The library keeps whole numbers past 64 signed bits as unsigned ones, the reader as doubles.
json AsTheReaderHasIt(json value) {
  // The library stores every non-negative whole number as unsigned, but up to 9223372036854775807
  // it prints the same digits as a signed one and can stay. 9223372036854775808 is the first to
  // become a double.
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return value.get<double>();
  if (value.is_structured())
    for (json& item : value)
      item = AsTheReaderHasIt(std::move(item));
  return value;
}

// Finish is part of reading a text: without it "{} {}" would pass, as the first value alone is
// complete.
json ReadAll(const std::string& text) {
  TJsonReader r(text, "");
  json value = ReadValue(r);
  r.Finish();
  return value;
}

// Whether the library would take the text as it takes it: it ends a text at a NUL byte and
// keeps the last of two equal member names, both of which the reader refuses.
bool LibraryAccepts(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    return false;
  // Settles the syntax before the second pass, so the counter below only sees well-formed events
  // and a key always has an open object in Keys.
  if (!json::accept(text))
    return false;
  // The names of each open object, to see a repeat.
  struct TCounter : nlohmann::json_sax<json> {
    std::vector<std::vector<std::string>> Keys;
    bool Repeated = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
      Keys.emplace_back();
      return true;
    }
    bool key(string_t& k) override {
      // Names arrive with their escapes decoded, so "a/b" and "a\/b" count as equal. Once set, the
      // flag stays set to the end of the text.
      for (const std::string& seen : Keys.back())
        Repeated = Repeated || seen == k;
      Keys.back().push_back(k);
      return true;
    }
    bool end_object() override {
      // Dropping the names with their object lets sibling objects use the same ones, and brings
      // back the parent's list for its next key.
      Keys.pop_back();
      return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
  } counter;
  json::sax_parse(text, &counter);
  return !counter.Repeated;
}

TEST(JsonReader, ReadsWhatTheLibraryReadsAndRefusesTheRest) {
  const std::vector<std::string> samples = {
      R"({"a": [1, -2.5e3, 0, -0, 1E+2, 0.000001, 123456789012345678], "b": {"c": null}})",
      R"(["\u0041\u00e9\u20ac\ud83d\ude00", "tab\tnew\nline", "\"\\\/\b\f\n\r\t", "Город"])",
      R"( {"type": "Feature", "geometry": {"type": "Point", "coordinates": [1.5, 2]}} )",
      R"([true, false, null, [], {}, [[[]]], {"x": {"y": {}}}])",
      "\"plain\"",
      "-12",
  };
  // Fragments that are legal in some places and break the text in others: structure, numbers at
  // the edge of range, broken escapes, bad UTF-8, control characters and malformed numbers.
  const std::string pieces[] = {
      "{",      "}",     "[",       "]",       "\"",   ":",  ",",    "-",    "0",        "1e999",
      "1e-999", "0.5",   "\\u0000", "\\ud800", "\\u",  "\\", "\xD0", "\xFF", "\xC0\x80", "null",
      "tru",    "\"a\"", " ",       "\t",      "\x01", "01", ".5",   "1.",   "e5",       "+1"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(11);
  int accepted = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = samples[random() % samples.size()];
    // Zero to three edits; with none the sample stays valid, which keeps accepted texts common.
    const int edits = static_cast<int>(random() % 4);
    for (int edit = 0; edit < edits; ++edit) {
      const size_t at = text.empty() ? 0 : random() % text.size();
      // Erases one to three bytes, clipped at the end of the text: "-12" at index 2 with a count
      // of 3 loses only the "2". It works on bytes, so it can also cut a UTF-8 character in half.
      if (random() % 2 == 0 && !text.empty())
        text.erase(at, 1 + random() % 3);
      text.insert(std::min(at, text.size()), pieces[random() % std::size(pieces)]);
    }
    SCOPED_TRACE(text);
    const bool expected = LibraryAccepts(text);
    try {
      const json value = ReadAll(text);
      ASSERT_TRUE(expected) << "accepted";
      // Compares the printed form because the library's == holds 1 and 1.0 equal, which would hide
      // a number read as the wrong kind.
      EXPECT_EQ(value.dump(), AsTheReaderHasIt(json::parse(text)).dump());
      ++accepted;
    } catch (const EProjectFile& e) {
      ASSERT_FALSE(expected) << "refused: " << Cp1251ToUtf8(e.Message);
      ++refused;
    }
  }
  // Guards the test itself: if the edits left nearly all texts valid, or nearly all broken, one
  // side would go almost unchecked.
  EXPECT_GT(accepted, 2000);
  EXPECT_GT(refused, 2000);
}

TEST(JsonReader, SyntaxErrorsNameTheLineAndColumn) {
  struct TCase {
    std::string Text;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"", "not JSON: at line 1, column 1: unexpected end of text; expected a value"},
      {"[1,\n 2,]", "not JSON: at line 2, column 4: unexpected ']'; expected a value"},
      {"{\"a\" 1}", "not JSON: at line 1, column 6: unexpected '1'; expected ':'"},
      {"{\"a\": 1 \"b\": 2}",
       "not JSON: at line 1, column 9: unexpected '\"'; expected ',' or '}'"},
      {"{1: 2}", "not JSON: at line 1, column 2: unexpected '1'; expected a member name"},
      {"[1 2]", "not JSON: at line 1, column 4: unexpected '2'; expected ',' or ']'"},
      {"[nul]", "not JSON: at line 1, column 5: invalid literal; expected null"},
      {"[01]", "not JSON: at line 1, column 3: unexpected '1'; expected ',' or ']'"},
      {"[1.]", "not JSON: at line 1, column 4: unexpected ']' in a number"},
      {"[-]", "not JSON: at line 1, column 3: unexpected ']' in a number"},
      {"[1e999]", "not JSON: at line 1, column 6: number overflow parsing '1e999'"},
      {"[\"a\tb\"]", "not JSON: at line 1, column 4: control character U+0009 must be escaped in a "
                     "string"},
      {"[\"\\x\"]", "not JSON: at line 1, column 4: invalid escape 'x' in a string"},
      {"[\"\\u12G4\"]",
       "not JSON: at line 1, column 7: a \\u escape takes four hexadecimal digits"},
      {"[\"\\ud800x\"]",
       "not JSON: at line 1, column 9: a high surrogate \\u escape must be followed by a low one"},
      {"[\"\\udc00\"]",
       "not JSON: at line 1, column 3: a low surrogate \\u escape without a high one"},
      {"[\"\xC0\x80\"]", "not JSON: at line 1, column 3: invalid UTF-8 byte 0xC0 in a string"},
      {"[\"\xED\xA0\x80\"]", "not JSON: at line 1, column 3: invalid UTF-8 sequence in a string"},
      {"[\"abc", "not JSON: at line 1, column 6: unexpected end of text in a string"},
      {"{} {}", "not JSON: at line 1, column 4: unexpected '{' after the value"},
      {std::string("[1,") + '\0' + "2]",
       "not JSON: at line 1, column 4: a NUL byte, which JSON text cannot hold"},
      {std::string(600, '['), "not JSON: at line 1, column 513: nesting deeper than 512 levels"},
  };
  for (const TCase& c : cases) {
    // Cut to 40 characters so that the 600-bracket case does not flood the output.
    SCOPED_TRACE(c.Text.substr(0, 40));
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ReadAll(c.Text); })), c.Message);
  }
}

TEST(JsonReader, RepeatedMembersAreRefusedWithTheirPointer) {
  // Short objects are searched in place, long ones through a set: both must see the repeat.
  std::string many = "{\"list\": [0, {";
  for (int i = 0; i < 100; ++i)
    many += "\"k" + std::to_string(i) + "\": 0, ";
  // Repeats a name from the middle of the hundred, then closes the object, the array and the outer
  // object. The object is the array's second item, hence index 1 in the expected pointer.
  many += "\"k77\": 1}]}";
  // In a JSON Pointer a "/" inside a name is written "~1", so the member a/b appears as /a~1b
  // while the message quotes the plain name. That case also shows that names are compared after
  // decoding.
  const struct {
    std::string Text;
    std::string Message;
  } cases[] = {
      {R"({"a": 1, "b": {"c": 1, "c": 2}})", "/b/c: member \"c\" is repeated in one object"},
      {R"({"a/b": 1, "a\/b": 2})", "/a~1b: member \"a/b\" is repeated in one object"},
      {many, "/list/1/k77: member \"k77\" is repeated in one object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ReadAll(c.Text); })), c.Message);
  }
  // The same names in sibling objects are no repeat.
  EXPECT_NO_THROW(ReadAll(R"([{"a": 1, "b": 2}, {"a": 1, "b": 2}, {"b": {"a": 0}}])"));
}

TEST(JsonReader, SkippingChecksWhatItPassesOver) {
  TJsonReader r(R"({"skip": [1, {"x": [true, "\u0041"]}, null], "keep": 5})", "");
  r.BeginObject();
  std::string name;
  ASSERT_TRUE(r.NextMember(name));
  // Stands in for reading the value: the next NextMember call must find "keep", so the whole
  // nested array has to be consumed.
  r.SkipValue();
  ASSERT_TRUE(r.NextMember(name));
  EXPECT_EQ(name, "keep");
  EXPECT_EQ(r.ReadNumber().Integer, 5);
  EXPECT_FALSE(r.NextMember(name));
  r.Finish();

  EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([] {
              // The second argument leads the message. The pointer counts from the outermost
              // array: its item 0, then item 1 of that, then the member x.
              TJsonReader bad(R"([[1, {"x": 1, "x": 2}]])", "f.json: ");
              bad.SkipValue();
            })),
            "f.json: /0/1/x: member \"x\" is repeated in one object");
  // Deep nesting is passed over without recursion, up to the limit.
  const std::string deep = std::string(500, '[') + std::string(500, ']');
  // 500 levels stay under the limit of 512, so both the skip and Finish must succeed.
  TJsonReader deepReader(deep, "");
  deepReader.SkipValue();
  deepReader.Finish();
}

// Numbers read exactly as the C library reads them, bit for bit, on either path: short
// mantissas with small powers of ten, and long or far ones.
TEST(JsonReader, NumbersAreTheNearestDouble) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int whole = static_cast<int>(random() % 20);
    // The first digit is never 0 unless it stands alone, since a leading zero as in "01" is not
    // JSON. Whole parts run to 19 digits, enough to pass the 64-bit signed range.
    text += whole == 0 ? "0" : std::to_string(1 + random() % 9);
    for (int k = 1; k < whole; ++k)
      text += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) {
      text += '.';
      for (int k = 0, n = 1 + static_cast<int>(random() % 20); k < n; ++k)
        text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0)
      text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    SCOPED_TRACE(text);
    const double expected = std::strtod(text.c_str(), nullptr);
    // Alone, and followed by more text, as in an array: the digits are then gathered by the
    // word, and the number must end where its text does.
    for (const char* after : {"", "]", ", 17.5]\n      "}) {
      const std::string json = text + after;
      TJsonReader r(json, "");
      const TJsonNumber n = r.ReadNumber();
      // Value must hold the double for whole numbers too, as IsInteger is not consulted here.
      // Comparing bytes also tells -0.0 from 0.0, which == would not: "-0" must keep its sign.
      ASSERT_EQ(std::memcmp(&n.Value, &expected, sizeof expected), 0) << n.Value << after;
      // Reading must stop right after the last digit, leaving the bracket or comma for the next
      // call.
      ASSERT_EQ(r.Offset(), text.size()) << after;
    }
  }
  // Spelling decides the kind: "1.0" and "1e2" are whole in value but not integers here.
  // 9223372036854775807 still fits 64 signed bits; the last entry is ten times as large and does
  // not.
  const struct {
    const char* Text;
    bool IsInteger;
    int64_t Integer;
  } integers[] = {{"0", true, 0},
                  {"-0", true, 0},
                  {"2147483648", true, 2147483648},
                  {"-17", true, -17},
                  {"1.0", false, 0},
                  {"1e2", false, 0},
                  {"9223372036854775807", true, INT64_MAX},
                  {"92233720368547758070", false, 0}};
  for (const auto& c : integers) {
    for (const char* after : {"", ", 2]\n         "}) {
      const std::string json = std::string(c.Text) + after;
      TJsonReader r(json, "");
      const TJsonNumber n = r.ReadNumber();
      EXPECT_EQ(n.IsInteger, c.IsInteger) << json;
      // For the other rows the table's 0 is only a filler, so Integer is not compared.
      if (c.IsInteger) {
        EXPECT_EQ(n.Integer, c.Integer) << json;
      }
    }
  }
}

} // namespace
