// The host program's fixes as a person runs them: a fix of all errors of each fixable kind over a
// file of several objects, from the shell with the selected error first, in the middle and last;
// and every repeated point and second close that the check records, fixed through --fix.
#include "tests/host/HostProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// These builders write the commands in the project file's own JSON form. A braced list whose items
// are all pairs starting with a string becomes an object, while {x, y} starts with a number and so
// becomes an array: Move(0, 0) is {"kind": "move", "at": [0, 0]}.
json Move(double x, double y) {
  return {{"kind", "move"}, {"at", {x, y}}};
}
json Line(double x, double y) {
  return {{"kind", "line"}, {"at", {x, y}}};
}
json Arc(double x, double y, double bulge) {
  return {{"kind", "arc"}, {"at", {x, y}}, {"bulge", bulge}};
}
json Close() {
  return {{"kind", "close"}};
}
json ArcClose(double bulge) {
  return {{"kind", "arcclose"}, {"bulge", bulge}};
}
json None() {
  return {{"kind", "none"}};
}
// The tail goes after the closing command, so Square({Close()}) ends in two closes and
// Square({Line(0, 0), Line(5, 5)}) has seven commands.
json Square(std::vector<json> tail = {}) {
  json commands = {Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 10), Close()};
  for (json& c : tail)
    commands.push_back(std::move(c));
  return commands;
}
// The style has to be the id that WriteProject declares, since a project whose shape names an
// undeclared style is refused when it is read.
json Shape(json commands) {
  return {{"style", "area"}, {"commands", std::move(commands)}};
}

// One layer of the objects (id, shapes), the current one.
std::string WriteProject(const std::string& name,
                         const std::vector<std::pair<std::string, json>>& objects) {
  // Starting from an explicit array keeps a project without objects at [] instead of null.
  json list = json::array();
  for (const auto& [id, shapes] : objects)
    list.push_back({{"id", id}, {"shapes", shapes}});
  // The extra braces matter: {{"id", "area"}, {"flags", 1}} alone would be an object, and one more
  // pair around it makes the array of one object that the reader expects.
  const json project = {{"styles", {{{"id", "area"}, {"flags", 1}}}},
                        {"maps",
                         {{{"id", "m"},
                           {"name", "m"},
                           {"layers", {{{"id", "l"}, {"name", "l"}, {"objects", list}}}}}}},
                        {"currentMap", "m"},
                        {"currentLayer", "l"}};
  const std::string path = testing::TempDir() + "/" + name + ".json";
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before the host program is started on it.
  std::ofstream(path) << project.dump();
  return path;
}

// Tells a deleted object from an emptied one: an id that is not listed gives null, an object
// without a "shapes" member gives an empty array. Only the first layer of the first map is
// searched, which is where WriteProject puts every object.
json ShapesIn(const std::string& path, const std::string& id) {
  std::ifstream file(path);
  const json project = json::parse(file);
  for (const json& object : project["maps"][0]["layers"][0]["objects"])
    if (object["id"] == id)
      return object.value("shapes", json::array());
  return nullptr;
}

struct TKindCase {
  const char* Kind;
  const char* Text;
  // Given to three objects alike. It has to raise exactly one error, and none of another kind with
  // DifferentSegments off, or the node numbers and the count of 3 no longer hold.
  json Shapes;
};

// Three faulty objects stand around a sound one, and each run selects the error of another of them
// before "fixall". The fix must reach those before and after the selection, leave nothing to
// report and not touch the sound object.
TEST(OrbiskHostFix, FixAllOverThreeObjectsWhereverTheSelectedErrorSits) {
  const std::vector<TKindCase> cases = {
      {"NoShapes", "Объект не содержит ни одной формы", json::array()},
      {"EmptyShapes", "Объект содержит пустые формы",
       json::array({Shape(json::array()), Shape(Square()), Shape(json::array())})},
      {"AllShapesAreEmpty", "Объект содержит только пустые формы",
       json::array({Shape(json::array()), Shape(json::array())})},
      {"SamePoints", "Одинаковые точки",
       json::array(
           {Shape({Move(0, 0), Line(10, 0), Line(10, 0), Line(10, 10), Line(0, 10), Close()})})},
      {"TwoCloseByNeighbours", "Две команды Замкнуть идут подряд",
       json::array({Shape(Square({Close()}))})},
  };
  for (const TKindCase& c : cases)
    for (int selected = 0; selected < 3; ++selected) {
      SCOPED_TRACE(std::string(c.Kind) + ", object " + std::to_string(selected + 1) + " selected");
      // Each kind and selection gets its own files, so a saved project left by an earlier run
      // cannot pass for this one's.
      const std::string name = std::string("fixall-") + c.Kind + std::to_string(selected);
      const std::string project = WriteProject(name, {{"e1", c.Shapes},
                                                      {"ok", json::array({Shape(Square())})},
                                                      {"e2", c.Shapes},
                                                      {"e3", c.Shapes}});
      const std::string saved = testing::TempDir() + "/" + name + "-saved.json";
      const std::string script = testing::TempDir() + "/" + name + ".txt";
      // Object nodes and their single error nodes alternate: 1, 2 for e1, 3, 4 for e2 ...
      // A lone second close is also a part of another type: kept out of the counts.
      std::ofstream(script) << "options DifferentSegments=off\nstart layer\ntree\nselect "
                            << 2 * (selected + 1) << "\nfixall\ntree\nsave " << saved << "\nquit\n";
      const TRunResult shell = RunHost("shell " + project + " < " + script, true);
      EXPECT_EQ(shell.Status, 0);
      EXPECT_NE(shell.Out.find("3 errors and warnings\n"), std::string::npos) << shell.Out;
      EXPECT_NE(shell.Out.find("selected on the map: e" + std::to_string(selected + 1)),
                std::string::npos)
          << shell.Out;
      EXPECT_NE(shell.Out.find("0 errors and warnings left"), std::string::npos) << shell.Out;
      EXPECT_EQ(shell.Out.find("the checker says"), std::string::npos) << shell.Out;
      // This is how the shell answers a command it refuses, such as a node number the tree lacks.
      EXPECT_EQ(shell.Out.find("error:"), std::string::npos) << shell.Out;
      // A fresh process reads the saved file, so the fixes are proved to be in the file and not
      // just in the window's tree.
      const TRunResult again = RunHost("check " + saved + " --off DifferentSegments", true);
      EXPECT_EQ(again.Status, 0) << again.Out;
      EXPECT_EQ(again.Out, "");
      EXPECT_EQ(ShapesIn(saved, "ok"), json::array({Shape(Square())}));
    }
}

struct TCommandCase {
  const char* Name;
  const char* Kind;
  json Commands;
  // After the fix; null where the fix refuses with its message and changes nothing.
  json After;
};

TEST(OrbiskHostFix, EveryRecordedRepeatAndSecondCloseIsFixedOrRefused) {
  // The expected commands also settle which of two goes. In "the last command, a close" the line
  // back to (0, 0) is deleted and the close stays; in "repeat after an arc" the arc stays with its
  // bulge and the line goes.
  const std::vector<TCommandCase> cases = {
      {"repeat after a line",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 0), Line(10, 10), Close()},
       {Move(0, 0), Line(10, 0), Line(10, 10), Close()}},
      {"repeat after an arc",
       "SamePoints",
       {Move(0, 0), Arc(10, 0, 0.5), Line(10, 0), Line(10, 10), Close()},
       {Move(0, 0), Arc(10, 0, 0.5), Line(10, 10), Close()}},
      {"repeat after a move",
       "SamePoints",
       {Move(0, 0), Line(0, 0), Line(10, 0), Line(10, 10), Close()},
       {Move(0, 0), Line(10, 0), Line(10, 10), Close()}},
      {"repeat after a none",
       "SamePoints",
       {Move(0, 0), Line(10, 0), None(), Line(10, 0), Line(10, 10), Close()},
       {Move(0, 0), Line(10, 0), None(), Line(10, 10), Close()}},
      {"repeat after a close", "SamePoints", Square({Line(0, 0), Line(5, 5)}),
       Square({Line(5, 5)})},
      {"repeat after an arc close",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 10), ArcClose(0.5), Line(0, 0), Line(5, 5)},
       {Move(0, 0), Line(10, 0), Line(10, 10), ArcClose(0.5), Line(5, 5)}},
      {"the last command, a close",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 0), Close()},
       {Move(0, 0), Line(10, 0), Line(10, 10), Close()}},
      {"a close after a move",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 10), Move(20, 20), Close()},
       nullptr},
      {"a close after a none",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 0), None(), Close()},
       nullptr},
      {"two in one shape",
       "SamePoints",
       {Move(0, 0), Line(10, 0), Line(10, 0), Line(10, 10), Line(0, 10), Line(0, 0), Close()},
       Square()},
      {"second close after a close", "TwoCloseByNeighbours", Square({Close()}), Square()},
      {"second close after an arc close",
       "TwoCloseByNeighbours",
       {Move(0, 0), Line(10, 0), Line(10, 10), ArcClose(0.5), Close()},
       {Move(0, 0), Line(10, 0), Line(10, 10), ArcClose(0.5)}},
      {"second close after a move", "TwoCloseByNeighbours", Square({Move(20, 20), Close()}),
       Square({Move(20, 20)})},
      {"second close after a none", "TwoCloseByNeighbours", Square({None(), Close()}),
       Square({None()})},
      {"two in one shape", "TwoCloseByNeighbours", Square({Close(), Close()}), Square()},
  };
  int number = 0;
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.Kind) + ": " + c.Name);
    // Files are numbered because the case names hold spaces, which would split the unquoted
    // command line, and one of them occurs twice.
    const std::string name = "commands-" + std::to_string(++number);
    // The same error in three objects, fixed together.
    const json shapes = json::array({Shape(c.Commands)});
    const std::string project = WriteProject(name, {{"a", shapes}, {"b", shapes}, {"c", shapes}});
    const std::string saved = testing::TempDir() + "/" + name + "-saved.json";
    const TRunResult fixed = RunHost("check " + project + " --fix " + c.Kind + " --save " + saved +
                                         " --format json --off DifferentSegments",
                                     true);
    // Both 0 and 1 are accepted, as errors of other kinds may remain; 2 means the run itself
    // failed, and then there is no saved project worth comparing.
    ASSERT_NE(fixed.Status, 2) << fixed.Out;
    if (c.After.is_null()) {
      EXPECT_NE(fixed.Out.find("the checker says: Внутренняя ошибка."), std::string::npos)
          << fixed.Out;
      EXPECT_NE(fixed.Out.find(std::string("3 errors of the kind ") + c.Kind + " left"),
                std::string::npos)
          << fixed.Out;
      // A refused fix still lets the project be saved, with the commands as they were.
      for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(ShapesIn(saved, id), shapes) << id;
      // The error is still there, so the check below that the kind is gone does not apply.
      continue;
    }
    EXPECT_EQ(fixed.Out.find("the checker says"), std::string::npos) << fixed.Out;
    for (const char* id : {"a", "b", "c"})
      EXPECT_EQ(ShapesIn(saved, id), json::array({Shape(c.After)})) << id;
    // Standard error is not asked for here, because the output is parsed as JSON and a message
    // mixed into it would break the parsing.
    const TRunResult again = RunHost("check " + saved + " --format json --off DifferentSegments");
    const json report = json::parse(again.Out);
    for (const json& error : report["errors"])
      EXPECT_NE(error["name"], c.Kind) << again.Out;
  }
}

} // namespace
