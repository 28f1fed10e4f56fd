/*
 * Checks formatting, code page conversion, assertions, pointer lists, number text in both
 * directions and the time of day. The tests are independent except for two pieces of shared state:
 * the decimal separator, which the FloatText fixture puts back, and the local clock, which the
 * last test sets. Where the wording of an error matters, the exception is caught and its message
 * compared.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Classes.h"

#include "platform/winapi/SystemTime.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Format, IntegersStringsAndPercent) {
  EXPECT_EQ(Format("a %d b %s c %%", {-5, "x"}), "a -5 b x c %");
  EXPECT_EQ(Format("[0, %d]", {-1}), "[0, -1]");
  EXPECT_EQ(Format("no directives", {}), "no directives");
}

// Arguments are not converted to fit: text for %d and a number for %s both fail. So do too few
// arguments, an unsupported directive and a percent sign with nothing after it.
TEST(Format, MismatchedArgumentsRaise) {
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%x", {1}), EConvertError);
  EXPECT_THROW(Format("50%", {}), EConvertError);
}

TEST(Cp1251, RoundTripsRussianTextIncludingYo) {
  AnsiString ansi = Cp1251("Ёжик ёлка Я я №");
  // One byte per character, though UTF-8 needs two for each Russian letter and three for the
  // number sign.
  ASSERT_EQ(ansi.size(), 15u);
  // Both forms of Yo lie outside the unbroken run from 0xC0 to 0xFF that holds the other Russian
  // letters, so a plain offset would get them wrong.
  EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xA8);
  EXPECT_EQ(static_cast<unsigned char>(ansi[5]), 0xB8);
  EXPECT_EQ(static_cast<unsigned char>(ansi[10]), 0xDF);
  EXPECT_EQ(static_cast<unsigned char>(ansi[12]), 0xFF);
  EXPECT_EQ(Cp1251ToUtf8(ansi), "Ёжик ёлка Я я №");
}

// Every byte of the code page but the one it leaves unassigned comes back the same.
TEST(Cp1251, EveryAssignedByteRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    const AnsiString one(1, static_cast<char>(byte));
    const std::string utf8 = Cp1251ToUtf8(one);
    if (byte == 0x98)
      continue;
    EXPECT_EQ(Cp1251(utf8), one) << byte;
  }
}

TEST(Cp1251, UnmappedCharactersBecomeQuestionMarks) {
  // Three bytes form one character and give one question mark. The literal is split because "b" is
  // a hex digit and would be read as part of the escape before it.
  EXPECT_EQ(Cp1251("a\xE4\xB8\xAD"
                   "b"),
            "a?b"); // a CJK character
  // 0xD0 opens a two-byte sequence that ends here. In the next case the apostrophe is no
  // continuation byte, so it must not be swallowed.
  EXPECT_EQ(Cp1251("\xD0"), "?");
  EXPECT_EQ(Cp1251("\xD0'"), "?'"); // broken sequence keeps what follows
  EXPECT_EQ(Cp1251("\x80"
                   "a"),
            "?a");                      // stray continuation byte       // cut sequence
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "?"); // unassigned byte
}

TEST(Assert, RaisesAssertionFailedWithUnitAndLine) {
  EXPECT_NO_THROW(Assert(true, "Geomet", 1));
  try {
    Assert(false, "Geomet", 2823);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message, "Assertion failure (Geomet, line 2823)");
  }
}

TEST(TList, IndexErrorsCarryTheIndex) {
  TList list;
  int a = 0, b = 0;
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(list.Get(1), &b);
  try {
    list.Get(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  // Inserting at 2, the count, would append; 3 is the first index too far.
  EXPECT_THROW(list.Insert(3, &a), EListError);
}

TEST(TList, GrowsByTheRunTimeLibraryRule) {
  TList list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 30; ++i) {
    list.Add(nullptr);
    // Records a capacity when it changes. The steps are 4 up to a capacity of 12 and 16 after
    // that; the 29th item is what takes 28 to 44.
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44}));
}

TEST(TList, RemoveExtractMoveAndSort) {
  int v[4] = {3, 1, 2, 0};
  TList list;
  for (int& x : v)
    list.Add(&x);
  // Remove answers with an index or -1, Extract with the pointer or null. By value the list goes 3
  // 1 2, then 1 2, then 1 2 3 after the add, 3 1 2 after the move and 1 2 3 after the sort.
  EXPECT_EQ(list.Remove(&v[3]), 3);
  EXPECT_EQ(list.Remove(&v[3]), -1);
  EXPECT_EQ(list.Extract(&v[0]), &v[0]);
  EXPECT_EQ(list.Extract(&v[0]), nullptr);
  list.Add(&v[0]);
  list.Move(2, 0);
  EXPECT_EQ(list.First(), &v[0]);
  list.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  EXPECT_EQ(list.First(), &v[1]);
  EXPECT_EQ(list.Last(), &v[0]);
}

// Restores the separator whatever a test does with it.
class FloatText : public testing::Test {
protected:
  // Runs after a failed assertion too, so a comma cannot leak into later tests.
  void TearDown() override { DecimalSeparator = '.'; }
};

TEST_F(FloatText, GeneralFormatOfFifteenDigits) {
  // Fifteen significant digits hide the rounding error of 0.1 + 0.2. The exponent form starts
  // below 0.0001 and at sixteen integer digits, and is written without a plus sign or leading
  // zeros.
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0.1, "0.1"},
      {0.5, "0.5"},
      {1, "1"},
      {-2.25, "-2.25"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {1.0 / 3, "0.333333333333333"},
      {0.1 + 0.2, "0.3"},
      {0, "0"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStr(c.Value), c.Text) << c.Value;
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(0.1), "0,1");
  EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
}

TEST_F(FloatText, TextToFloatUnderTheSeparator) {
  // Outer spaces, a sign and a missing digit group on one side are accepted. A value too small
  // becomes 0, while one too large is refused below.
  const struct {
    const char* Text;
    double Value;
  } good[] = {{"0.1", 0.1}, {" -2.5 ", -2.5}, {"+3", 3},          {".5", 0.5},
              {"5.", 5},    {"1e3", 1000},    {"1.5E-7", 1.5e-7}, {"1e-400", 0}};
  for (const auto& c : good)
    EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
  // Hexadecimal, "inf" and "nan" are refused although the C library's strtod takes them. The
  // message quotes the text untrimmed.
  for (const char* text :
       {"", " ", "abc", "1,5", "0x10", "inf", "nan", "1e", "1e+", "--1", "1 2", "1e999", "."}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToFloat(text); }),
              std::string("'") + text + "' is not a valid floating point value");
  }
  DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("0,5"), 0.5);
  EXPECT_THROW(StrToFloat("0.5"), EConvertError);
}

TEST(TimeOfDay, FollowsTheClock) {
  // The third field is the weekday and the fourth the day of the month, so the hour is the 12
  // after 19; 12 of 24 hours is 0.5.
  SYSTEMTIME noon{2026, 12, 6, 19, 12, 0, 0, 0};
  ASSERT_TRUE(SetLocalTime(&noon));
  EXPECT_EQ(Time(), 0.5);
  SYSTEMTIME late{2026, 12, 6, 19, 23, 59, 59, 500};
  SetLocalTime(&late);
  // Half a second before midnight: the milliseconds count, and the result stays below 1.
  EXPECT_NEAR(Time(), 1 - 0.5 / 86400, 1e-12);
  SetLocalTime(nullptr);
}

} // namespace
