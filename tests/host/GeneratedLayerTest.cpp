// The layers that bench/GenerateLayers writes for timing the host hold the errors they promise:
// one object in a hundred, half of them rings that cross themselves, half repeated points.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Collects the command's standard output until it ends. If the pipe cannot be opened the text is
// empty, and parsing it as JSON then fails the test. The exit status is not looked at, only the
// report.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(GeneratedLayer, OneObjectInAHundredHasAnErrorHalfOfThemCrossings) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orbisk-generated-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "layer").string();
  // With 1000 objects ten have an error: o100, o300 and so on to o900 cross themselves, o200 to
  // o1000 repeat a point.
  ASSERT_EQ(std::system((std::string(GENERATE_LAYERS_PROGRAM) + " 1000 " + base).c_str()), 0);
  for (const char* form : {".json", ".geojson"}) {
    const nlohmann::json report = nlohmann::json::parse(
        Output(std::string(ORBISK_HOST_PROGRAM) + " check " + base + form + " --format json"));
    std::map<std::string, std::map<std::string, int>> found; // kind: object: errors
    for (const auto& error : report["errors"])
      ++found[error["name"].get<std::string>()][error["objectId"].get<std::string>()];
    const std::map<std::string, int> crossings{
        {"o100", 1}, {"o300", 1}, {"o500", 1}, {"o700", 1}, {"o900", 1}};
    const std::map<std::string, int> repeats{
        {"o200", 1}, {"o400", 1}, {"o600", 1}, {"o800", 1}, {"o1000", 1}};
    EXPECT_EQ(found["SelfIntersect"], crossings) << form;
    EXPECT_EQ(found["SamePoints"], repeats) << form;
    // The lookups above add a missing kind as an empty map, so a size of 2 means that no third
    // kind was reported.
    EXPECT_EQ(found.size(), 2u) << form;
  }
  std::filesystem::remove_all(dir);
}

} // namespace
