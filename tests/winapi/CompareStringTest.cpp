/*
 * Pins down the order CompareString gives to Latin and Russian text, and how it takes its lengths.
 * The literals with Cyrillic go through Cp1251 first, because the comparison works on single-byte
 * text.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Windows.h"

#include <gtest/gtest.h>

namespace {

// Passes explicit lengths, so no terminator is needed to find the end of either string.
int Compare(const AnsiString& a, const AnsiString& b, DWORD flags) {
  return CompareString(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()), b.data(),
                       static_cast<int>(b.size()));
}

struct CompareCase {
  const char* a;
  const char* b;
  DWORD flags;
  int expected;
};

// Letters decide before case does: "B" sorts after "a" even with flags 0, and case settles only
// words that are otherwise equal, such as "абв" and "АБВ". A prefix sorts before the longer word.
TEST(CompareString, RussianCollationWithAndWithoutCase) {
  const CompareCase cases[] = {
      {"abc", "ABC", NORM_IGNORECASE, CSTR_EQUAL},
      {"Ёлка", "ёЛКА", NORM_IGNORECASE, CSTR_EQUAL},
      {"карта", "КАРТА", NORM_IGNORECASE, CSTR_EQUAL},
      {"абв", "АБВ", 0, CSTR_LESS_THAN},           // lower case first
      {"е", "ё", NORM_IGNORECASE, CSTR_LESS_THAN}, // Ё right after Е
      {"ё", "ж", NORM_IGNORECASE, CSTR_LESS_THAN},
      {"Ё", "Ж", 0, CSTR_LESS_THAN},
      {"я", "Z", NORM_IGNORECASE, CSTR_GREATER_THAN}, // Cyrillic after Latin
      {"9", "a", NORM_IGNORECASE, CSTR_LESS_THAN},
      {"-", "0", NORM_IGNORECASE, CSTR_LESS_THAN},
      {"ab", "abc", NORM_IGNORECASE, CSTR_LESS_THAN},
      {"B", "a", 0, CSTR_GREATER_THAN}, // letter before case
      {"", "", 0, CSTR_EQUAL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Compare(Cp1251(c.a), Cp1251(c.b), c.flags), c.expected) << c.a << " ? " << c.b;
}

TEST(CompareString, LengthMinusOneReadsUpToTheTerminator) {
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "Abc", -1, "aBC", -1), CSTR_EQUAL);
  // Each side has its own length rule: 3 cuts the first text to "abc", while -1 measures the
  // second.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "abcdef", 3, "abc", -1), CSTR_EQUAL);
}

} // namespace
