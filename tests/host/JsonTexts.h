// JSON texts that more than one reader's tests feed in.
#pragma once

#include <string>

// {"a": 0, "k1": 0, ... "k40": 0, "a": 1}: a repeat of the first name after more names than the
// reader searches in place, so that the repeat is found only if the first name was kept when
// the names moved to the reader's set.
inline std::string ManyMembersRepeatingTheFirst() {
  std::string text = R"({"a": 0)";
  for (int i = 1; i <= 40; ++i)
    text += ", \"k" + std::to_string(i) + "\": 0";
  return text + R"(, "a": 1})";
}
