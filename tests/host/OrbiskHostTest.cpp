// The host program run as a person runs it, on the samples.
#include "host/CheckerKinds.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

struct TRunResult {
  int Status;
  std::string Out; // standard output and error, in that order of arrival
};

TRunResult RunHost(const std::string& arguments, bool withErrors = false) {
  const std::string command =
      std::string(ORBISK_HOST_PROGRAM) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  TRunResult run{-1, {}};
  if (pipe == nullptr)
    return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.Out.append(buffer, n);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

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

} // namespace
