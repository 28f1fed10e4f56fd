// Turns the pictures of the module, kept as text grids, into the module's resource table: a C++
// source with each picture as a packed device-independent bitmap (bitmaps) or a cursor resource.
//
//   PictureCompiler <output.cpp> <pictures.pic>...
//
// A .pic file holds pictures one after another:
//
//   picture NAME            the resource name
//   kind bitmap|cursor
//   size WIDTH HEIGHT
//   bits 1|4|8|24           colour depth of the resource
//   hotspot X Y             cursors only
//   colour C RRGGBB         the colour of character C; "colour C transparent" (cursors only)
//   rows                    then HEIGHT lines of WIDTH characters
//
// '#' starts a comment line outside the rows. Colours of a palette depth make the palette in
// the order given.
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/Input.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TPicture {
  std::string Name;
  std::string Kind = "bitmap";
  int Width = 0;
  int Height = 0;
  int Bits = 24;
  POINT HotSpot;
  std::vector<std::pair<char, std::string>> Colours;
  std::vector<std::string> Rows;
  std::string Place;
};

[[noreturn]] void Fail(const std::string& place, const std::string& what) {
  throw std::runtime_error(place + ": " + what);
}

std::vector<TPicture> ReadPictures(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    Fail(path, "cannot be read");
  std::vector<TPicture> pictures;
  std::string line;
  int number = 0;
  int rowsLeft = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string place = path + ":" + std::to_string(number);
    if (rowsLeft > 0) {
      TPicture& p = pictures.back();
      if (static_cast<int>(line.size()) != p.Width)
        Fail(place, "a row of " + p.Name + " must have " + std::to_string(p.Width) + " characters");
      p.Rows.push_back(line);
      --rowsLeft;
      continue;
    }
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#')
      continue;
    if (word == "picture") {
      pictures.emplace_back();
      words >> pictures.back().Name;
      pictures.back().Place = place;
      continue;
    }
    if (pictures.empty())
      Fail(place, "\"picture NAME\" must come first");
    TPicture& p = pictures.back();
    if (word == "kind")
      words >> p.Kind;
    else if (word == "size")
      words >> p.Width >> p.Height;
    else if (word == "bits")
      words >> p.Bits;
    else if (word == "hotspot")
      words >> p.HotSpot.x >> p.HotSpot.y;
    else if (word == "colour") {
      std::string key, value;
      words >> key >> value;
      if (key.size() != 1 || value.empty())
        Fail(place, "colour needs a character and a value");
      p.Colours.emplace_back(key[0], value);
    } else if (word == "rows")
      rowsLeft = p.Height;
    else
      Fail(place, "unknown word \"" + word + "\"");
  }
  if (rowsLeft > 0)
    Fail(path, "the rows of " + pictures.back().Name + " end early");
  return pictures;
}

COLORREF ParseColour(const std::string& place, const std::string& hex) {
  if (hex.size() != 6)
    Fail(place, "a colour is RRGGBB, not " + hex);
  const unsigned long v = std::stoul(hex, nullptr, 16);
  return RGB(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
}

// The picture, and for cursors the mask (white where the screen shows through).
std::vector<uint8_t> Compile(const TPicture& p) {
  if (p.Width <= 0 || p.Height <= 0 || static_cast<int>(p.Rows.size()) != p.Height)
    Fail(p.Place, p.Name + " has no size or no rows");
  const bool cursor = p.Kind == "cursor";
  if (!cursor && p.Kind != "bitmap")
    Fail(p.Place, "kind is bitmap or cursor");
  std::map<char, COLORREF> colours;
  std::map<char, bool> transparent;
  TBitmapData picture;
  picture.Width = p.Width;
  picture.Height = p.Height;
  picture.BitCount = static_cast<uint16_t>(p.Bits);
  for (const auto& [key, value] : p.Colours) {
    transparent[key] = value == "transparent";
    if (transparent[key] && !cursor)
      Fail(p.Place, "only cursors have transparent pixels");
    // A transparent pixel of a cursor is black in the picture, white in the mask.
    colours[key] = transparent[key] ? RGB(0, 0, 0) : ParseColour(p.Place, value);
    if (p.Bits <= 8 && !transparent[key])
      picture.Palette.push_back(colours[key]);
  }
  if (p.Bits <= 8) {
    if (std::find(picture.Palette.begin(), picture.Palette.end(), RGB(0, 0, 0)) ==
        picture.Palette.end())
      picture.Palette.insert(picture.Palette.begin(), RGB(0, 0, 0));
    if (picture.Palette.size() > (size_t{1} << p.Bits))
      Fail(p.Place, p.Name + " has more colours than its depth holds");
  }
  TBitmapData mask;
  mask.Width = p.Width;
  mask.Height = p.Height;
  mask.BitCount = 1;
  mask.Palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
  for (const std::string& row : p.Rows)
    for (char c : row) {
      if (colours.count(c) == 0)
        Fail(p.Place, std::string("no colour for '") + c + "' in " + p.Name);
      picture.Pixels.push_back(colours[c]);
      mask.Pixels.push_back(transparent[c] ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  return cursor ? WriteCursorResource(p.HotSpot, picture, mask) : WritePackedDib(picture);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: PictureCompiler <output.cpp> <pictures.pic>...\n";
    return 2;
  }
  try {
    std::ostringstream out;
    out << "// Made by PictureCompiler from the .pic files of resources/: do not edit.\n"
        << "#include \"resources/Resources.h\"\n\n"
        << "#include \"platform/winapi/FileNames.h\"\n"
        << "#include \"platform/winapi/Resources.h\"\n\n"
        << "#include <cstdint>\n#include <iterator>\n\nnamespace {\n\n";
    std::vector<std::pair<TPicture, size_t>> entries;
    for (int i = 2; i < argc; ++i)
      for (const TPicture& p : ReadPictures(argv[i])) {
        const std::vector<uint8_t> bytes = Compile(p);
        out << "// " << p.Name << "\nconst uint8_t kData" << entries.size() << "[] = {";
        for (size_t b = 0; b < bytes.size(); ++b)
          out << (b % 24 == 0 ? "\n    " : " ") << static_cast<int>(bytes[b]) << ",";
        out << "};\n\n";
        entries.emplace_back(p, bytes.size());
      }
    out << "const TResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
      out << "    {" << (entries[i].first.Kind == "cursor" ? "RT_CURSOR" : "RT_BITMAP") << ", \""
          << entries[i].first.Name << "\", kData" << i << ", " << entries[i].second << "},\n";
    out << "};\n\n"
        << "HMODULE ThisModule() {\n  return GetModuleFromAddress(kEntries);\n}\n\n"
        << "} // namespace\n\n"
        << "void ResourcesInitialization() {\n"
        << "  RegisterModuleResources(ThisModule(), kEntries, "
           "static_cast<int>(std::size(kEntries)));\n"
        << "}\n\n"
        << "void ResourcesFinalization() {\n  UnregisterModuleResources(ThisModule());\n}\n";
    std::ofstream file(argv[1], std::ios::trunc);
    file << out.str();
    if (!file.flush())
      Fail(argv[1], "cannot be written");
  } catch (const std::exception& e) {
    std::cerr << "PictureCompiler: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
