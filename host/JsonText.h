// JSON text as the host's files read it: refused whole, with the place, before any tree is
// built, so no reader ever sees a half-checked text.
#pragma once

#include "host/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

std::string Quoted(const std::string& text);
// A member name as a step of a JSON pointer: "~" and "/" escaped.
std::string PointerToken(const std::string& name);
// "at line L, column C" of the byte before Position (the bytes read so far, the offending one
// included), counted the JSON library's way.
std::string TextPlace(std::string_view text, size_t position);

// Raises EProjectFile, its message beginning with Prefix, for a text that is not JSON (with the
// line and column: a NUL byte, a number too large for a double, any syntax error) or that
// repeats a member name inside one object (with the member's JSON pointer).
void CheckJsonText(std::string_view text, const std::string& prefix);

// A whole file, or EProjectFile naming it (in code page 1251).
std::string ReadTextFile(const std::string& path);
// Replaces the file by Text, or raises EProjectFile naming it.
void WriteTextFile(const std::string& path, const std::string& text);

// The tree of a text that CheckJsonText accepts.
template <class TJson> TJson ParseJsonText(std::string_view text, const std::string& prefix) {
  CheckJsonText(text, prefix);
  return TJson::parse(text.begin(), text.end());
}
