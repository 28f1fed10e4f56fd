// The run-time library's base types: the root class and the single-byte string.
#pragma once

#include <cstdint>
#include <string>

// A string of single-byte characters in the Windows ANSI code page (1251 for Russian texts).
// Ids and host texts are opaque bytes: nothing here assumes UTF-8.
using AnsiString = std::string;

// Root of the class hierarchy: objects owned through lists are freed through this base.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};
