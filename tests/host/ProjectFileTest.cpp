// Project files: what a file means, what is refused with which message, and that a project
// written and read back is the same project.
#include "host/ProjectFile.h"
#include "host/Host.h"
#include "host/JsonReader.h"
#include "tests/host/JsonTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace {

using C = TCommandData;

// Leaves ParseProject's second argument at its default, which suits tests that look at the project
// read or at a fragment of a message. The refusal table calls ParseProject itself with
// "city.json", because it checks the file name at the head of the message too.
TProjectData Parse(const std::string& text) {
  return ParseProject(text);
}

// The path is built from __FILE__, so the sample is found relative to this source file as it was
// named to the compiler. The tests need the source tree at run time, and moving this file or the
// samples directory means changing the "../../" here.
std::string SamplePath() {
  return (std::filesystem::path(__FILE__).parent_path() / "../../samples/town.json").string();
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string and no error, so a caller has to check for that.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ProjectFileTest, ReadsMapsLayersObjectsStylesAndTheView) {
  // One text that covers the defaults along with the values: the layer has no name, the second
  // shape has no commands, the second object has no shapes and the style has no minVertices.
  const TProjectData p = Parse(R"({
    "styles": [{"id": "area", "flags": 1, "maxVertices": 40,
                "elements": [{"field84": 2, "field88": 0}]}],
    "maps": [{"id": "M1", "name": "Город", "layers": [
      {"id": "L1", "objects": [
        {"id": "o1", "shapes": [{"style": "area", "commands": [
          {"kind": "move", "at": [1, 2]}, {"kind": "line", "at": [3, 4]},
          {"kind": "arc", "at": [5, 6], "bulge": 0.5}, {"kind": "close"},
          {"kind": "arcclose", "bulge": -1}, {"kind": "none"}]},
          {"style": "area"}]},
        {"id": "O1"}]}]}],
    "currentMap": "M1", "currentLayer": "L1", "selection": ["O1"],
    "visibleRect": [-1, -2, 3.5, 4]
  })");

  ASSERT_EQ(p.Maps.size(), 1u);
  // The JSON text is UTF-8 while the project holds code page 1251, so expected Cyrillic has to be
  // converted before comparing.
  EXPECT_EQ(p.Maps[0].Name, Cp1251("Город"));
  EXPECT_EQ(p.Maps[0].Layers[0].Name, "");
  // The two ids differ only in case and must stay two objects: o1 has two shapes and O1 has none,
  // so a lookup that ignored case would fail one of the checks below.
  EXPECT_EQ(p.Maps[0].Layers[0].Objects, (std::vector<AnsiString>{"o1", "O1"}));
  const TObjectData* o1 = p.FindObject("o1");
  ASSERT_NE(o1, nullptr);
  EXPECT_EQ(p.Maps[0].Layers[0].Id, "L1");
  ASSERT_EQ(o1->Shapes.size(), 2u);
  EXPECT_EQ(o1->Shapes[0].Commands,
            (std::vector<TCommandData>{C::MoveTo(1, 2), C::LineTo(3, 4), C::ArcTo(5, 6, 0.5),
                                       C::Close(), C::ArcClose(-1), C::None()}));
  EXPECT_TRUE(o1->Shapes[1].Commands.empty());
  EXPECT_TRUE(p.FindObject("O1")->Shapes.empty());
  const TStyleData* area = p.FindStyle("area");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Flags, 1);
  // The text gives no minVertices; a limit left out reads as 0.
  EXPECT_EQ(area->MinVertices, 0);
  EXPECT_EQ(area->MaxVertices, 40);
  EXPECT_EQ(area->Elements, (std::vector<TStyleElementData>{{2, 0}}));
  EXPECT_EQ(p.CurrentMap + p.CurrentLayer, "M1L1");
  EXPECT_EQ(p.Selection, std::vector<AnsiString>{"O1"});
  // The four numbers are read as X1, Y1, X2, Y2: from [-1, -2, 3.5, 4] the third is X2 and the
  // second is Y1, so these two checks would notice the corners being mixed up.
  EXPECT_EQ(p.VisibleRect.X2, 3.5);
  EXPECT_EQ(p.VisibleRect.Y1, -2);

  // Everything may be left out but what names a thing.
  const TProjectData empty = Parse("{}");
  EXPECT_TRUE(empty.Maps.empty() && empty.Objects.empty() && empty.CurrentMap.empty());
}

// One text to refuse. Case labels the failure output, and Message is everything that must follow
// the "city.json: " prefix, compared as a whole. Cyrillic in Message is in code page 1251, as it
// is in the exception.
struct TRefusal {
  const char* Case;
  std::string Text;
  std::string Message;
};

// The project around one object or shape, for the cases that are about those.
std::string WithObjects(const std::string& objects, const std::string& extra = {}) {
  // The objects text becomes the content of the array and may be empty. The extra text lands after
  // the maps array inside the outermost object, so it must bring its own leading comma, as in ,
  // "currentLayer": "L9".
  return R"({"styles": [{"id": "area", "flags": 1}], "maps": [{"id": "M1", "layers": [)"
         R"({"id": "L1", "objects": [)" +
         objects + "]}]}]" + extra + "}";
}

// Puts the command under test behind a move, so it has index 1 and its messages say /commands/1.
// All of it is on one line and the command starts at column 186; in {"kind":"line","at":[1.,2]}
// the comma after "1." is the 24th character, hence column 209 below. Any change to the text here
// or in WithObjects shifts those columns.
std::string WithCommand(const std::string& command) {
  return WithObjects(R"({"id": "o", "shapes": [{"style": "area", "commands": [)"
                     R"({"kind": "move", "at": [0, 0]}, )" +
                     command + "]}]}");
}

const std::string Shape0 = "/maps/0/layers/0/objects/0/shapes/0";

// Commands in the form the writer gives are read by a shorter way than others: every form of
// one command means the same.
TEST(ProjectFileTest, ACommandMeansTheSameInEveryForm) {
  // The forms vary spacing, member order, escapes in a name and in a value, and number notation:
  // 15e-1 is 1.5 and -0.2E1 is -2. The coordinate 12345678901234567890 is written as an integer
  // but lies above the signed 64-bit limit of about 9.22e18, so it must reach the double without
  // passing through such a type.
  const struct {
    const char* Text;
    TCommandData Command;
  } forms[] = {
      {R"({"kind":"line","at":[1.5,-2]})", C::LineTo(1.5, -2)},
      {"{ \"kind\" :\n \"line\" , \"at\" : [ 1.5 , -2 ] }", C::LineTo(1.5, -2)},
      {R"({"at": [1.5, -2], "kind": "line"})", C::LineTo(1.5, -2)},
      {R"({"\u006bind": "line", "at": [1.5, -2]})", C::LineTo(1.5, -2)},
      {R"({"kind": "l\u0069ne", "at": [15e-1, -0.2E1]})", C::LineTo(1.5, -2)},
      {R"({"kind":"arc","at":[0.1,12345678901234567890],"bulge":-0.5})",
       C::ArcTo(0.1, 12345678901234567890.0, -0.5)},
      {R"({"kind": "arc", "bulge": -0.5, "at": [0.1, 0]})", C::ArcTo(0.1, 0, -0.5)},
      {R"({"kind":"arcclose","bulge":1e-300})", C::ArcClose(1e-300)},
      {R"({"kind":"close"})", C::Close()},
      {R"({"kind":"none"})", C::None()},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.Text);
    const TProjectData project = Parse(WithCommand(form.Text));
    const TObjectData* object = project.FindObject("o");
    ASSERT_NE(object, nullptr);
    // Index 1 is the command under test, behind the move. The at() calls throw if the shape or the
    // command is absent, where plain indexing would read out of bounds.
    EXPECT_EQ(object->Shapes.at(0).Commands.at(1), form.Command);
  }
  // The same problems in the short form as in any other.
  const struct {
    // Message here is a fragment looked for inside the exception's text, unlike in TRefusal, so
    // the path before it and any remark after it are left unchecked.
    const char* Text;
    const char* Message;
  } refusals[] = {
      {R"({"kind":"line","at":[1.,2]})", "column 209: unexpected ',' in a number"},
      {R"({"kind":"line","at":[1,2})", "column 210: unexpected '}'; expected ',' or ']'"},
      {R"({"kind":"line","at":[1]})", "/commands/1/at: a point is an array of two numbers"},
      {R"({"kind":"close","at":[1,2]})", "/commands/1/at: a \"close\" command takes no point"},
      {R"({"kind":"line","at":[1,2],"kind":"move"})",
       "/commands/1/kind: member \"kind\" is repeated in one object"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.Text);
    try {
      Parse(WithCommand(refusal.Text));
      // Reached only if nothing was thrown. An exception of another type passes the handler below
      // and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const EProjectFile& e) {
      EXPECT_NE(e.Message.find(refusal.Message), std::string::npos) << e.Message;
    }
  }
}

TEST(ProjectFileTest, RefusesABadFileWithAMessageNamingThePlace) {
  // Positions count from 1, and columns count bytes. For the overflow, "-1e999" fills columns 2 to
  // 7 of its line and the column named is that of its last character. The bare Cyrillic word is
  // reported by 0xD0, the first byte of its first letter in UTF-8. In member paths a slash inside
  // a name is written ~1, as JSON Pointer does. Limits are tried one step past the edge: 16
  // characters for an id, 84 for a name, 2147483648 for a 32-bit number.
  const TRefusal refusals[] = {
      {"not JSON", R"({"maps": [})",
       "not JSON: at line 1, column 11: unexpected '}'; expected a value"},
      {"not JSON, second line", "{\n  \"maps\": []\n  \"styles\": []\n}",
       "not JSON: at line 3, column 3: unexpected '\"'; expected ',' or '}'"},
      {"number too large for a double", "{\n  \"visibleRect\": [0, 0,\n -1e999, 1]}",
       "not JSON: at line 3, column 7: number overflow parsing '-1e999'"},
      // The library would keep the last of two equal names silently.
      {"member repeated in one object",
       R"({"styles": [{"id": "s", "flags": 0}], "maps": [{"id": "m", "layers": [], "id": "n"}]})",
       "/maps/0/id: member \"id\" is repeated in one object"},
      // Past the names searched in place, the first name is still known.
      {"first member repeated after many others",
       WithCommand(R"({"kind": "line", "at": )" + ManyMembersRepeatingTheFirst() + "}"),
       Shape0 + "/commands/1/at/a: member \"a\" is repeated in one object"},
      // A byte that is not ASCII is named by its value.
      {"bare word", R"({"maps": [Город]})",
       "not JSON: at line 1, column 11: unexpected byte 0xD0; expected a value"},
      // The library would end the text at the NUL and accept it, whatever follows.
      {"NUL byte after the value", std::string("{\"styles\": []}") + '\0' + "{\"maps\": 7}",
       "not JSON: at line 1, column 15: a NUL byte, which JSON text cannot hold"},
      {"NUL byte at the end", std::string("{\n  \"styles\": []\n}\n") + '\0',
       "not JSON: at line 4, column 1: a NUL byte, which JSON text cannot hold"},
      {"NUL byte between tokens", std::string("{\"styles\":") + '\0' + " []}",
       "not JSON: at line 1, column 11: a NUL byte, which JSON text cannot hold"},
      {"NUL byte in a text", std::string("{\"maps\": [{\"id\": \"a") + '\0' + "\"}]}",
       "not JSON: at line 1, column 20: a NUL byte, which JSON text cannot hold"},
      {"empty text", "", "not JSON: at line 1, column 1: unexpected end of text; expected a value"},
      {"not an object", "[]", "/: must be an object"},
      {"unknown command kind", WithCommand(R"({"kind": "curve", "at": [1, 1]})"),
       Shape0 + "/commands/1/kind: unknown command kind \"curve\" (move, line, arc, close, "
                "arcclose or none)"},
      {"missing id", WithObjects(R"({"id": "a"}, {"shapes": []})"),
       "/maps/0/layers/0/objects/1: missing member \"id\""},
      {"repeated object id",
       R"({"maps": [{"id": "M1", "layers": [{"id": "L1", "objects": [{"id": "a"}]},)"
       R"({"id": "L2", "objects": [{"id": "b"}, {"id": "a"}]}]}]})",
       "/maps/0/layers/1/objects/1/id: repeated object id \"a\" (first at "
       "/maps/0/layers/0/objects/0/id)"},
      {"repeated layer id in another map",
       R"({"maps": [{"id": "M1", "layers": [{"id": "L"}]}, {"id": "M2", "layers": [{"id": "L"}]}]})",
       "/maps/1/layers/0/id: repeated layer id \"L\" (first at /maps/0/layers/0/id)"},
      {"repeated style id", R"({"styles": [{"id": "s", "flags": 0}, {"id": "s", "flags": 1}]})",
       "/styles/1/id: repeated style id \"s\" (first at /styles/0/id)"},
      {"id of 16 characters", WithObjects(R"({"id": "ABCDEFGHIJKLMNOP"})"),
       "/maps/0/layers/0/objects/0/id: id \"ABCDEFGHIJKLMNOP\" is longer than 15 characters"},
      {"Cyrillic id of 16 characters", WithObjects(R"({"id": "АБВГДЕЖЗИЙКЛМНОП"})"),
       "/maps/0/layers/0/objects/0/id: id \"" + Cp1251("АБВГДЕЖЗИЙКЛМНОП") +
           "\" is longer than 15 characters"},
      {"empty id", R"({"maps": [{"id": ""}]})", "/maps/0/id: an id must not be empty"},
      {"style the project lacks", WithObjects(R"({"id": "o", "shapes": [{"style": "road"}]})"),
       Shape0 + "/style: no style \"road\" in the project"},
      {"shape without style", WithObjects(R"({"id": "o", "shapes": [{"commands": []}]})"),
       Shape0 + ": missing member \"style\""},
      {"bulge on a line", WithCommand(R"({"kind": "line", "at": [1, 1], "bulge": 0.5})"),
       Shape0 + "/commands/1/bulge: a \"line\" command takes no bulge"},
      {"bulge on a close", WithCommand(R"({"kind": "close", "bulge": 1})"),
       Shape0 + "/commands/1/bulge: a \"close\" command takes no bulge"},
      {"arc without bulge", WithCommand(R"({"kind": "arc", "at": [1, 1]})"),
       Shape0 + "/commands/1: missing member \"bulge\""},
      {"point on an arc close", WithCommand(R"({"kind": "arcclose", "at": [0, 0], "bulge": 1})"),
       Shape0 + "/commands/1/at: a \"arcclose\" command takes no point"},
      {"point of three numbers", WithCommand(R"({"kind": "line", "at": [1, 2, 3]})"),
       Shape0 + "/commands/1/at: a point is an array of two numbers [x, y]"},
      {"coordinate as text", WithCommand(R"({"kind": "line", "at": [1, "2"]})"),
       Shape0 + "/commands/1/at/1: must be a number"},
      {"unknown member", R"({"styles": [{"id": "s", "flags": 1, "colour": 3}]})",
       "/styles/0/colour: unknown member \"colour\""},
      {"unknown member named in Cyrillic, with a slash",
       R"({"styles": [{"id": "s", "flags": 1, "цвет/фон": 3}]})",
       Cp1251("/styles/0/цвет~1фон: unknown member \"цвет/фон\"")},
      {"flags not whole", R"({"styles": [{"id": "s", "flags": 1.5}]})",
       "/styles/0/flags: must be a whole number from -2147483648 to 2147483647"},
      {"flags too large", R"({"styles": [{"id": "s", "flags": 2147483648}]})",
       "/styles/0/flags: must be a whole number from -2147483648 to 2147483647"},
      {"character outside code page 1251", R"({"maps": [{"id": "M", "name": "日本"}]})",
       "/maps/0/name: holds a character that code page 1251 lacks"},
      {"map name too long", R"({"maps": [{"id": "M", "name": ")" + std::string(84, 'n') + "\"}]}",
       "/maps/0/name: a name has at most 83 characters"},
      {"current layer the project lacks", WithObjects("", R"(, "currentLayer": "L9")"),
       "/currentLayer: no layer \"L9\" in the project"},
      {"selection of an object the project lacks", WithObjects("", R"(, "selection": ["o"])"),
       "/selection/0: no object \"o\" in the project"},
      {"object selected twice", WithObjects(R"({"id": "o"})", R"(, "selection": ["o", "o"])"),
       "/selection/1: object \"o\" is selected twice (first at /selection/0)"},
      {"rectangle the wrong way round", R"({"visibleRect": [10, 0, 0, 10]})",
       "/visibleRect: the minimum corner comes first"},
      {"layers not an array", R"({"maps": [{"id": "M", "layers": {}}]})",
       "/maps/0/layers: must be an array"},
  };

  // The host starts with an object that none of the refused texts contains, so a project that was
  // replaced or emptied would differ from this one.
  const TProjectData before = Parse(WithObjects(R"({"id": "kept"})"));
  for (const TRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.Case);
    THost host(before);
    try {
      // ParseProject runs first, as the argument; when it throws, LoadProject is not entered and
      // the host's project stays as it was.
      host.LoadProject(ParseProject(refusal.Text, "city.json"));
      ADD_FAILURE() << "accepted";
    } catch (const EProjectFile& e) {
      // Both sides are turned into UTF-8 so that a mismatch prints legibly. The conversion covers
      // the whole expected text, which is why Cyrillic in the table has to be in code page 1251
      // already.
      EXPECT_EQ(Cp1251ToUtf8(e.Message), Cp1251ToUtf8("city.json: " + refusal.Message));
    }
    EXPECT_TRUE(host.Project() == before) << "a refused file changed the project";
  }
}

// Every prefix of the sample and a few thousand edits of it (fixed seed): each is read or
// refused with EProjectFile, never anything else; the sanitizer build shows what goes astray.
TEST(ProjectFileTest, NoMalformedTextGetsPastTheReader) {
  const std::string sample = ReadText(SamplePath());
  // An empty sample would leave the prefix loop with nothing to do and make the first random() %
  // text.size() below a division by zero.
  ASSERT_FALSE(sample.empty());
  int32_t refused = 0;
  // Counts a refusal and lets a text that is read pass quietly. Only EProjectFile is caught, so
  // any other exception leaves the lambda and fails the test.
  const auto read = [&](const std::string& text) {
    try {
      ParseProject(text);
    } catch (const EProjectFile&) {
      ++refused;
    }
  };
  // Every prefix that stops before the closing brace is refused.
  const size_t whole = sample.rfind('}') + 1;
  // The bound is the length up to and including the last brace. White space after that brace is
  // left out, because a prefix that ends there is a complete project and would be accepted.
  // Lengths 0 to whole - 1 make exactly as many prefixes as the count expected below.
  for (size_t n = 0; n < whole; ++n)
    read(sample.substr(0, n));
  EXPECT_EQ(refused, static_cast<int32_t>(whole));

  // The standard fixes the sequence this engine gives for a seed, so the same edits come up on
  // each run. Plain remainders keep it so; the results of the library's distributions may differ
  // between implementations.
  std::mt19937 random(5);
  // Fragments that upset different layers: structure, a number too large for a double, an escaped
  // NUL, half of a surrogate pair, and the bytes 0xD0 and 0xFF, of which the first needs a second
  // byte and the other cannot occur in UTF-8.
  const std::string pieces[] = {"{",    "}",    "[",     "]",      "\"",       ":",
                                ",",    "-",    "1e999", "0.5",    "\\u0000",  "\\ud800",
                                "\xD0", "\xFF", "null",  "\"id\"", "\"kind\"", " "};
  for (int i = 0; i < 3000; ++i) {
    std::string text = sample;
    // Three edits pile up in one text. Each may first erase 1 to 6 bytes and then inserts a piece;
    // since no piece is empty, the text has at least one byte when the next edit takes its
    // remainder.
    for (int edit = 0; edit < 3; ++edit) {
      const size_t at = random() % text.size();
      if (random() % 2 == 0)
        text.erase(at, 1 + random() % 6);
      text.insert(std::min(at, text.size()), pieces[random() % std::size(pieces)]);
    }
    // The outcome is not counted here, as an edit can leave the text valid, for instance a space
    // put between two tokens.
    read(text);
  }
  // Nesting far deeper than any project, in a member and at the top.
  read(R"({"maps": )" + std::string(200000, '[') + std::string(200000, ']') + "}");
  read(std::string(200000, '{'));
}

TEST(ProjectFileTest, AFileThatCannotBeOpenedIsRefused) {
  const std::string path = testing::TempDir() + "no-such-project.json";
  // Clears away a file that an earlier run may have left. The result is ignored because the file
  // is normally absent.
  std::remove(path.c_str());
  try {
    ReadProjectFile(path);
    ADD_FAILURE() << "read";
  } catch (const EProjectFile& e) {
    // The words after the second colon are the system's own text for a missing file, so this check
    // depends on the C library's wording and locale.
    EXPECT_EQ(e.Message, path + ": cannot be opened: No such file or directory");
  }
}

// A message is in code page 1251 throughout: a Cyrillic file name and a Cyrillic member name
// both print right once the message is turned into UTF-8.
TEST(ProjectFileTest, AMessageWithACyrillicPathIsInOneEncoding) {
  const std::string path = testing::TempDir() + "город.json";
  {
    std::ofstream file(path, std::ios::binary);
    // The id is valid, so the unknown Cyrillic member is the first thing to refuse and its name
    // gets into the message.
    file << R"({"maps": [{"id": "M", "имя": "x"}]})";
  }
  try {
    ReadProjectFile(path);
    ADD_FAILURE() << "read";
  } catch (const EProjectFile& e) {
    // One conversion is applied to the whole message. Had the path stayed in UTF-8 next to a
    // member name in code page 1251, it would come out garbled here.
    EXPECT_EQ(Cp1251ToUtf8(e.Message), path + ": /maps/0/имя: unknown member \"имя\"");
  }
  std::remove(path.c_str());
  try {
    ReadProjectFile(path);
    ADD_FAILURE() << "read";
  } catch (const EProjectFile& e) {
    EXPECT_EQ(Cp1251ToUtf8(e.Message), path + ": cannot be opened: No such file or directory");
  }
}

// A file of many megabytes gives its text back behind the objects read; a message that names a
// place given back names it as it would with the whole text at hand: a style used early and
// missing, an object id repeated long after its first, a syntax error near the end, and a
// selection of an object that is missing.
TEST(ProjectFileTest, ALargeFileGivesItsTextBackAndStillNamesEveryPlace) {
  // Writes count objects with ids o0, o1 and so on. The one at index 5 takes the style early, and
  // the one ten from the end takes late as its number. With 70000 objects that is index 69990:
  // "70000" gives it an id that no other has, while "7" repeats o7 from near the start.
  auto objects = [](int count, const std::string& early, const std::string& late) {
    std::string text;
    for (int k = 0; k < count; ++k) {
      const std::string style = k == 5 ? early : "s";
      text += (k == 0 ? "" : ",\n") + std::string(R"({"id": "o)") +
              (k == count - 10 ? late : std::to_string(k)) + R"(", "shapes": [{"style": ")" +
              style + R"(", "commands": [{"kind": "move", "at": [)" + std::to_string(k) +
              R"(, 1.5]}, {"kind": "line", "at": [2.25, )" + std::to_string(k) + "]}]}]}";
    }
    return text;
  };
  // Places the tail after the maps array, so it is parsed once all the objects have been read. It
  // needs its own leading comma.
  auto project = [&](const std::string& early, const std::string& late, const std::string& tail) {
    return std::string(R"({"styles": [{"id": "s", "flags": 1, "minVertices": 2, "maxVertices": 0,
 "elements": []}], "maps": [{"id": "M", "name": "", "layers": [{"id": "L", "name": "",
 "objects": [)") +
           objects(70000, early, late) + "]}]}]" + tail + "}";
  };
  // Each of the first four texts has one thing to refuse: the style of object 5, the id at index
  // 69990, a comma missing between two members of the tail, and the second entry of the selection.
  // The last text must be accepted.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"missing style", project("none", "70000", "")},
      {"repeated id", project("s", "7", "")},
      {"syntax", project("s", "70000", R"(, "currentMap": "M" "currentLayer": "L")")},
      {"selection", project("s", "70000", R"(, "selection": ["o3", "nobody"])")},
      {"sound", project("s", "70000", R"(, "currentMap": "M", "selection": ["o3"])")},
  };
  const std::string path = testing::TempDir() + "large-project.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Keeps the texts large enough for the case being tested. Above 8388608 bytes, 70000 objects
    // must average about 120 bytes each, so shortening the text of an object may call for a higher
    // count.
    ASSERT_GT(c.Text.size(), size_t{8} << 20);
    {
      // The inner scope closes the stream, and so writes out its buffer, before the file is read.
      std::ofstream file(path, std::ios::binary);
      file << c.Text;
    }
    // The same text is read in two ways: held comes from the whole string in memory, given from a
    // buffer read from the file. Both get the same path, so the messages can be compared in full.
    std::string held, given;
    TProjectData heldProject, givenProject;
    try {
      heldProject = ParseProject(c.Text, path);
    } catch (const EProjectFile& e) {
      held = e.Message;
    }
    try {
      TTextBuffer text = ReadTextBuffer(path);
      givenProject = ParseProjectFile(text, path);
    } catch (const EProjectFile& e) {
      given = e.Message;
    }
    EXPECT_EQ(given, held);
    // For a refused text both projects are still default-made, as the exception comes before the
    // assignment. This comparison therefore says something only for the sound text.
    EXPECT_TRUE(givenProject == heldProject);
    // Equal results alone would also pass if both ways accepted a bad text or refused the good
    // one, so the expected outcome is checked separately.
    if (std::string(c.Name) == "sound") {
      EXPECT_TRUE(held.empty()) << held;
      EXPECT_EQ(givenProject.Objects.size(), 70000u);
    } else {
      EXPECT_FALSE(held.empty());
    }
  }
  // A file changed in place after it was read cannot tell a place given back.
  {
    std::ofstream file(path, std::ios::binary);
    file << cases[0].Text;
  }
  // The order matters: the buffer is filled from the first content, then the file is overwritten,
  // and only then is the buffer parsed.
  TTextBuffer text = ReadTextBuffer(path);
  {
    std::string changed = cases[0].Text;
    // Replaces one byte in the middle and keeps the length, so the file's size does not give the
    // change away. The choice between '1' and '2' ensures that the new byte differs from the old
    // one.
    changed[changed.size() / 2] = changed[changed.size() / 2] == '1' ? '2' : '1';
    std::ofstream file(path, std::ios::binary);
    file << changed;
  }
  try {
    ParseProjectFile(text, path);
    ADD_FAILURE() << "read";
  } catch (const EProjectFile& e) {
    // The problem itself is still reported; only the place is replaced by the remark in brackets.
    EXPECT_EQ(e.Message, path + ": (a place in the file, which has changed since it was read): " +
                             "no style \"none\" in the project");
  }
  std::remove(path.c_str());
}

// Every kind of value the format carries, with texts in code page 1251 and numbers that a
// short decimal form would not give back exactly.
TProjectData VariedProject() {
  TProjectData p;
  p.AddStyle("area", 1, 3, 0).Elements = {{2, 0}, {-7, 2147483647}};
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
  // and its negation would have a wider type.
  p.AddStyle(Cp1251("подпись"), -2147483647 - 1);
  // The quotes and the backslash must be escaped in JSON, as must the tab in the name of layer L3
  // below.
  p.AddMap("M1", Cp1251("Город \"Ёлкино\"\\"));
  p.AddMap("M2");
  p.AddLayer("M1", "L1", Cp1251("Здания"));
  p.AddLayer("M1", "L2");
  p.AddLayer("M2", "L3", "tab\there");
  // -0.0 has a sign that can get lost, and 1.0 / 3 has no exact decimal form, so the writer must
  // give enough digits for the same double to come back. The second shape has no commands at all.
  p.AddObject("L1", "A").Shapes = {
      {"area",
       {C::MoveTo(0.1, -0.0), C::LineTo(1e-300, 123456789.123456789),
        C::ArcTo(1.0 / 3, -2.5e17, 0.41421356237309503), C::Close(), C::ArcClose(-1), C::None()}},
      {Cp1251("подпись"), {}}};
  // Differs from "A" only in case, and comes second in L1; messages below that name objects/1 mean
  // this one.
  p.AddObject("L1", "a");
  // Exactly 15 characters, the longest id allowed, though the same text takes 29 bytes in UTF-8:
  // the limit counts characters of code page 1251.
  p.AddObject("L3", Cp1251("объект№15символ")).Shapes = {{"area", {C::MoveTo(5, 5)}}};
  p.CurrentMap = "M2";
  // L1 belongs to M1 while the current map is M2. The round trip relies on the reader asking only
  // that the layer exists in the project.
  p.CurrentLayer = "L1";
  p.Selection = {"a", "A"};
  p.VisibleRect = {-1.5, -2, 1e6, 3.25};
  return p;
}

TEST(ProjectFileTest, AProjectWrittenAndReadBackIsTheSame) {
  const TProjectData original = VariedProject();
  const std::string text = ProjectToJson(original);
  const TProjectData back = ParseProject(text);
  EXPECT_TRUE(back == original) << text;
  // -0.0 == 0.0 holds for doubles, so a comparison by value would not notice a lost sign.
  EXPECT_TRUE(std::signbit(back.FindObject("A")->Shapes[0].Commands[0].Y));
  // Writing the project read back must give the same text byte for byte, so the output depends on
  // the content and not on how the project was built.
  EXPECT_EQ(ProjectToJson(back), text);

  // Through a file, and from the sample that comes with the host.
  const std::string path = testing::TempDir() + "round-trip.json";
  WriteProjectFile(path, original);
  EXPECT_TRUE(ReadProjectFile(path) == original);
  std::remove(path.c_str());
  const TProjectData town = ReadProjectFile(SamplePath());
  // Tied to the content of samples/town.json: adding or removing an object there means changing
  // this number.
  EXPECT_EQ(town.Objects.size(), 7u);
  EXPECT_TRUE(ParseProject(ProjectToJson(town)) == town);
}

TEST(ProjectFileTest, WhatJsonCannotCarryIsNotWritten) {
  TProjectData p = VariedProject();
  // JSON has no notation for NaN or infinity, so such a number has to be refused when writing.
  p.FindObject("a")->Shapes = {{"area", {C::LineTo(std::nan(""), 0)}}};
  EXPECT_THROW(ProjectToJson(p), EProjectFile);
  // The assignment replaces the shape with the NaN, so the kind is now the one thing wrong.
  p.FindObject("a")->Shapes = {{"area", {C{9, 0, 0, 0}}}};
  try {
    ProjectToJson(p);
    ADD_FAILURE() << "written";
  } catch (const EProjectFile& e) {
    EXPECT_EQ(e.Message, "cannot be written: object \"a\" has a command of kind 9");
  }
  // Starts afresh: object "a" still has the command of kind 9, which would throw by itself and
  // hide whether the infinite corner is refused.
  p = VariedProject();
  p.VisibleRect.X1 = -std::numeric_limits<double>::infinity();
  EXPECT_THROW(ProjectToJson(p), EProjectFile);
}

// What the builders let through but the reader refuses, or reads as another project.
TEST(ProjectFileTest, AProjectThatWouldNotReadBackTheSameIsNotWritten) {
  // Spoil makes one change to a sound project, and Message is what must follow "cannot be written:
  // ".
  struct TCase {
    const char* Case;
    std::function<void(TProjectData&)> Spoil;
    std::string Message;
  };
  // The indexes follow from VariedProject: L1 lists "A" and "a", so an added object is objects/2,
  // and M2 is maps/1. The loose object is put straight into Objects, bypassing the layers; the
  // file lists objects under their layers, so the text would be readable but lack it.
  const TCase cases[] = {
      {"id of 16 characters", [](TProjectData& p) { p.AddObject("L1", "ABCDEFGHIJKLMNOP"); },
       "/maps/0/layers/0/objects/2/id: id \"ABCDEFGHIJKLMNOP\" is longer than 15 characters"},
      {"style the project lacks",
       [](TProjectData& p) {
         p.FindObject("a")->Shapes = {{"road", {}}};
       },
       "/maps/0/layers/0/objects/1/shapes/0/style: no style \"road\" in the project"},
      {"map name too long", [](TProjectData& p) { p.Maps[1].Name = std::string(84, 'n'); },
       "/maps/1/name: a name has at most 83 characters"},
      {"object that no layer lists", [](TProjectData& p) { p.Objects["loose"].Id = "loose"; },
       "it would read back as another project (an object that no layer lists, or that another "
       "layer lists)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Case);
    // A new project for each case, so that one case's change does not carry over into the next.
    TProjectData p = VariedProject();
    c.Spoil(p);
    try {
      ProjectToJson(p);
      ADD_FAILURE() << "written";
    } catch (const EProjectFile& e) {
      EXPECT_EQ(e.Message, "cannot be written: " + c.Message);
    }
  }
}

} // namespace
