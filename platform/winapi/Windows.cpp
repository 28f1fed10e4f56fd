#include "platform/winapi/Windows.h"

#include <cstring>

namespace {

constexpr uint8_t kUpperYo = 0xA8;
constexpr uint8_t kLowerYo = 0xB8;

bool IsLatinUpper(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLatinLower(uint8_t c) {
  return c >= 'a' && c <= 'z';
}
bool IsCyrillicUpper(uint8_t c) {
  return c >= 0xC0 && c <= 0xDF;
}
bool IsCyrillicLower(uint8_t c) {
  return c >= 0xE0;
}

// The letters of 1251 besides the 33 Russian ones that have a case pair: (upper, lower).
constexpr uint8_t kOtherPairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                      {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                      {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF},
                                      {0xB2, 0xB3}, {0xBD, 0xBE}};

// Primary weight of a character with its case removed; ordering: other characters by byte,
// digits, Latin letters, Cyrillic letters.
int PrimaryWeight(uint8_t c) {
  constexpr int kDigits = 0x100, kLatin = 0x200, kCyrillic = 0x300;
  if (c >= '0' && c <= '9')
    return kDigits + (c - '0');
  if (IsLatinUpper(c))
    return kLatin + (c - 'A');
  if (IsLatinLower(c))
    return kLatin + (c - 'a');
  // Russian alphabet: А..Е, Ё, Ж..Я, so letters after Е move up by one to make room for Ё.
  if (c == kUpperYo || c == kLowerYo)
    return kCyrillic + 6;
  if (IsCyrillicUpper(c) || IsCyrillicLower(c)) {
    int index = (c - 0xC0) % 32;
    return kCyrillic + (index <= 5 ? index : index + 1);
  }
  for (const auto& pair : kOtherPairs)
    if (c == pair[1])
      return pair[0];
  return c;
}

// 0 for lower case (and uncased characters), 1 for upper case: lower case sorts first.
int CaseWeight(uint8_t c) {
  if (IsLatinUpper(c) || IsCyrillicUpper(c) || c == kUpperYo)
    return 1;
  for (const auto& pair : kOtherPairs)
    if (c == pair[0])
      return 1;
  return 0;
}

// Both weights of every byte, worked out once: comparing is the inner loop of sorted lists.
struct TWeights {
  int Primary[256];
  int Case[256];
};

const TWeights& Weights() {
  static const TWeights weights = [] {
    TWeights w{};
    for (int c = 0; c < 256; ++c) {
      w.Primary[c] = PrimaryWeight(static_cast<uint8_t>(c));
      w.Case[c] = CaseWeight(static_cast<uint8_t>(c));
    }
    return w;
  }();
  return weights;
}

int Sign(int v) {
  return v < 0 ? CSTR_LESS_THAN : (v > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}

} // namespace

int CompareString(LCID, DWORD flags, const char* string1, int count1, const char* string2,
                  int count2) {
  size_t n1 = count1 < 0 ? std::strlen(string1) : static_cast<size_t>(count1);
  size_t n2 = count2 < 0 ? std::strlen(string2) : static_cast<size_t>(count2);
  auto a = reinterpret_cast<const uint8_t*>(string1);
  auto b = reinterpret_cast<const uint8_t*>(string2);
  size_t n = n1 < n2 ? n1 : n2;
  const TWeights& w = Weights();
  for (size_t i = 0; i < n; ++i) {
    int d = w.Primary[a[i]] - w.Primary[b[i]];
    if (d != 0)
      return Sign(d);
  }
  if (n1 != n2)
    return Sign(n1 < n2 ? -1 : 1);
  if (flags & NORM_IGNORECASE)
    return CSTR_EQUAL;
  for (size_t i = 0; i < n; ++i) {
    int d = w.Case[a[i]] - w.Case[b[i]];
    if (d != 0)
      return Sign(d);
  }
  return CSTR_EQUAL;
}
