// orbisk-host: the checker module loaded into the substitute host and worked from the command
// line, as a person works it in the GIS.
//
//   orbisk-host check PROJECT [--scope S] [--bounds B] [--distance D] [--off KINDS] [--on KINDS]
//                             [--format text|json|geojson] [--fix KIND] [--save OUT] [--svg FILE]
//                             [--module PATH]
//   orbisk-host shell PROJECT [--module PATH]
//   orbisk-host register [--app-id ID] [--inactive] [--unregister] [--registry FILE] [--module
//   PATH]
//
// PROJECT is a project file of the host or a GeoJSON feature collection ("-": standard input).
// Exit status: 0 no errors found, 1 errors or warnings found, 2 bad input or a failure, 130
// stopped by Ctrl-C.
#include "host/CheckerDriver.h"
#include "host/CheckerKinds.h"
#include "host/GeoJson.h"
#include "host/JsonReader.h"
#include "host/MapSvg.h"
#include "host/ProjectFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Handles.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/RegistryStore.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>

namespace {

using ordered_json = nlohmann::ordered_json;

constexpr int ExitClean = 0;
constexpr int ExitFound = 1;
constexpr int ExitFailure = 2;
// The shell's convention for a program ended by SIGINT.
constexpr int ExitStopped = 130;

// Short markers of the tree's icons.
const char* IconMarker(int icon) {
  static const char* const markers[] = {"[E]", "[W]", "[M]", "[L]", "[O]"};
  return icon >= tiError && icon <= tiObject ? markers[icon] : "[ ]";
}

// A project file or a GeoJSON collection, told apart by what the file holds.
struct TInput {
  TProjectData Project;
  std::optional<TGeoJsonProject> GeoJson;
};

// A GeoJSON object names its "type" or its "features" before any of the members that hold a
// project ("styles", "maps"); what is no JSON object at all is left to the project reader, whose
// message says what is wrong with it.
bool IsGeoJson(std::string_view text) {
  try {
    TJsonReader reader(text, {});
    if (reader.Peek() != TJsonType::Object)
      return false;
    reader.BeginObject();
    std::string name;
    while (reader.NextMember(name)) {
      if (name == "type" || name == "features")
        return true;
      if (name == "styles" || name == "maps")
        return false;
      reader.SkipValue();
    }
  } catch (const EProjectFile&) {
  }
  return false;
}

TInput ReadAnyProject(const std::string& path) {
  // Read whole before anything else is done: --save may write the same file. A collection keeps
  // its file open, to read its features again for writing them back as they were; what cannot
  // be read again (standard input, a pipe) is held.
  TTextBuffer text = ReadTextBuffer(path);
  if (IsGeoJson(text.View())) {
    TGeoJsonProject geoJson = ParseGeoJson(text, std::filesystem::path(path).stem().string(), path,
                                           path == StandardStream ? std::string() : path);
    text = TTextBuffer();
    // The host holds the project from here on; the collection keeps what writing it back needs.
    TProjectData project = std::move(geoJson.Project);
    return TInput{std::move(project), std::move(geoJson)};
  }
  return TInput{ParseProjectFile(text, path), std::nullopt};
}

// Positions along an arc from A to B of that bulge, B included, A not.
void ArcPositions(const TCommandData& a, const TCommandData& b, double bulge,
                  ordered_json& positions) {
  TArcGeometry arc;
  if (std::fabs(bulge) <= 1e-15 || !ArcGeometry(a.X, a.Y, b.X, b.Y, bulge, arc)) {
    positions.push_back(ordered_json::array({b.X, b.Y}));
    return;
  }
  const int steps = std::max(4, static_cast<int>(std::fabs(arc.Sweep) / (std::numbers::pi / 16)));
  for (int i = 1; i < steps; ++i) {
    const double angle = arc.Start + arc.Sweep * i / steps;
    positions.push_back(ordered_json::array(
        {arc.CenterX + arc.Radius * std::cos(angle), arc.CenterY + arc.Radius * std::sin(angle)}));
  }
  positions.push_back(ordered_json::array({b.X, b.Y}));
}

// A marker's commands as the positions of a line, arcs followed point by point.
ordered_json LinePositions(const std::vector<TCommandData>& commands) {
  ordered_json positions = ordered_json::array();
  TCommandData last, ringStart;
  bool started = false;
  for (const TCommandData& cmd : commands) {
    if (cmd.HasPoint() && !started) {
      positions.push_back(ordered_json::array({cmd.X, cmd.Y}));
      last = ringStart = cmd;
      started = true;
      continue;
    }
    if (!started)
      continue;
    if (cmd.Kind == R7CmdLineTo || cmd.Kind == R7CmdMoveTo)
      positions.push_back(ordered_json::array({cmd.X, cmd.Y}));
    else if (cmd.Kind == R7CmdArcTo)
      ArcPositions(last, cmd, cmd.Bulge, positions);
    else if (cmd.Kind == R7CmdClose)
      positions.push_back(ordered_json::array({ringStart.X, ringStart.Y}));
    else if (cmd.Kind == R7CmdArcClose)
      ArcPositions(last, ringStart, cmd.Bulge, positions);
    if (cmd.HasPoint())
      last = cmd;
    else if (cmd.Kind == R7CmdClose || cmd.Kind == R7CmdArcClose)
      last = ringStart;
  }
  return positions;
}

// Where a GeoJSON feature's id could not be an object's, which feature the object is: its JSON
// pointer, and its own id as JSON text (empty when it has none).
struct TFeatureName {
  std::string Pointer;
  std::string SourceId;
};
using TFeatureNames = std::map<std::string, TFeatureName>;

void CollectObjectIds(const std::vector<TReportNode>& nodes, std::set<std::string>& ids) {
  for (const TReportNode& node : nodes) {
    if (!node.ObjectId.empty())
      ids.insert(node.ObjectId);
    CollectObjectIds(node.Children, ids);
  }
}

// The features of the objects that the tree names, where their ids were made up.
TFeatureNames FeatureNames(const TInput& input, const std::vector<TReportNode>& tree) {
  TFeatureNames names;
  if (!input.GeoJson)
    return names;
  std::set<std::string> named;
  CollectObjectIds(tree, named);
  const std::vector<TGeoJsonFeature>& features = input.GeoJson->Features;
  for (size_t i = 0; i < features.size() && names.size() < named.size(); ++i)
    if (!features[i].OwnId)
      if (std::string id = Cp1251ToUtf8(features[i].ObjectId); named.contains(id))
        names[std::move(id)] = {"/features/" + std::to_string(i), features[i].SourceId};
  return names;
}

// The feature of an object whose id was made up, as members of a report's record: "feature"
// its pointer, "featureId" its own id where it has one.
void AddFeature(const TFeatureNames& features, const std::string& objectId, ordered_json& record) {
  const auto feature = features.find(objectId);
  if (feature == features.end())
    return;
  record["feature"] = feature->second.Pointer;
  if (!feature->second.SourceId.empty())
    record["featureId"] = ordered_json::parse(feature->second.SourceId);
}

// The tree indented, each node with its icon; with Number, every line numbered in tree order.
void PrintText(const std::vector<TReportNode>& nodes, int depth, const TFeatureNames& features,
               std::ostream& out, int* number = nullptr) {
  for (const TReportNode& node : nodes) {
    if (number != nullptr)
      out << std::setw(5) << ++*number << ' ';
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << IconMarker(node.Icon) << ' '
        << node.Text;
    if (node.Icon == tiObject && !node.ObjectId.empty()) {
      out << " (" << node.ObjectId;
      if (auto feature = features.find(node.ObjectId); feature != features.end())
        out << " = " << feature->second.Pointer
            << (feature->second.SourceId.empty() ? "" : ", id " + feature->second.SourceId);
      out << ")";
    }
    out << '\n';
    PrintText(node.Children, depth + 1, features, out, number);
  }
}

ordered_json PointJson(double x, double y) {
  return ordered_json::array({x, y});
}

// A point marker is drawn as a circle of two half arcs around the point.
ordered_json CircleCentre(const std::vector<TCommandData>& circle) {
  if (circle.size() == 3)
    return PointJson((circle[0].X + circle[1].X) / 2, circle[0].Y);
  if (!circle.empty())
    return PointJson(circle[0].X, circle[0].Y);
  return nullptr;
}

ordered_json SegmentJson(const std::vector<TCommandData>& marker) {
  ordered_json segment;
  if (marker.size() >= 2) {
    segment["from"] = PointJson(marker[0].X, marker[0].Y);
    segment["to"] = PointJson(marker[1].X, marker[1].Y);
    segment["bulge"] = marker[1].Kind == R7CmdArcTo ? marker[1].Bulge : 0.0;
  }
  return segment;
}

ordered_json CommandsJson(const std::vector<TCommandData>& commands) {
  ordered_json out = ordered_json::array();
  for (const TCommandData& cmd : commands) {
    ordered_json c;
    const std::string_view name = CommandKindName(cmd.Kind);
    c["kind"] = std::string(name.empty() ? "none" : name);
    if (cmd.HasPoint())
      c["at"] = PointJson(cmd.X, cmd.Y);
    if (cmd.HasBulge())
      c["bulge"] = cmd.Bulge;
    out.push_back(std::move(c));
  }
  return out;
}

// What the error's node showed when it was selected, by its kind.
ordered_json ErrorJson(const TReportNode& node, const std::string& objectId) {
  const TCheckerKind& kind = CheckerKinds()[static_cast<size_t>(node.Kind - 1)];
  ordered_json error;
  error["kind"] = node.Kind;
  error["name"] = kind.Name;
  error["text"] = node.Text;
  error["severity"] = kind.Warning ? "warning" : "error";
  error["objectId"] = node.ObjectId.empty() ? objectId : node.ObjectId;
  switch (node.Kind) {
  case 8:
  case 10:
  case 13:
    error["point"] = node.Markers.empty() ? ordered_json() : CircleCentre(node.Markers[0]);
    break;
  case 11:
  case 14: {
    ordered_json segments = ordered_json::array();
    for (const auto& marker : node.Markers)
      segments.push_back(SegmentJson(marker));
    error["segments"] = std::move(segments);
    break;
  }
  case 12: {
    ordered_json points = ordered_json::array();
    for (const auto& marker : node.Markers)
      points.push_back(CircleCentre(marker));
    error["points"] = std::move(points);
    break;
  }
  case 15: {
    ordered_json parts = ordered_json::array();
    for (size_t i = 0; i < node.Children.size(); ++i) {
      ordered_json part;
      part["type"] = node.Children[i].Text;
      part["commands"] =
          i < node.Markers.size() ? CommandsJson(node.Markers[i]) : ordered_json::array();
      parts.push_back(std::move(part));
    }
    error["parts"] = std::move(parts);
    break;
  }
  default:
    break;
  }
  return error;
}

// Every error node in tree order, with the id of the object above it.
template <class TVisit>
void ForEachError(const std::vector<TReportNode>& nodes, const std::string& objectId,
                  TVisit visit) {
  for (const TReportNode& node : nodes) {
    if (node.Kind != 0)
      visit(node, node.ObjectId.empty() ? objectId : node.ObjectId);
    else
      ForEachError(node.Children, node.Icon == tiObject ? node.ObjectId : objectId, visit);
  }
}

// The error as a feature of a layer to open beside the data: its geometry is what selecting it
// draws (its point, its segments, its points or its parts), none for the kinds that draw
// nothing.
ordered_json ErrorFeature(const TReportNode& node, const std::string& objectId,
                          const TFeatureNames& features) {
  ordered_json geometry;
  auto many = [&node](const char* type, auto part) {
    ordered_json coordinates = ordered_json::array();
    for (const auto& marker : node.Markers)
      coordinates.push_back(part(marker));
    return ordered_json{{"type", type}, {"coordinates", std::move(coordinates)}};
  };
  switch (node.Kind) {
  case 8:
  case 10:
  case 13:
    if (!node.Markers.empty())
      geometry = {{"type", "Point"}, {"coordinates", CircleCentre(node.Markers[0])}};
    break;
  case 11:
  case 14:
    geometry = many("MultiLineString", LinePositions);
    break;
  case 12:
    geometry = many("MultiPoint", CircleCentre);
    break;
  case 15: {
    ordered_json parts = ordered_json::array();
    for (const auto& marker : node.Markers) {
      const ordered_json positions = LinePositions(marker);
      parts.push_back(positions.size() == 1
                          ? ordered_json{{"type", "Point"}, {"coordinates", positions[0]}}
                          : ordered_json{{"type", "LineString"}, {"coordinates", positions}});
    }
    geometry = {{"type", "GeometryCollection"}, {"geometries", std::move(parts)}};
    break;
  }
  default:
    break;
  }
  const TCheckerKind& kind = CheckerKinds()[static_cast<size_t>(node.Kind - 1)];
  ordered_json properties = {{"kind", node.Kind},
                             {"name", kind.Name},
                             {"text", node.Text},
                             {"severity", kind.Warning ? "warning" : "error"},
                             {"objectId", objectId}};
  AddFeature(features, objectId, properties);
  return {{"type", "Feature"},
          {"properties", std::move(properties)},
          {"geometry", std::move(geometry)}};
}

int CountErrors(const std::vector<TReportNode>& nodes) {
  int found = 0;
  for (const TReportNode& node : nodes)
    found += node.Kind != 0 ? 1 : CountErrors(node.Children);
  return found;
}

// How many errors of each kind the tree shows, by kind number.
std::map<int, int> CountByKind(const std::vector<TReportNode>& tree) {
  std::map<int, int> counts;
  ForEachError(tree, "",
               [&counts](const TReportNode& node, const std::string&) { ++counts[node.Kind]; });
  return counts;
}

const TCheckerKind& KindOf(int kind) {
  return CheckerKinds()[static_cast<size_t>(kind - 1)];
}

// The errors and the warnings of the tree, and how many of each kind by number.
struct TSummary {
  int Errors = 0;
  int Warnings = 0;
  std::map<int, int> Kinds;
};

TSummary SummaryOf(const std::vector<TReportNode>& tree) {
  TSummary summary;
  summary.Kinds = CountByKind(tree);
  for (const auto& [kind, count] : summary.Kinds)
    (KindOf(kind).Warning ? summary.Warnings : summary.Errors) += count;
  return summary;
}

// The counts of errors and of warnings, then each kind found with its count.
void PrintSummary(const std::vector<TReportNode>& tree, std::ostream& out) {
  const TSummary summary = SummaryOf(tree);
  if (summary.Kinds.empty())
    return;
  out << "\nsummary: " << summary.Errors << (summary.Errors == 1 ? " error, " : " errors, ")
      << summary.Warnings << (summary.Warnings == 1 ? " warning\n" : " warnings\n");
  for (const auto& [kind, count] : summary.Kinds)
    out << std::setw(8) << count << "  " << KindOf(kind).Name
        << (KindOf(kind).Warning ? " (warning)\n" : "\n");
}

ordered_json SummaryJson(const std::vector<TReportNode>& tree) {
  const TSummary summary = SummaryOf(tree);
  ordered_json kinds = ordered_json::object();
  for (const auto& [kind, count] : summary.Kinds)
    kinds[KindOf(kind).Name] = count;
  return {{"errors", summary.Errors}, {"warnings", summary.Warnings}, {"kinds", std::move(kinds)}};
}

std::string UnknownKind(const std::string& name) {
  return "unknown kind \"" + name + "\" (the kinds are " + KindNames() + ")";
}

// The near-points distance as typed: empty when it is a finite number of at least 0, else what
// is wrong with it.
std::string DistanceProblem(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end)
    return "'" + text + "' is not a valid floating point value";
  if (!std::isfinite(value) || value < 0)
    return "the near-points distance is a finite number of at least 0, not " + text;
  return {};
}

// "SelfIntersect,NearPoints" into the switches, or a message naming the unknown kind.
bool ParseKinds(const std::string& list, bool on, std::map<int, bool>& switches,
                std::string& problem) {
  std::stringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty())
      continue;
    const TCheckerKind* kind = KindOfName(name);
    if (kind == nullptr) {
      problem = UnknownKind(name);
      return false;
    }
    switches[kind->Kind] = on;
  }
  return true;
}

// What Ctrl-C does. While nothing is at stake (the input is read, the report is written) it ends
// the program at once. Otherwise it is noted: a run presses "Стоп" in its progress dialog and
// confirms it, so the run unwinds and the tree built so far is reported; a save leaves the
// target as it was; and nothing is saved after it.
enum TInterruptPhase : int { EndAtOnce, Noted };
volatile std::sig_atomic_t InterruptPhase = EndAtOnce;
// 1 once Ctrl-C was pressed, 2 once a run was asked to stop.
volatile std::sig_atomic_t Interrupted = 0;

void OnInterrupt(int) {
  if (InterruptPhase == EndAtOnce) {
    static const char message[] = "\norbisk-host: stopped\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
    }
    _exit(ExitStopped);
  }
  if (Interrupted == 0)
    Interrupted = 1;
}

// While a run is long, its progress dialog's bars are shown on standard error when that is a
// terminal, a few times a second.
class TProgressMirror {
public:
  TProgressMirror() : FOn(isatty(2) != 0) {}
  ~TProgressMirror() { Clear(); }

  // The line shown is blanked out, so what follows on the terminal begins at its start.
  void Clear() {
    if (FShown)
      std::cerr << '\r' << std::string(FWidth, ' ') << '\r' << std::flush;
    FShown = false;
  }

  // Called at every host call: off the terminal it costs a test.
  void Update() {
    if (FOn)
      Show();
  }

private:
  void Show() {
    const auto now = std::chrono::steady_clock::now();
    if (now - FLast < std::chrono::milliseconds(250))
      return;
    FLast = now;
    HWND dialog = FindWindowEx(0, 0, nullptr, Cp1251("Процесс проверки объектов").c_str());
    if (dialog == 0)
      dialog = FindWindowEx(0, 0, nullptr, Cp1251("Исправление ошибок").c_str());
    if (dialog == 0)
      return;
    std::string line;
    for (HWND bar = FindWindowEx(dialog, 0, "TProgressBar", nullptr); bar != 0;
         bar = FindWindowEx(dialog, bar, "TProgressBar", nullptr)) {
      if ((GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) == 0)
        continue;
      line += (line.empty() ? "" : "  ") + std::to_string(SendMessage(bar, PBM_GETPOS, 0, 0)) +
              "/" + std::to_string(SendMessage(bar, PBM_GETRANGE, FALSE, 0));
    }
    std::cerr << "\r" << line << "   " << std::flush;
    FShown = true;
    FWidth = std::max(FWidth, line.size() + 3);
  }

  bool FOn;
  bool FShown = false;
  size_t FWidth = 0;
  std::chrono::steady_clock::time_point FLast{};
};

// The host sees every call of the module: a run in progress shows its progress and notices the
// interrupt at its next call, and is stopped through its progress dialog.
void WatchRun(THost& host, TCheckerDriver& driver, TProgressMirror& mirror) {
  host.Calls().OnCall = [&driver, &mirror](std::string_view) {
    mirror.Update();
    // Until the progress dialog is there to press, the next call tries again.
    if (Interrupted == 1 && driver.RequestStop())
      Interrupted = 2;
  };
}

struct TCheckArguments {
  std::string Project;
  std::string Module = ORBISK_MODULE;
  std::string Scope = "layer";
  std::string Bounds = "all";
  std::string Distance = "0.1";
  std::string Off, On;
  std::string Format = "text";
  std::string Fix;
  std::string Save;
  std::string Svg;
  bool AllMarkers = false;
};

// The markers of the first error, or of every error, as the view would show them.
std::vector<THostDrawing> MarkersOf(const std::vector<TReportNode>& tree, bool all) {
  std::vector<THostDrawing> drawings;
  ForEachError(tree, "", [&](const TReportNode& node, const std::string&) {
    if (!all && !drawings.empty())
      return;
    for (const auto& marker : node.Markers) {
      THostDrawing drawing;
      drawing.Pen.Color = 0x000000FF; // red, to stand out on the picture
      drawing.Commands = marker;
      drawings.push_back(std::move(drawing));
    }
  });
  return drawings;
}

// The project in the form it was read, to Path (or standard output for "-"); a Ctrl-C before
// the new file is in place leaves the old one.
void SaveProject(const std::string& path, const TInput& input, const TProjectData& project) {
  if (input.GeoJson)
    WriteGeoJsonFile(path, *input.GeoJson, project, &Interrupted);
  else
    WriteTextFile(path, ProjectToJson(project), &Interrupted);
}

// Writes a file unless Ctrl-C was pressed; false when it was, before or while the file was
// written, and the file was then left as it was.
bool WriteUnlessStopped(const std::string& path, const std::function<void()>& write) {
  if (Interrupted != 0)
    return false;
  try {
    write();
  } catch (const EProjectFile&) {
    if (Interrupted == 0)
      throw;
  }
  if (Interrupted == 0)
    return true;
  std::cerr << "orbisk-host: stopped: " << (path == StandardStream ? "standard output" : path)
            << " was not written\n";
  return false;
}

int RunCheck(const TCheckArguments& options) {
  TCheckRequest request;
  const std::vector<std::string> scopes = {"selected", "layer", "map", "all"};
  request.Scope =
      static_cast<int>(std::find(scopes.begin(), scopes.end(), options.Scope) - scopes.begin());
  request.VisibleAreaOnly = options.Bounds == "visible";
  request.Distance = options.Distance;
  std::map<int, bool> switches;
  std::string problem = DistanceProblem(options.Distance);
  if (!problem.empty() || !ParseKinds(options.Off, false, switches, problem) ||
      !ParseKinds(options.On, true, switches, problem)) {
    std::cerr << "orbisk-host: " << problem << '\n';
    return ExitFailure;
  }
  const TCheckerKind* fix = nullptr;
  if (!options.Fix.empty() && (fix = KindOfName(options.Fix)) == nullptr) {
    std::cerr << "orbisk-host: " << UnknownKind(options.Fix) << " for --fix\n";
    return ExitFailure;
  }
  if (fix != nullptr && !fix->Fixable) {
    std::cerr << "orbisk-host: the window has no fix for " << fix->Name
              << " (the kinds it fixes are " << KindNames(true) << ")\n";
    return ExitFailure;
  }

  TInput input = ReadAnyProject(options.Project);
  InterruptPhase = Noted;
  THost host(std::move(input.Project));
  // The call log is for tests; a long run would only fill memory with it.
  host.Calls().SetLogging(false);
  const std::vector<AnsiString> selection = host.Project().Selection;
  std::vector<TReportNode> tree;
  std::vector<std::string> messages;
  bool fixed = false;
  {
    // The mirror outlives the driver, whose closing of the window still calls the host.
    TProgressMirror mirror;
    TCheckerDriver driver(host, options.Module);
    WatchRun(host, driver, mirror);
    if (!switches.empty())
      driver.SetSwitches(switches);
    if (Interrupted == 0)
      driver.Check(request);
    if (fix != nullptr && Interrupted == 0)
      fixed = driver.FixAll(fix->Kind);
    tree = driver.Tree(true);
    messages = driver.Agent().Messages;
  }
  host.Calls().OnCall = nullptr;
  for (const std::string& message : messages)
    std::cerr << "orbisk-host: the checker says: " << message << '\n';
  if (fix != nullptr && Interrupted == 0) {
    const std::map<int, int> counts = CountByKind(tree);
    const auto left = counts.find(fix->Kind);
    if (!fixed)
      std::cerr << "orbisk-host: no error of the kind " << fix->Name << " to fix\n";
    else if (left != counts.end())
      std::cerr << "orbisk-host: " << left->second << " error" << (left->second == 1 ? "" : "s")
                << " of the kind " << fix->Name << " left after the fix\n";
  }

  // Selecting nodes to fix and to report selected objects on the map: the project is saved with
  // the selection it came with.
  host.Project().Selection = selection;
  if (!options.Save.empty())
    WriteUnlessStopped(options.Save, [&] { SaveProject(options.Save, input, host.Project()); });
  if (!options.Svg.empty())
    WriteUnlessStopped(options.Svg, [&] {
      WriteTextFile(options.Svg, MapViewSvg(host.Project(), MarkersOf(tree, options.AllMarkers)),
                    &Interrupted);
    });
  // The objects go back to the system with the process: freeing a large layer object by object
  // would take about a tenth of the run. Kept reachable, so no leak checker counts them.
  [[maybe_unused]] static const TProjectData* const leftToTheSystem =
      new TProjectData(std::move(host.Project()));

  // From here on nothing is at stake: Ctrl-C ends the program.
  const bool stopped = Interrupted != 0;
  InterruptPhase = EndAtOnce;
  const int found = CountErrors(tree);
  const TFeatureNames features = FeatureNames(input, tree);
  // Standard output that holds a written file holds nothing else: the report goes beside it.
  const bool fileOnOutput = options.Save == StandardStream || options.Svg == StandardStream;
  std::ostream& report = fileOnOutput ? std::cerr : std::cout;
  if (options.Format == "json") {
    ordered_json errors = ordered_json::array();
    ForEachError(tree, "", [&](const TReportNode& node, const std::string& objectId) {
      ordered_json error = ErrorJson(node, objectId);
      AddFeature(features, objectId, error);
      errors.push_back(std::move(error));
    });
    ordered_json out;
    out["project"] = options.Project;
    out["stopped"] = stopped;
    out["errors"] = std::move(errors);
    out["summary"] = SummaryJson(tree);
    report << out.dump(2) << '\n';
  } else if (options.Format == "geojson") {
    ordered_json layer = ordered_json::array();
    ForEachError(tree, "", [&](const TReportNode& node, const std::string& objectId) {
      layer.push_back(ErrorFeature(node, objectId, features));
    });
    const ordered_json collection = {{"type", "FeatureCollection"},
                                     {"name", "orbisk-errors"},
                                     {"stopped", stopped},
                                     {"features", std::move(layer)}};
    report << collection.dump(1) << '\n';
  } else {
    PrintText(tree, 0, features, report);
    PrintSummary(tree, report);
    if (stopped)
      report << "stopped by Ctrl-C: the tree holds what was found until then\n";
  }
  report.flush();
  if (stopped)
    return ExitStopped;
  // The checker refused the run (a distance that is no number): nothing was checked.
  if (!messages.empty() && tree.empty())
    return ExitFailure;
  return found > 0 ? ExitFound : ExitClean;
}

// The checker window worked by typed commands, for a person at a terminal.
void ShellHelp(std::ostream& out) {
  out << "commands:\n"
         "  start [selected|layer|map|all] [visible|all] [DISTANCE]  run a check\n"
         "  tree                  the result tree, numbered\n"
         "  select N              select node N (0: none) and show what it draws\n"
         "  locate | fix | fixall the tool-bar buttons, for the node selected\n"
         "  options KIND=on|off ...  the switches of the options dialog\n"
         "  svg FILE              a picture of the view as it is now\n"
         "  save FILE             write the project in the form it was read\n"
         "  help | quit\n";
}

// "start [selected|layer|map|all] [visible|all] [DISTANCE]": the words in that order, each of
// them may be left out. Empty, or what is wrong with the words.
std::string ParseStart(std::istringstream& words, TCheckRequest& request) {
  static const std::vector<std::string> scopes = {"selected", "layer", "map", "all"};
  std::vector<std::string> list;
  for (std::string word; words >> word;)
    list.push_back(word);
  size_t at = 0;
  if (at < list.size())
    if (const auto scope = std::find(scopes.begin(), scopes.end(), list[at]);
        scope != scopes.end()) {
      request.Scope = static_cast<int>(scope - scopes.begin());
      ++at;
    }
  if (at < list.size() && (list[at] == "visible" || list[at] == "all"))
    request.VisibleAreaOnly = list[at++] == "visible";
  if (at < list.size()) {
    if (std::string problem = DistanceProblem(list[at]); !problem.empty())
      return problem;
    request.Distance = list[at++];
  }
  if (at < list.size())
    return "unexpected \"" + list[at] +
           "\" (start [selected|layer|map|all] [visible|all] [DISTANCE])";
  return {};
}

// "select N": one whole number from 0 to Count. Empty, or what is wrong with the words.
std::string ParseSelect(std::istringstream& words, size_t count, size_t& number) {
  std::string word, extra;
  words >> word >> extra;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, number);
  if (word.empty() || !extra.empty() || error != std::errc() || stop != end)
    return "select takes one node number, from 0 (none) to " + std::to_string(count);
  if (number > count)
    return "no node " + word + " (the tree has " + std::to_string(count) + ")";
  return {};
}

// "options KIND=on|off ...": every word checked before any is used. Empty, or what is wrong.
std::string ParseOptions(std::istringstream& words, std::map<int, bool>& switches) {
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    const TCheckerKind* kind = KindOfName(name);
    if (kind == nullptr && equals != std::string::npos)
      return UnknownKind(name);
    if (kind == nullptr || (value != "on" && value != "off"))
      return "not a switch: " + word + " (KIND=on or KIND=off)";
    switches[kind->Kind] = value == "on";
  }
  return {};
}

int RunShell(const std::string& projectPath, const std::string& module) {
  TInput input = ReadAnyProject(projectPath);
  InterruptPhase = Noted;
  THost host(std::move(input.Project));
  host.Calls().SetLogging(false);
  // The mirror outlives the driver, whose closing of the window still calls the host.
  TProgressMirror mirror;
  TCheckerDriver driver(host, module);
  WatchRun(host, driver, mirror);
  std::cout << "orbisk-host shell: " << projectPath << " (help for the commands)\n";
  std::string line;
  while (std::cout << "> " << std::flush, std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    const size_t told = driver.Agent().Messages.size();
    try {
      if (command.empty()) {
        continue;
      } else if (command == "quit" || command == "exit") {
        break;
      } else if (command == "help") {
        ShellHelp(std::cout);
      } else if (command == "start") {
        TCheckRequest request;
        if (const std::string problem = ParseStart(words, request); !problem.empty())
          throw Exception(problem);
        driver.Check(request);
        // A run the dialog refused leaves the old tree: its count would tell of no run.
        if (driver.Agent().Messages.size() == told)
          std::cout << CountErrors(driver.Tree(false)) << " errors and warnings\n";
      } else if (command == "tree") {
        int number = 0;
        const std::vector<TReportNode> tree = driver.Tree(true);
        PrintText(tree, 0, FeatureNames(input, tree), std::cout, &number);
      } else if (command == "select") {
        size_t number = 0;
        const std::vector<HTREEITEM> items = driver.Items();
        if (const std::string problem = ParseSelect(words, items.size(), number); !problem.empty())
          throw Exception(problem);
        driver.Select(number == 0 ? nullptr : items[number - 1]);
        std::cout << "selected on the map: ";
        for (const AnsiString& id : host.Project().Selection)
          std::cout << Cp1251ToUtf8(id) << ' ';
        std::cout << "\nmarkers: " << host.Drawings().size() << '\n';
        for (const THostDrawing& drawing : host.Drawings())
          std::cout << "  " << CommandsJson(drawing.Commands).dump() << '\n';
      } else if (command == "locate") {
        driver.PressLocate();
        const TR7Rect& r = host.Project().VisibleRect;
        std::cout << "view: " << r.X1 << ' ' << r.Y1 << ' ' << r.X2 << ' ' << r.Y2 << '\n';
      } else if (command == "fix" || command == "fixall") {
        command == "fix" ? driver.PressFix() : driver.PressFixAll();
        std::cout << CountErrors(driver.Tree(false)) << " errors and warnings left\n";
      } else if (command == "options") {
        std::map<int, bool> switches;
        if (const std::string problem = ParseOptions(words, switches); !problem.empty())
          throw Exception(problem);
        driver.SetSwitches(switches);
      } else if (command == "svg" || command == "save") {
        std::string file;
        words >> file;
        if (file.empty())
          throw Exception(command + " needs a file");
        const bool written = WriteUnlessStopped(file, [&] {
          if (command == "svg")
            WriteTextFile(file, MapViewSvg(host.Project(), host.Drawings()), &Interrupted);
          else
            SaveProject(file, input, host.Project());
        });
        if (written)
          std::cout << "written: " << file << '\n';
      } else {
        std::cout << "unknown command " << command << " (help for the commands)\n";
      }
    } catch (const Exception& e) {
      std::cout << "error: " << Cp1251ToUtf8(e.Message) << '\n';
    }
    mirror.Clear();
    const std::vector<std::string>& messages = driver.Agent().Messages;
    for (size_t i = told; i < messages.size(); ++i)
      std::cout << "the checker says: " << messages[i] << '\n';
    if (Interrupted != 0)
      std::cout << "stopped\n";
    Interrupted = 0;
  }
  return ExitClean;
}

struct TRegisterOptions {
  std::string Module = ORBISK_MODULE;
  std::string Registry;
  std::string AppId;
  bool Inactive = false;
  bool Unregister = false;
};

int RunRegister(const TRegisterOptions& options) {
  if (!options.Registry.empty())
    SetRegistryFile(options.Registry);
  THostModule module(options.Module);
  HRESULT hr;
  if (options.Unregister) {
    hr = module.DllUnregisterServer();
  } else {
    hr = module.DllRegisterServer();
    if (SUCCEEDED(hr))
      hr = module.R7DllRegisterAddOn(options.AppId.c_str(), options.Inactive ? FALSE : TRUE);
  }
  if (FAILED(hr)) {
    const std::string problem = GetRegistryFileProblem();
    std::cerr << "orbisk-host: the registration failed (" << std::hex << "0x"
              << static_cast<uint32_t>(hr)
              << "); registry: " << (GetRegistryFile().empty() ? "in memory" : GetRegistryFile())
              << (problem.empty() ? "" : ": " + problem) << '\n';
    return ExitFailure;
  }
  std::cout << (options.Unregister ? "unregistered" : "registered") << " in "
            << (GetRegistryFile().empty() ? "the registry in memory" : GetRegistryFile()) << '\n';
  return ExitClean;
}

// The kinds by name, as the options take them, each with what it means.
std::string KindsHelp() {
  std::ostringstream out;
  out << "Kinds of error (W: a warning; F: --fix fixes it):\n";
  for (const TCheckerKind& kind : CheckerKinds())
    out << "  " << std::left << std::setw(22) << kind.Name << (kind.Warning ? 'W' : ' ')
        << (kind.Fixable ? 'F' : ' ') << "  " << kind.Meaning << '\n';
  out << "Exit status: 0 nothing found, 1 errors or warnings found, 2 bad input or a failure, "
         "130 stopped by Ctrl-C.";
  return out.str();
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"The geometry checker in the substitute host."};
  app.require_subcommand(1);

  TCheckArguments check;
  CLI::App* checkCommand = app.add_subcommand("check", "Check a project and print the result tree");
  checkCommand
      ->add_option("project", check.Project,
                   "A project file or a GeoJSON collection (-: standard input)")
      ->required();
  checkCommand->add_option("--scope", check.Scope, "Where to search")
      ->check(CLI::IsMember({"selected", "layer", "map", "all"}))
      ->capture_default_str();
  checkCommand->add_option("--bounds", check.Bounds, "The visible area or the whole territory")
      ->check(CLI::IsMember({"visible", "all"}))
      ->capture_default_str();
  checkCommand
      ->add_option("--distance", check.Distance,
                   "The near-points distance, in the units of the data's coordinates (degrees for "
                   "longitude and latitude: 1e-6 is about 0.1 m)")
      ->capture_default_str();
  checkCommand->add_option("--off", check.Off, "Kinds to leave out, comma separated");
  checkCommand->add_option("--on", check.On, "Kinds to check, comma separated");
  checkCommand->add_option("--format", check.Format, "The form of the report")
      ->check(CLI::IsMember({"text", "json", "geojson"}))
      ->capture_default_str();
  checkCommand->add_option("--module", check.Module, "The checker module")->capture_default_str();
  checkCommand->add_option("--fix", check.Fix,
                           "Fix every error of this kind through the window's fix-all button");
  checkCommand->add_option("--save", check.Save,
                           "Write the project, fixes included, in the form it was read (-: "
                           "standard output)");
  checkCommand->add_option("--svg", check.Svg, "Draw the map view with the first error's markers");
  checkCommand->add_flag("--all-markers", check.AllMarkers,
                         "Draw the markers of every error on the picture");
  checkCommand->footer(KindsHelp());

  std::string shellProject;
  std::string shellModule = ORBISK_MODULE;
  CLI::App* shellCommand = app.add_subcommand("shell", "Work the checker window by typed commands");
  shellCommand->add_option("project", shellProject, "A project file or a GeoJSON collection")
      ->required();
  shellCommand->add_option("--module", shellModule, "The checker module")->capture_default_str();

  TRegisterOptions reg;
  CLI::App* registerCommand =
      app.add_subcommand("register", "Register the module's classes and add-ons");
  registerCommand->add_option("--module", reg.Module, "The checker module")->capture_default_str();
  registerCommand->add_option("--registry", reg.Registry,
                              "The registry file (default: ORBISK_REGISTRY, else memory)");
  registerCommand->add_option("--app-id", reg.AppId, "Register for this application only");
  registerCommand->add_flag("--inactive", reg.Inactive, "Register the add-ons inactive");
  registerCommand->add_flag("--unregister", reg.Unregister, "Remove the class registration");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? ExitClean : ExitFailure;
  }
  std::signal(SIGINT, OnInterrupt);
  try {
    if (checkCommand->parsed())
      return RunCheck(check);
    if (shellCommand->parsed())
      return RunShell(shellProject, shellModule);
    return RunRegister(reg);
  } catch (const Exception& e) {
    std::cerr << "orbisk-host: " << Cp1251ToUtf8(e.Message) << '\n';
  } catch (const std::exception& e) {
    std::cerr << "orbisk-host: " << e.what() << '\n';
  }
  return ExitFailure;
}
