// The host program run as a person runs it, on the samples.
#include "host/CheckerKinds.h"
#include "tests/host/HostProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Sample(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path() / "../../samples" / name).string();
}

TEST(OrbiskHost, TheTextTreeOfTheSampleProject) {
  const TRunResult run = RunHost("check " + Sample("all-kinds.json"));
  EXPECT_EQ(run.Status, 1); // errors found
  EXPECT_NE(run.Out.find("[O] Объект 1 (ghost)\n  [E] Объект не содержит ни одной формы\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  [W] Точки расположены слишком близко\n    [W] Точка 1\n"),
            std::string::npos);
  for (const TCheckerKind& kind : CheckerKinds())
    EXPECT_NE(run.Out.find(std::string(kind.Warning ? "[W] " : "[E] ") + kind.Text),
              std::string::npos)
        << kind.Name;
  // The sound objects have no node.
  EXPECT_EQ(run.Out.find("(pond)"), std::string::npos);
}

TEST(OrbiskHost, TheJsonReportCarriesEveryKindWithWhatItShows) {
  const TRunResult run = RunHost("check " + Sample("all-kinds.json") + " --format json");
  ASSERT_EQ(run.Status, 1);
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  std::set<int> kinds;
  for (const nlohmann::json& error : report["errors"]) {
    const int kind = error["kind"];
    kinds.insert(kind);
    SCOPED_TRACE(kind);
    EXPECT_FALSE(error["objectId"].get<std::string>().empty());
    EXPECT_EQ(error["severity"], CheckerKinds()[kind - 1].Warning ? "warning" : "error");
    if (kind == 8 || kind == 10 || kind == 13) {
      EXPECT_EQ(error["point"].size(), 2u);
    }
    if (kind == 11) {
      EXPECT_EQ(error["segments"].size(), 2u);
    }
    if (kind == 14) {
      EXPECT_EQ(error["segments"].size(), 1u);
    }
    if (kind == 12) {
      EXPECT_GE(error["points"].size(), 2u);
    }
    if (kind == 15) {
      EXPECT_EQ(error["parts"].size(), 2u);
    }
  }
  EXPECT_EQ(kinds.size(), 15u);
  // The repeated point of "stutter" is where the sample repeats it.
  for (const nlohmann::json& error : report["errors"])
    if (error["objectId"] == "stutter") {
      EXPECT_EQ(error["point"], nlohmann::json::parse("[30.0, 40.0]"));
    }
}

TEST(OrbiskHost, TheGeoJsonSampleAndItsSwitches) {
  const TRunResult run = RunHost("check " + Sample("parcels.geojson"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("(p3)\n  [E] Самопересечение"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("(x1)\n  [E] Объект не содержит ни одной формы"), std::string::npos);
  const TRunResult without =
      RunHost("check " + Sample("parcels.geojson") +
              " --off SelfIntersect,samepoints,EdgeIsUsedTwice,VertexMinExceed,"
              "NearPoints,NoShapes");
  EXPECT_EQ(without.Status, 0) << without.Out;
  EXPECT_EQ(without.Out, "");
}

TEST(OrbiskHost, BadInputEndsWithStatusTwoAndSaysWhy) {
  const struct {
    std::string Arguments;
    std::string Message;
  } cases[] = {
      {"check no-such-file.json", "no-such-file.json: cannot be opened"},
      {"check " + Sample("parcels.geojson") + " --off Curves", "unknown kind \"Curves\""},
      {"check " + Sample("parcels.geojson") + " --distance abc",
       "'abc' is not a valid floating point value"},
      {"check " + Sample("parcels.geojson") + " --scope everywhere", "--scope"},
      {"check", "project"},
      {"check " + Sample("parcels.geojson") + " --module /no/such/module.so", "module.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const TRunResult run = RunHost(c.Arguments, true);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
  }
  // A GeoJSON layer that cannot be loaded names the feature.
  const std::string curve = testing::TempDir() + "/curve.geojson";
  std::ofstream(curve) << R"({"type": "FeatureCollection", "features": [)"
                       << R"({"type": "Feature", "id": "c9", "properties": {},)"
                       << R"( "geometry": {"type": "Curve", "coordinates": []}}]})";
  const TRunResult refused = RunHost("check " + curve, true);
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Out.find("/features/0/geometry/type: unknown geometry type \"Curve\" "
                             "(feature 0, id \"c9\")"),
            std::string::npos)
      << refused.Out;
  // A file that is no project names the place.
  const std::string bad = testing::TempDir() + "/bad-project.json";
  std::ofstream(bad) << "{\"maps\": [}";
  const TRunResult run = RunHost("check " + bad, true);
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Out.find("at line 1, column 11"), std::string::npos) << run.Out;
}

TEST(OrbiskHost, RegistersIntoTheRegistryFile) {
  const std::string registry = testing::TempDir() + "/orbisk-host-registry.txt";
  std::filesystem::remove(registry);
  const TRunResult run = RunHost("register --registry " + registry + " --app-id Demo");
  EXPECT_EQ(run.Status, 0) << run.Out;
  std::ifstream file(registry);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("AppliedAddOns\\Demo"), std::string::npos) << text;
  EXPECT_NE(text.find("InprocServer32"), std::string::npos) << text;
  EXPECT_EQ(RunHost("register --unregister --registry " + registry).Status, 0);
}

TEST(OrbiskHost, FixAllOfEachFixableKindLeavesNoneOfIt) {
  for (const char* kind :
       {"NoShapes", "EmptyShapes", "AllShapesAreEmpty", "SamePoints", "TwoCloseByNeighbours"}) {
    SCOPED_TRACE(kind);
    const std::string saved = testing::TempDir() + "/fixed-" + kind + ".json";
    const TRunResult fixed =
        RunHost("check " + Sample("all-kinds.json") + " --fix " + kind + " --save " + saved);
    EXPECT_EQ(fixed.Status, 1);
    const std::string text = KindOfName(kind)->Text;
    // The window checked the fixed objects again: the kind is gone from its tree and from the
    // project the fixes were saved in.
    EXPECT_EQ(fixed.Out.find(text), std::string::npos) << fixed.Out;
    // Reading the report selected objects on the map; the saved project keeps its selection.
    std::ifstream savedFile(saved);
    EXPECT_EQ(nlohmann::json::parse(savedFile)["selection"], nlohmann::json::array());
    const TRunResult again = RunHost("check " + saved);
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(again.Out.find(text), std::string::npos) << again.Out;
    EXPECT_NE(again.Out.find("Самопересечение"), std::string::npos);
  }
}

TEST(OrbiskHost, AGeoJsonLayerIsSavedAsItCameUnlessFixed) {
  const std::string saved = testing::TempDir() + "/parcels-saved.geojson";
  EXPECT_EQ(RunHost("check " + Sample("parcels.geojson") + " --save " + saved).Status, 1);
  std::ifstream original(Sample("parcels.geojson")), copy(saved);
  const std::string a((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  const std::string b((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(a, b);
  // Fixed: the repeated corner of p4 is gone, every other feature as it was.
  EXPECT_EQ(
      RunHost("check " + Sample("parcels.geojson") + " --fix SamePoints --save " + saved).Status,
      1);
  std::ifstream fixedFile(saved);
  const nlohmann::json fixed = nlohmann::json::parse(fixedFile);
  const nlohmann::json before = nlohmann::json::parse(a);
  ASSERT_EQ(fixed["features"].size(), before["features"].size());
  for (size_t i = 0; i < before["features"].size(); ++i) {
    if (before["features"][i]["id"] == "p4")
      EXPECT_EQ(fixed["features"][i]["geometry"]["coordinates"],
                nlohmann::json::parse("[[[60, 0], [70, 0], [70, 10], [60, 10], [60, 0]]]"));
    else
      EXPECT_EQ(fixed["features"][i], before["features"][i]) << i;
  }
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A fixed feature is written as it was read less what the fix deleted: each row's feature is
// saved after the fix beside a feature that the fix leaves alone, and both are compared byte for
// byte.
TEST(OrbiskHostGeoJsonRoundTrip, AFixedFeatureLosesOnlyWhatTheFixDeleted) {
  const struct {
    const char* Name;
    const char* Fix;
    std::string Before;
    std::string After;
  } rows[] = {
      {"heights: of two corners at one point the later goes", "SamePoints",
       R"({"type": "Feature", "id": "z", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 0, 9], [4, 4, 3], [0, 0, 1]]]}})",
       R"({"type": "Feature", "id": "z", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 1]]]}})"},
      {"a ring closed twice keeps the first of its two closing positions", "SamePoints",
       R"({"type": "Feature", "id": "c", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 5], [0, 0, 7]]]}})",
       R"({"type": "Feature", "id": "c", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 5]]]}})"},
      {"a ring closed twice keeps the closing position identical to its first", "SamePoints",
       R"({"type": "Feature", "id": "i", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 5], [0, 0, 1]]]}})",
       R"({"type": "Feature", "id": "i", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 1]]]}})"},
      {"nested collections, foreign members and boxes of geometries", "SamePoints",
       R"({"type": "Feature", "id": "n", "bbox": [0, 0, 9, 9], "properties": {},)"
       R"( "geometry": {"type": "GeometryCollection", "style": {"width": 2}, "geometries": [)"
       R"({"type": "Point", "bbox": [9, 9, 9, 9], "coordinates": [9, 9, 0.5]},)"
       R"( {"type": "GeometryCollection", "bbox": [0, 0, 5, 5], "geometries": [)"
       R"({"type": "LineString", "coordinates": [[0, 0, 1], [5, 5, 2],  [5, 5, 3]], "note": 1},)"
       R"( {"type": "MultiLineString", "bbox": [0, 0, 1, 1], "coordinates": [[[0, 0], [1, 1]]]})"
       R"(]}]}})",
       R"({"type": "Feature", "id": "n", "properties": {},)"
       R"( "geometry": {"type": "GeometryCollection", "style": {"width": 2}, "geometries": [)"
       R"({"type": "Point", "bbox": [9, 9, 9, 9], "coordinates": [9, 9, 0.5]},)"
       R"( {"type": "GeometryCollection", "geometries": [)"
       R"({"type": "LineString", "coordinates": [[0, 0, 1], [5, 5, 2]], "note": 1},)"
       R"( {"type": "MultiLineString", "bbox": [0, 0, 1, 1], "coordinates": [[[0, 0], [1, 1]]]})"
       R"(]}]}})"},
      {"properties and foreign members as written", "SamePoints",
       R"({"type": "Feature", "id": "p", "properties": {"a": -0, "b": 1E+2,)"
       R"( "c": 123456789012345678901234567890, "d": 1.50, "e": "\u00e9"}, "x": [-0.0],)"
       "\n  \"geometry\": {\"coordinates\": [[1, 2], [1, 2], [3.0e0, 4]], \"type\": "
       "\"LineString\"}}",
       R"({"type": "Feature", "id": "p", "properties": {"a": -0, "b": 1E+2,)"
       R"( "c": 123456789012345678901234567890, "d": 1.50, "e": "\u00e9"}, "x": [-0.0],)"
       "\n  \"geometry\": {\"coordinates\": [[1, 2], [3.0e0, 4]], \"type\": \"LineString\"}}"},
      {"the first positions of a line repeated", "SamePoints",
       R"({"type": "Feature", "properties": null, "geometry": {"type": "MultiLineString",)"
       R"( "coordinates": [[[7, 7, 1], [7, 7, 2], [7, 7, 3], [8, 8]], [[0, 0], [1, 0]]]}})",
       R"({"type": "Feature", "properties": null, "geometry": {"type": "MultiLineString",)"
       R"( "coordinates": [[[7, 7, 1], [8, 8]], [[0, 0], [1, 0]]]}})"},
      {"a hole of two equal positions after the outer ring goes whole", "TwoCloseByNeighbours",
       R"({"type": "Feature", "id": "h", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 1]], [[2, 2, 7], [2, 2, 8]],)"
       R"( [[1, 1], [2, 1], [1, 2], [1, 1]]]}})",
       R"({"type": "Feature", "id": "h", "properties": {}, "geometry": {"type": "Polygon",)"
       R"( "coordinates": [[[0, 0, 1], [4, 0, 2], [4, 4, 3], [0, 0, 1]],)"
       R"( [[1, 1], [2, 1], [1, 2], [1, 1]]]}})"},
      {"empty members of a Multi* go", "EmptyShapes",
       R"({"type": "Feature", "id": "m", "properties": {}, "geometry": {"type": "MultiPolygon",)"
       R"( "coordinates": [[], [[[0, 0, 3], [1, 0, 3], [1, 1, 3], [0, 0, 3]]], [[]]]}})",
       R"({"type": "Feature", "id": "m", "properties": {}, "geometry": {"type": "MultiPolygon",)"
       R"( "coordinates": [[[[0, 0, 3], [1, 0, 3], [1, 1, 3], [0, 0, 3]]]]}})"},
      {"an empty geometry goes from its collection", "EmptyShapes",
       R"({"type": "Feature", "id": "g", "properties": {}, "geometry": {"type": )"
       R"("GeometryCollection", "geometries": [{"type": "Point", "coordinates": []},)"
       R"( {"type": "LineString", "coordinates": [[0, 0, 1], [1, 1, 1]]},)"
       R"( {"type": "Polygon", "coordinates": [[]]}]}})",
       R"({"type": "Feature", "id": "g", "properties": {}, "geometry": {"type": )"
       R"("GeometryCollection", "geometries": [)"
       R"({"type": "LineString", "coordinates": [[0, 0, 1], [1, 1, 1]]}]}})"},
      // A deleted object is a feature left out, with the comma after it.
      {"no shapes", "NoShapes",
       R"({"type": "Feature", "id": "x", "properties": {"a": 1}, "geometry": null})", ""},
      {"only empty shapes", "AllShapesAreEmpty",
       R"({"type": "Feature", "id": "e", "properties": {}, "geometry": {"type": )"
       R"("MultiLineString", "coordinates": [[], []]}})",
       ""},
  };
  const std::string alone = "{ \"type\" : \"Feature\", \"id\": \"u\", \"properties\": {\"v\": "
                            "1.0E-3}, \"geometry\": {\"type\": \"Point\", \"coordinates\": "
                            "[1.50, 2, -0.0]} }";
  const std::string in = testing::TempDir() + "/round-trip.geojson";
  const std::string out = testing::TempDir() + "/round-trip-saved.geojson";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    auto collection = [&](const std::string& feature) {
      return "{\"type\": \"FeatureCollection\", \"features\": [\n  " +
             (feature.empty() ? "" : feature + " ,\n  ") + alone + "\n]}\n";
    };
    std::ofstream(in, std::ios::binary) << collection(row.Before);
    const TRunResult run = RunHost("check " + in + " --fix " + row.Fix + " --save " + out);
    EXPECT_NE(run.Status, 2) << run.Out;
    EXPECT_EQ(FileText(out), collection(row.After));
  }
}

// The file read may be the file saved: it is read whole before anything is written.
TEST(OrbiskHost, AFileIsFixedInPlace) {
  for (const char* name : {"all-kinds.json", "parcels.geojson"}) {
    SCOPED_TRACE(name);
    const std::string copy = testing::TempDir() + "/in-place-" + name;
    std::filesystem::copy_file(Sample(name), copy,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(RunHost("check " + copy + " --fix SamePoints --save " + copy).Status, 1);
    const TRunResult again = RunHost("check " + copy);
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(again.Out.find(KindOfName("SamePoints")->Text), std::string::npos) << again.Out;
  }
}

TEST(OrbiskHost, TheErrorsAsALayerAndTheViewAsAPicture) {
  const std::string svg = testing::TempDir() + "/all-kinds.svg";
  const TRunResult run =
      RunHost("check " + Sample("all-kinds.json") + " --format geojson --all-markers --svg " + svg);
  ASSERT_EQ(run.Status, 1);
  const nlohmann::json layer = nlohmann::json::parse(run.Out);
  EXPECT_EQ(layer["type"], "FeatureCollection");
  std::set<int> kinds;
  for (const nlohmann::json& feature : layer["features"]) {
    EXPECT_EQ(feature["type"], "Feature");
    const int kind = feature["properties"]["kind"];
    kinds.insert(kind);
    const bool drawn = kind == 8 || kind >= 10;
    EXPECT_EQ(feature["geometry"].is_null(), !drawn) << kind;
  }
  EXPECT_EQ(kinds.size(), 15u);
  std::ifstream file(svg);
  const std::string picture((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  size_t groups = 0;
  for (size_t at = picture.find("<g class=\"marker\""); at != std::string::npos;
       at = picture.find("<g class=\"marker\"", at + 1))
    ++groups;
  // One per marker: kinds 8, 10 and 13 one point each, 11 two segments twice, 12 three points,
  // 14 one segment, 15 two parts three times.
  EXPECT_EQ(groups, 15u);
}

// A host may end its process with the window open and the module loaded: the module's shut-down
// then runs last and must find the system's windows still there (the sanitizer build would
// report a use after free, and the status would not be 0).
TEST(OrbiskHost, AProcessMayEndWithTheWindowOpen) {
  FILE* pipe =
      popen((std::string(LEAVE_WINDOW_OPEN_PROGRAM) + " " + ORBISK_MODULE + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
}

// The window worked by typed commands: a run, the tree, a selection with its markers, a fix
// and a run with a switch off.
TEST(OrbiskHost, TheShellWorksTheWindowByTypedCommands) {
  const std::string script = testing::TempDir() + "/shell-commands.txt";
  std::ofstream(script) << "start\ntree\nselect 24\nselect 2\nfix\noptions SelfIntersect=off\n"
                           "start all\nselect 999\nbogus\nquit\n";
  const TRunResult run = RunHost("shell " + Sample("all-kinds.json") + " < " + script);
  EXPECT_EQ(run.Status, 0);
  const char* const expected[] = {
      "19 errors and warnings",
      "   24   [E] Одинаковые точки",
      // The repeated point of "stutter", drawn as a circle around (30, 40).
      "selected on the map: stutter",
      "markers: 1",
      "18 errors and warnings left",
      "16 errors and warnings",
      "error: no node 999",
      "unknown command bogus",
  };
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = run.Out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << run.Out;
    at = found == std::string::npos ? at : found;
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers of the groups below: files, programs run in the background, the whole of a command.

void PutFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for a test, empty.
std::string TestFolder() {
  const std::string folder = testing::TempDir() + "/orbisk-host-" + std::to_string(getpid()) + "-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A shell command as a whole, standard error with standard output.
TRunResult RunCommand(const std::string& command) {
  return RunPipe(command + " 2>&1");
}

// A GeoJSON layer of Count squares, one of them with a repeated corner, for runs long enough
// to be stopped and saves long enough to be cut.
std::string GeneratedLayer(int count) {
  std::ostringstream out;
  out << "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (int i = 0; i < count; ++i) {
    const int x = (i % 1000) * 20, y = (i / 1000) * 20;
    out << (i == 0 ? "" : ",\n") << "{\"type\": \"Feature\", \"id\": \"g" << i
        << "\", \"properties\": {\"n\": " << i << "}, \"geometry\": {\"type\": \"Polygon\", "
        << "\"coordinates\": [[[" << x << ", " << y << "], [" << x + 10 << ", " << y << "], ["
        << x + 10 << ", " << y + 10 << "], ";
    if (i == 0)
      out << "[" << x + 10 << ", " << y + 10 << "], ";
    out << "[" << x << ", " << y + 10 << "], [" << x << ", " << y << "]]]}}";
  }
  out << "\n]}\n";
  return out.str();
}

// orbisk-host run in the background: standard input from a pipe the test writes, standard output
// and error into files.
class TBackgroundHost {
public:
  TBackgroundHost(const std::vector<std::string>& arguments, const std::string& outputs) {
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    if (pipe(input) != 0)
      return;
    FPid = fork();
    if (FPid == 0) {
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
      const int out = open((outputs + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((outputs + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      std::vector<std::string> all = {ORBISK_HOST_PROGRAM};
      all.insert(all.end(), arguments.begin(), arguments.end());
      for (std::string& argument : all)
        argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(input[0]);
    FInput = input[1];
  }
  ~TBackgroundHost() {
    CloseInput();
    if (FPid > 0 && !FWaited) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }

  pid_t Pid() const { return FPid; }
  void Write(const std::string& text) {
    for (size_t done = 0; done < text.size() && FInput >= 0;) {
      const ssize_t n = write(FInput, text.data() + done, text.size() - done);
      if (n <= 0)
        return;
      done += static_cast<size_t>(n);
    }
  }
  void CloseInput() {
    if (FInput >= 0)
      close(FInput);
    FInput = -1;
  }
  // The exit status, or minus the signal that ended the process.
  int Wait() {
    int status = 0;
    waitpid(FPid, &status, 0);
    FWaited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // Waits (at most a minute) until the process's file under /proc holds the text.
  bool WaitFor(const char* procFile, const std::string& text) const {
    for (int i = 0; i < 60000; ++i) {
      if (FileText("/proc/" + std::to_string(FPid) + "/" + procFile).find(text) !=
          std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits until the process catches SIGINT: its handler is in place.
  bool WaitCatchingInterrupt() const {
    for (int i = 0; i < 60000; ++i) {
      const std::string status = FileText("/proc/" + std::to_string(FPid) + "/status");
      const size_t at = status.find("SigCgt:");
      if (at != std::string::npos &&
          (std::stoull(status.substr(at + 7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

private:
  pid_t FPid = -1;
  int FInput = -1;
  bool FWaited = false;
};

// ---------------------------------------------------------------------------------------------
// A save never destroys the file it replaces.

// Killed at the moment the save begins to change the folder (the target changes, or a new name
// appears beside it), and at moments spread over the run, the input saved onto is afterwards the
// file it was or the whole new one.
TEST(OrbiskHostSaving, AKilledSaveLeavesTheOriginalOrTheWholeNewFile) {
  const std::string folder = TestFolder();
  const std::string original = GeneratedLayer(20000);
  const std::string expectedPath = folder + "/expected.geojson";
  PutFile(folder + "/source.geojson", original);
  // Nothing is left to report once the one error is fixed.
  ASSERT_EQ(
      RunHost("check " + folder + "/source.geojson --fix SamePoints --save " + expectedPath).Status,
      0);
  const std::string expected = FileText(expectedPath);
  ASSERT_NE(expected, original);
  std::filesystem::remove(expectedPath);
  std::filesystem::remove(folder + "/source.geojson");

  const std::string target = folder + "/layer.geojson";
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE(attempt);
    PutFile(target, original);
    struct stat before {};
    stat(target.c_str(), &before);
    TBackgroundHost host({"check", target, "--fix", "SamePoints", "--save", target},
                         testing::TempDir() + "/killed-save");
    host.CloseInput();
    const auto started = std::chrono::steady_clock::now();
    // The first attempt waits for the save; the others kill at 20 ms steps into the run.
    const auto deadline = started + std::chrono::milliseconds(attempt == 0 ? 60000 : 20 * attempt);
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat now {};
      const bool changed = stat(target.c_str(), &now) != 0 || now.st_size != before.st_size ||
                           now.st_ino != before.st_ino ||
                           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
      const auto entries = std::distance(std::filesystem::directory_iterator(folder),
                                         std::filesystem::directory_iterator());
      if (changed || entries != 1)
        break;
    }
    kill(host.Pid(), SIGKILL);
    host.Wait();
    const std::string after = FileText(target);
    EXPECT_TRUE(after == original || after == expected) << after.size() << " bytes";
    // What a killed save leaves beside the target is only its temporary.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path() != target)
        std::filesystem::remove(entry.path());
  }
}

// The save onto the input and the save into a new file, each through a write that fails midway:
// the target is as it was, the new file is not there, and the message names the system's
// reason.
void ExpectFailedSavesLeaveTheTargets(const std::string& folder, const std::string& prefix,
                                      const std::string& reason) {
  const std::string input = folder + "/layer.geojson";
  const std::string original = FileText(input);
  const struct {
    const char* Option;
    std::string Target;
  } saves[] = {
      {"--save", input}, {"--save", folder + "/new.geojson"}, {"--svg", folder + "/view.svg"}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.Target);
    const TRunResult run = RunCommand(prefix + ORBISK_HOST_PROGRAM + " check " + input +
                                      " --fix SamePoints " + save.Option + " " + save.Target);
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_NE(run.Out.find(save.Target + ": cannot be written: " + reason), std::string::npos)
        << run.Out;
    EXPECT_EQ(FileText(input), original);
    if (save.Target != input) {
      EXPECT_FALSE(std::filesystem::exists(save.Target));
    }
  }
}

// A full file system, where the test may mount one: a tmpfs of 256 KiB in a mount namespace of
// its own, so nothing outside the test sees it.
TEST(OrbiskHostSaving, AFullFileSystemLeavesTheTargetAsItWas) {
  const std::string folder = TestFolder();
  if (RunCommand("unshare --mount --propagation private mount -t tmpfs -o size=256k tmpfs " +
                 folder)
          .Status != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here; the file size limit below stands in";
  // Layer and saves run inside one namespace; the test body reads the outcome from the script's
  // output.
  const std::string layer = GeneratedLayer(1200);
  ASSERT_GT(layer.size(), 128u * 1024);
  PutFile(testing::TempDir() + "/full-layer.geojson", layer);
  const std::string script = testing::TempDir() + "/full-disk.sh";
  PutFile(script, "set -e\nmount -t tmpfs -o size=256k tmpfs '" + folder + "'\ncp '" +
                      testing::TempDir() + "/full-layer.geojson' '" + folder +
                      "/layer.geojson'\nfor target in '" + folder + "/layer.geojson' '" + folder +
                      "/new.geojson'; do\n  status=0\n  " + ORBISK_HOST_PROGRAM + " check '" +
                      folder +
                      "/layer.geojson' --fix SamePoints --save \"$target\" >/dev/null || "
                      "status=$?\n  echo \"status $status\"\ndone\ncmp '" +
                      folder + "/layer.geojson' '" + testing::TempDir() +
                      "/full-layer.geojson' && echo same\ntest -e '" + folder +
                      "/new.geojson' || echo 'no new file'\nls -a '" + folder + "' | wc -l\n");
  const TRunResult run = RunCommand("unshare --mount --propagation private sh " + script);
  EXPECT_NE(run.Out.find("layer.geojson: cannot be written: No space left on device"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("new.geojson: cannot be written: No space left on device"),
            std::string::npos)
      << run.Out;
  // Both saves failed, the input is as it was, the new file is not there and no temporary is
  // left ("." and ".." and the input).
  EXPECT_NE(run.Out.find("status 2\norbisk-host"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("status 2\nsame\nno new file\n3\n"), std::string::npos) << run.Out;
}

// Where no file system can be filled, a limit on the size of the process's files fails the
// write midway the same way (EFBIG for ENOSPC).
TEST(OrbiskHostSaving, AWriteThatFailsMidwayLeavesTheTargetAsItWas) {
  const std::string folder = TestFolder();
  PutFile(folder + "/layer.geojson", GeneratedLayer(1200));
  ExpectFailedSavesLeaveTheTargets(folder, "trap '' XFSZ; ulimit -f 64; ", "File too large");
}

TEST(OrbiskHostSaving, SaveToStandardOutput) {
  // Standard output holds the layer alone, so that it can be redirected into a file; the report
  // goes to standard error.
  const TRunResult run = RunHost("check " + Sample("parcels.geojson") + " --save -");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, FileText(Sample("parcels.geojson")));
  // Read from standard input, which cannot be read again, and written back the same.
  EXPECT_EQ(RunHost("check - --save - < " + Sample("parcels.geojson")).Out,
            FileText(Sample("parcels.geojson")));
  const TRunResult both = RunHost("check " + Sample("parcels.geojson") + " --save -", true);
  EXPECT_NE(both.Out.find("[E] Самопересечение"), std::string::npos) << both.Out;
  const TRunResult svg = RunHost("check " + Sample("parcels.geojson") + " --svg -");
  EXPECT_EQ(svg.Out.rfind("<?xml", 0), 0u) << svg.Out;
  EXPECT_EQ(svg.Out.find("[E]"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// What is read: pipes and standard input, and what cannot be read, with the system's reason.

TEST(OrbiskHostInput, PipesAndStandardInputAreRead) {
  const std::string sample = Sample("parcels.geojson");
  const TRunResult direct = RunHost("check " + sample);
  ASSERT_EQ(direct.Status, 1);
  for (const std::string& command : {"check - < " + sample, "check /dev/stdin < " + sample,
                                     "check - --save /dev/null < " + sample}) {
    SCOPED_TRACE(command);
    const TRunResult run = RunHost(command);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find(direct.Out), std::string::npos) << run.Out;
  }
  const TRunResult substituted =
      RunCommand("bash -c '" + std::string(ORBISK_HOST_PROGRAM) + " check <(cat " + sample + ")'");
  EXPECT_EQ(substituted.Status, 1) << substituted.Out;
  EXPECT_EQ(substituted.Out, direct.Out);
}

// A project file of many megabytes, read from disk while its text is given back: the same
// report as from a pipe, which is held whole; a refusal names a place given back as exactly; a
// fix saved onto the file itself reads back clean.
TEST(OrbiskHostInput, ALargeProjectFileIsReadAsAPipeIsRead) {
  auto project = [](const std::string& earlyStyle) {
    std::string text = R"({"styles": [{"id": "s", "flags": 1, "minVertices": 2, "maxVertices": 0,
 "elements": []}], "maps": [{"id": "M", "name": "", "layers": [{"id": "L", "name": "",
 "objects": [)";
    for (int k = 0; k < 70000; ++k) {
      const std::string x = std::to_string(k);
      // Every thousandth object repeats its first point.
      const std::string twice = k % 1000 == 7 ? R"({"kind": "line", "at": [)" + x + ", 1]}, " : "";
      text += (k == 0 ? "" : ",\n") + std::string(R"({"id": "o)") + x +
              R"(", "shapes": [{"style": ")" + (k == 5 ? earlyStyle : "s") +
              R"(", "commands": [{"kind": "move", "at": [)" + x + ", 1]}, " + twice +
              R"({"kind": "line", "at": [2.5, )" + x + "]}]}]}";
    }
    return text + R"(]}]}], "currentMap": "M", "currentLayer": "L"})";
  };
  const std::string path = testing::TempDir() + "/large-project-checked.json";
  std::ofstream(path, std::ios::binary) << project("s");
  ASSERT_GT(std::filesystem::file_size(path), uintmax_t{8} << 20);
  const TRunResult fromFile = RunHost("check " + path + " --format json");
  const TRunResult fromPipe = RunHost("check - --format json < " + path);
  EXPECT_EQ(fromFile.Status, 1);
  EXPECT_EQ(fromPipe.Status, 1);
  const nlohmann::json fileReport = nlohmann::json::parse(fromFile.Out);
  const nlohmann::json pipeReport = nlohmann::json::parse(fromPipe.Out);
  EXPECT_EQ(fileReport["errors"], pipeReport["errors"]);
  EXPECT_EQ(fileReport["errors"].size(), 70u);

  const TRunResult fixed = RunHost("check " + path + " --fix SamePoints --save " + path);
  EXPECT_EQ(fixed.Status, 0) << fixed.Out;
  EXPECT_EQ(RunHost("check " + path).Status, 0);

  std::ofstream(path, std::ios::binary) << project("none");
  const TRunResult refused = RunHost("check " + path, true);
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Out.find(path + ": /maps/0/layers/0/objects/5/shapes/0/style: no style "
                                    "\"none\" in the project"),
            std::string::npos)
      << refused.Out;
  std::remove(path.c_str());
}

TEST(OrbiskHostInput, WhatCannotBeReadOrWrittenSaysWhy) {
  const std::string folder = TestFolder();
  const struct {
    std::string Arguments;
    std::string Message;
  } cases[] = {
      {"check " + folder, folder + ": cannot be read: Is a directory"},
      {"check " + folder + "/none.json",
       folder + "/none.json: cannot be opened: No such file or directory"},
      {"check " + Sample("parcels.geojson") + " --save " + folder,
       folder + ": cannot be created: Is a directory"},
      {"check " + Sample("parcels.geojson") + " --svg " + folder + "/no/view.svg",
       folder + "/no/view.svg: cannot be created: No such file or directory"},
      {"register --registry " + folder + "/no/registry.reg",
       folder + "/no/registry.reg: cannot be created: No such file or directory"},
      {"register --registry " + folder, folder + ": cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const TRunResult run = RunHost(c.Arguments, true);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
  }
}

// A file cut short while it is read gives a shorter text, which is refused, or the whole one;
// never a fault.
TEST(OrbiskHostInput, AFileTruncatedWhileReadIsNoFault) {
  const std::string folder = TestFolder();
  const std::string layer = GeneratedLayer(100000);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string path = folder + "/layer.geojson";
    PutFile(path, layer);
    TBackgroundHost host({"check", path}, folder + "/run");
    host.CloseInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    ASSERT_EQ(truncate(path.c_str(), 1000), 0);
    const int status = host.Wait();
    EXPECT_TRUE(status >= 0 && status <= 2) << status;
  }
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C in every phase.

// While the input is read, Ctrl-C ends the program at once: nothing is written.
TEST(OrbiskHostInterrupt, WhileReadingNothingIsWritten) {
  const std::string folder = TestFolder();
  TBackgroundHost host({"check", "-", "--save", folder + "/out.geojson"}, folder + "/run");
  ASSERT_TRUE(host.WaitCatchingInterrupt());
  const std::string layer = GeneratedLayer(10);
  host.Write(layer.substr(0, layer.size() / 2));
  kill(host.Pid(), SIGINT);
  // A program that went on reading would now get the rest and save it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  host.Write(layer.substr(layer.size() / 2));
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 130);
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.geojson"));
  EXPECT_EQ(FileText(folder + "/run.out"), "");
}

// Once the module is loaded, Ctrl-C stops the run: the tree found so far is reported, marked as
// stopped, nothing is saved, and the status is 130.
TEST(OrbiskHostInterrupt, DuringTheRunTheReportSaysItStopped) {
  const std::string folder = TestFolder();
  PutFile(folder + "/layer.geojson", GeneratedLayer(20000));
  for (const char* format : {"json", "geojson", "text"}) {
    SCOPED_TRACE(format);
    TBackgroundHost host({"check", folder + "/layer.geojson", "--fix", "SamePoints", "--format",
                          format, "--save", folder + "/out.geojson"},
                         folder + "/run");
    host.CloseInput();
    ASSERT_TRUE(host.WaitFor("maps", "orbisk.so"));
    kill(host.Pid(), SIGINT);
    EXPECT_EQ(host.Wait(), 130);
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.geojson"));
    const std::string out = FileText(folder + "/run.out");
    if (std::string(format) == "text") {
      EXPECT_TRUE(out.ends_with("stopped by Ctrl-C: the tree holds what was found until then\n"))
          << out;
    } else {
      const nlohmann::json report = nlohmann::json::parse(out);
      EXPECT_EQ(report["stopped"], true);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Clear refusals.

TEST(OrbiskHostRefusals, BadOptionsSayWhatIsWrong) {
  const std::string sample = Sample("parcels.geojson");
  const struct {
    std::string Arguments;
    std::string Message;
  } cases[] = {
      {"--fix SelfIntersect", "the window has no fix for SelfIntersect (the kinds it fixes are "
                              "NoShapes, EmptyShapes, AllShapesAreEmpty, SamePoints, "
                              "TwoCloseByNeighbours)"},
      {"--off Curves", "unknown kind \"Curves\" (the kinds are " + KindNames() + ")"},
      {"--fix Curves", "unknown kind \"Curves\" (the kinds are " + KindNames() + ") for --fix"},
      {"--distance -1", "the near-points distance is a finite number of at least 0, not -1"},
      {"--distance inf", "the near-points distance is a finite number of at least 0, not inf"},
      {"--distance nan", "the near-points distance is a finite number of at least 0, not nan"},
      {"--distance 0x10", "'0x10' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const TRunResult run = RunHost("check " + sample + " " + c.Arguments, true);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
  }
  for (const TCheckerKind& kind : CheckerKinds())
    EXPECT_NE(KindNames().find(kind.Name), std::string::npos);
  EXPECT_EQ(RunHost("check " + sample + " --distance 0").Status, 1);
}

// Texts the host would hand out cut short at a NUL, and nesting past the limit on the short
// path of a position, are refused with their place.
TEST(OrbiskHostRefusals, ANulInATextAndNestingTooDeepAreRefused) {
  const std::string folder = TestFolder();
  PutFile(folder + "/nul.json",
          R"({"styles": [], "maps": [{"id": "a\u0000b", "name": "m", "layers": []}]})");
  const TRunResult nul = RunHost("check " + folder + "/nul.json", true);
  EXPECT_EQ(nul.Status, 2);
  EXPECT_NE(nul.Out.find("/maps/0/id: holds a NUL character (\\u0000)"), std::string::npos)
      << nul.Out;

  // 254 collections and a point: the position is level 513.
  std::string geometry = R"({"type": "Point", "coordinates": [1, 2]})";
  for (int i = 0; i < 254; ++i)
    geometry = R"({"type": "GeometryCollection", "geometries": [)" + geometry + "]}";
  PutFile(folder + "/deep.geojson",
          R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": )" +
              geometry + "}]}");
  const TRunResult deep = RunHost("check " + folder + "/deep.geojson", true);
  EXPECT_EQ(deep.Status, 2);
  EXPECT_NE(deep.Out.find("nesting deeper than 512 levels"), std::string::npos) << deep.Out;
}

// Every malformed command of the shell is refused with one line that says what is wrong, and
// changes nothing: the counts of the runs around them agree.
TEST(OrbiskHostRefusals, TheShellRefusesMalformedCommands) {
  const struct {
    const char* Command;
    const char* Answer;
  } cases[] = {
      {"select -1", "error: select takes one node number, from 0 (none) to 44"},
      {"select abc", "error: select takes one node number, from 0 (none) to 44"},
      {"select 1 2", "error: select takes one node number, from 0 (none) to 44"},
      {"select 45", "error: no node 45 (the tree has 44)"},
      {"options SamePoints=maybe", "error: not a switch: SamePoints=maybe (KIND=on or KIND=off)"},
      {"options SamePoints", "error: not a switch: SamePoints (KIND=on or KIND=off)"},
      {"options Bogus=on", "error: unknown kind \"Bogus\" (the kinds are NoShapes, "},
      {"start layer all -5",
       "error: the near-points distance is a finite number of at least 0, not -5"},
      {"start bogus", "error: 'bogus' is not a valid floating point value"},
      {"start layer all 0.1 more",
       "error: unexpected \"more\" (start [selected|layer|map|all] [visible|all] [DISTANCE])"},
  };
  std::string script = "start\n";
  for (const auto& c : cases)
    script += std::string(c.Command) + "\nstart\n";
  const std::string path = testing::TempDir() + "/shell-refusals.txt";
  PutFile(path, script + "quit\n");
  const TRunResult run = RunHost("shell " + Sample("all-kinds.json") + " < " + path);
  EXPECT_EQ(run.Status, 0);
  size_t at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string block = std::string("> ") + c.Answer;
    const size_t found = run.Out.find(block, at);
    ASSERT_NE(found, std::string::npos) << run.Out;
    const size_t end = run.Out.find('\n', found);
    // One line, then the next run finds what the first found.
    EXPECT_EQ(run.Out.substr(end + 1, 27), "> 19 errors and warnings\n> ") << run.Out.substr(found);
    at = end;
  }
  // "start layer all" takes "all" as the bounds, not the scope: the layer alone is checked.
  PutFile(path, "start all\nstart layer all\nquit\n");
  const TRunResult bounds = RunHost("shell " + Sample("all-kinds.json") + " < " + path);
  EXPECT_NE(bounds.Out.find("> 19 errors and warnings\n> 19 errors and warnings"),
            std::string::npos)
      << bounds.Out;
}

// ---------------------------------------------------------------------------------------------
// What the report tells.

// Each kind by its name and meaning in --help and in the README's table.
TEST(OrbiskHostReport, TheKindsAreExplainedInTheHelpAndTheReadme) {
  const TRunResult help = RunHost("check --help");
  EXPECT_EQ(help.Status, 0);
  const std::string readme =
      FileText((std::filesystem::path(__FILE__).parent_path() / "../../README.md").string());
  for (const TCheckerKind& kind : CheckerKinds()) {
    SCOPED_TRACE(kind.Name);
    EXPECT_NE(help.Out.find(kind.Name), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find(kind.Meaning), std::string::npos);
    EXPECT_NE(readme.find("| " + std::to_string(kind.Kind) + " | `" + kind.Name + "` |"),
              std::string::npos);
  }
  EXPECT_NE(help.Out.find("in the units of the data's coordinates"), std::string::npos);
  EXPECT_NE(readme.find("| 130 |"), std::string::npos);
}

// The summary counts what the tree shows, by kind, in the text and in the JSON report.
TEST(OrbiskHostReport, ASummaryCountsTheErrorsByKind) {
  const TRunResult json = RunHost("check " + Sample("all-kinds.json") + " --format json");
  ASSERT_EQ(json.Status, 1);
  const nlohmann::json report = nlohmann::json::parse(json.Out);
  EXPECT_EQ(report["stopped"], false);
  std::map<std::string, int> counts;
  int errors = 0, warnings = 0;
  for (const nlohmann::json& error : report["errors"]) {
    ++counts[error["name"].get<std::string>()];
    (error["severity"] == "warning" ? warnings : errors) += 1;
  }
  const nlohmann::json& summary = report["summary"];
  EXPECT_EQ(summary["errors"], errors);
  EXPECT_EQ(summary["warnings"], warnings);
  EXPECT_EQ(summary["kinds"].size(), 15u);
  const TRunResult text = RunHost("check " + Sample("all-kinds.json"));
  std::string expected = "\nsummary: " + std::to_string(errors) + " errors, " +
                         std::to_string(warnings) + " warnings\n";
  for (const TCheckerKind& kind : CheckerKinds()) {
    EXPECT_EQ(summary["kinds"][kind.Name], counts[kind.Name]) << kind.Name;
    char line[80];
    std::snprintf(line, sizeof line, "%8d  %s%s\n", counts[kind.Name], kind.Name,
                  kind.Warning ? " (warning)" : "");
    expected += line;
  }
  EXPECT_TRUE(text.Out.ends_with(expected)) << text.Out;
}

// A feature whose id could not be an object's: its pointer and its own id as two members, and the
// same names in the text after a fix as without one.
TEST(OrbiskHostReport, MadeUpIdsNameTheirFeature) {
  const std::string folder = TestFolder();
  const std::string layer = folder + "/made-up.geojson";
  PutFile(layer, R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [0, 0], [10, 0], [10, 10], [0, 10], [0, 0]]]}},
{"type": "Feature", "id": "an id far too long", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [0, 10], [10, 10], [0, 0]]]}}]})");
  for (const char* fix : {"", " --fix SamePoints"}) {
    SCOPED_TRACE(fix);
    const TRunResult text = RunHost("check " + layer + fix);
    EXPECT_NE(text.Out.find("(f2 = /features/1, id \"an id far too long\")"), std::string::npos)
        << text.Out;
  }
  const nlohmann::json report =
      nlohmann::json::parse(RunHost("check " + layer + " --format json").Out);
  for (const nlohmann::json& error : report["errors"]) {
    if (error["objectId"] == "f1") {
      EXPECT_EQ(error["feature"], "/features/0");
      EXPECT_FALSE(error.contains("featureId"));
    } else {
      EXPECT_EQ(error["feature"], "/features/1");
      EXPECT_EQ(error["featureId"], "an id far too long");
    }
  }
  const nlohmann::json layerReport =
      nlohmann::json::parse(RunHost("check " + layer + " --format geojson").Out);
  EXPECT_EQ(layerReport["features"][0]["properties"]["feature"], "/features/0");
}

// The shell's tree names each object as the check's does.
TEST(OrbiskHostReport, TheShellsTreeShowsObjectIds) {
  const std::string script = testing::TempDir() + "/shell-tree.txt";
  PutFile(script, "start\ntree\nquit\n");
  const TRunResult run = RunHost("shell " + Sample("all-kinds.json") + " < " + script);
  EXPECT_NE(run.Out.find("[O] Объект 1 (ghost)\n"), std::string::npos) << run.Out;
}

} // namespace
