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

struct TRun {
  int Status;
  std::string Out; // standard output and error, in that order of arrival
};

TRun RunHost(const std::string& arguments, bool withErrors = false) {
  const std::string command =
      std::string(ORBISK_HOST_PROGRAM) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  TRun run{-1, {}};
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
  const TRun run = RunHost("check " + Sample("all-kinds.json"));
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
  const TRun run = RunHost("check " + Sample("all-kinds.json") + " --format json");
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
  const TRun run = RunHost("check " + Sample("parcels.geojson"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("(p3)\n  [E] Самопересечение"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("(x1)\n  [E] Объект не содержит ни одной формы"), std::string::npos);
  const TRun without = RunHost("check " + Sample("parcels.geojson") +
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
    const TRun run = RunHost(c.Arguments, true);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
  }
  // A file that is no project names the place.
  const std::string bad = testing::TempDir() + "/bad-project.json";
  std::ofstream(bad) << "{\"maps\": [}";
  const TRun run = RunHost("check " + bad, true);
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Out.find("at line 1, column 11"), std::string::npos) << run.Out;
}

TEST(OrbiskHost, RegistersIntoTheRegistryFile) {
  const std::string registry = testing::TempDir() + "/orbisk-host-registry.txt";
  std::filesystem::remove(registry);
  const TRun run = RunHost("register --registry " + registry + " --app-id Demo");
  EXPECT_EQ(run.Status, 0) << run.Out;
  std::ifstream file(registry);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("AppliedAddOns\\Demo"), std::string::npos) << text;
  EXPECT_NE(text.find("InprocServer32"), std::string::npos) << text;
  EXPECT_EQ(RunHost("register --unregister --registry " + registry).Status, 0);
}

} // namespace
