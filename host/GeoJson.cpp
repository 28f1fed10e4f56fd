#include "host/GeoJson.h"

#include "host/JsonText.h"

#include <filesystem>
#include <unordered_set>

using ordered_json = nlohmann::ordered_json;

struct TGeoJsonSource {
  ordered_json Root;
  // The shapes each feature's object had when read.
  std::vector<std::vector<TShapeData>> Shapes;
};

namespace {

constexpr size_t IdWidth = 15;
constexpr size_t MapNameWidth = sizeof(TR7MapInfo::Name) - 1;
constexpr size_t LayerNameWidth = sizeof(TR7LayerInfo::Name) - 1;

// Vertex minimums that GeoJSON itself sets: a ring of three corners, a line of two positions.
constexpr int32_t AreaMinVertices = 3;
constexpr int32_t LineMinVertices = 2;
// A style element that lets a shape of one command stand (a point).
constexpr TStyleElementData PointElement{2, 0};

[[noreturn]] void Refuse(const std::string& place, const std::string& problem) {
  throw EProjectFile((place.empty() ? std::string("/") : place) + ": " + problem);
}

// The text Utf8 in code page 1251, when it converts exactly.
bool ExactCp1251(const std::string& utf8, AnsiString& text) {
  text = Cp1251(utf8);
  return Cp1251ToUtf8(text) == utf8;
}

// Cut to Width characters of code page 1251.
AnsiString Name(const std::string& utf8, size_t width) {
  AnsiString name = Cp1251(utf8);
  if (name.size() > width)
    name.resize(width);
  return name;
}

// Turns one feature's geometry into shapes of the three styles.
class TGeometryReader {
public:
  explicit TGeometryReader(std::string feature) : FFeature(std::move(feature)) {}

  void Read(const ordered_json& geometry, const std::string& place,
            std::vector<TShapeData>& shapes) const {
    if (geometry.is_null())
      return;
    if (!geometry.is_object())
      Fail(place, "a geometry is an object or null");
    const std::string type = Type(geometry, place);
    if (type == "GeometryCollection") {
      const ordered_json& members = Member(geometry, "geometries", place);
      if (!members.is_array())
        Fail(place + "/geometries", "must be an array");
      for (size_t i = 0; i < members.size(); ++i)
        Read(members[i], place + "/geometries/" + std::to_string(i), shapes);
      return;
    }
    const std::string at = place + "/coordinates";
    const ordered_json& coordinates = Member(geometry, "coordinates", place);
    if (type == "Point") {
      shapes.push_back(PointShape(coordinates, at));
    } else if (type == "LineString") {
      shapes.push_back(LineShape(coordinates, at));
    } else if (type == "Polygon") {
      shapes.push_back(PolygonShape(coordinates, at));
    } else if (type == "MultiPoint" || type == "MultiLineString" || type == "MultiPolygon") {
      RequireArray(coordinates, at);
      for (size_t i = 0; i < coordinates.size(); ++i) {
        const ordered_json& member = coordinates[i];
        const std::string memberAt = at + "/" + std::to_string(i);
        shapes.push_back(type == "MultiPoint"        ? PointShape(member, memberAt)
                         : type == "MultiLineString" ? LineShape(member, memberAt)
                                                     : PolygonShape(member, memberAt));
      }
    } else {
      Fail(place + "/type", "unknown geometry type " + Quoted(Cp1251(type)));
    }
  }

private:
  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
    Refuse(place, problem + " (" + FFeature + ")");
  }

  std::string Type(const ordered_json& geometry, const std::string& place) const {
    const ordered_json& type = Member(geometry, "type", place);
    if (!type.is_string())
      Fail(place + "/type", "must be a string");
    return type.get<std::string>();
  }

  const ordered_json& Member(const ordered_json& object, const char* name,
                             const std::string& place) const {
    if (!object.contains(name))
      Fail(place, "missing member " + Quoted(name));
    return object[name];
  }

  void RequireArray(const ordered_json& value, const std::string& place) const {
    if (!value.is_array())
      Fail(place, "must be an array");
  }

  // The first two numbers of a position; further ones (a height) are not checked.
  std::pair<double, double> Position(const ordered_json& value, const std::string& place) const {
    if (!value.is_array() || value.size() < 2)
      Fail(place, "a position is an array of at least two numbers");
    for (size_t i = 0; i < value.size(); ++i)
      if (!value[i].is_number())
        Fail(place + "/" + std::to_string(i), "must be a number");
    return {value[0].get<double>(), value[1].get<double>()};
  }

  TShapeData PointShape(const ordered_json& coordinates, const std::string& place) const {
    TShapeData shape{GeoJsonPointStyle, {}};
    RequireArray(coordinates, place);
    // An empty position is an empty geometry.
    if (!coordinates.empty()) {
      const auto [x, y] = Position(coordinates, place);
      shape.Commands.push_back(TCommandData::MoveTo(x, y));
    }
    return shape;
  }

  TShapeData LineShape(const ordered_json& coordinates, const std::string& place) const {
    TShapeData shape{GeoJsonLineStyle, {}};
    AddPositions(coordinates, place, false, shape.Commands);
    return shape;
  }

  // Each ring a move, its lines and a close; the ring's repeated last position is the close.
  TShapeData PolygonShape(const ordered_json& coordinates, const std::string& place) const {
    TShapeData shape{GeoJsonAreaStyle, {}};
    RequireArray(coordinates, place);
    for (size_t i = 0; i < coordinates.size(); ++i)
      AddPositions(coordinates[i], place + "/" + std::to_string(i), true, shape.Commands);
    return shape;
  }

  void AddPositions(const ordered_json& positions, const std::string& place, bool ring,
                    std::vector<TCommandData>& commands) const {
    RequireArray(positions, place);
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < positions.size(); ++i)
      points.push_back(Position(positions[i], place + "/" + std::to_string(i)));
    if (points.empty())
      return;
    if (ring && points.size() > 1 && points.back() == points.front())
      points.pop_back();
    commands.push_back(TCommandData::MoveTo(points[0].first, points[0].second));
    for (size_t i = 1; i < points.size(); ++i)
      commands.push_back(TCommandData::LineTo(points[i].first, points[i].second));
    if (ring)
      commands.push_back(TCommandData::Close());
  }

  std::string FFeature;
};

// "feature 3" or "feature 3, id "a7"": the index is the feature's place in the array.
std::string FeatureName(size_t index, const ordered_json& feature) {
  std::string name = "feature " + std::to_string(index);
  if (feature.is_object() && feature.contains("id"))
    name += ", id " + Cp1251(feature["id"].dump());
  return name;
}

// The feature's id as an object id, when it fits: a string or an integer of 1 to 15
// characters of code page 1251.
bool FittingId(const ordered_json& feature, AnsiString& id) {
  if (!feature.is_object() || !feature.contains("id"))
    return false;
  const ordered_json& value = feature["id"];
  std::string text;
  if (value.is_string())
    text = value.get<std::string>();
  else if (value.is_number_integer())
    text = value.dump();
  else
    return false;
  return ExactCp1251(text, id) && !id.empty() && id.size() <= IdWidth;
}

void AddStyles(TProjectData& project) {
  project.AddStyle(GeoJsonAreaStyle, 1, AreaMinVertices);
  project.AddStyle(GeoJsonLineStyle, 1, LineMinVertices);
  project.AddStyle(GeoJsonPointStyle, 1).Elements.push_back(PointElement);
}

// Takes the tree, which the result keeps for writing back.
TGeoJsonProject ReadCollection(ordered_json root, const std::string& layerName) {
  if (!root.is_object())
    Refuse("", "a GeoJSON file holds a FeatureCollection object");
  if (!root.contains("type") || root["type"] != "FeatureCollection")
    Refuse("/type", "a GeoJSON file holds a FeatureCollection object");
  if (!root.contains("features"))
    Refuse("", "missing member \"features\"");
  const ordered_json& features = root["features"];
  if (!features.is_array())
    Refuse("/features", "must be an array");

  TGeoJsonProject result;
  TProjectData& project = result.Project;
  AddStyles(project);
  project.AddMap(GeoJsonMapId, Name(layerName, MapNameWidth));
  project.AddLayer(GeoJsonMapId, GeoJsonLayerId, Name(layerName, LayerNameWidth));
  project.CurrentMap = GeoJsonMapId;
  project.CurrentLayer = GeoJsonLayerId;

  // Features keep their own ids, first come first served; the others get "f" and their number
  // from 1, moved on past any id that is taken.
  result.Features.resize(features.size());
  std::unordered_set<AnsiString> taken;
  for (size_t i = 0; i < features.size(); ++i) {
    TGeoJsonFeature& feature = result.Features[i];
    if (features[i].is_object() && features[i].contains("id"))
      feature.SourceId = features[i]["id"].dump();
    AnsiString id;
    if (FittingId(features[i], id) && taken.insert(id).second) {
      feature.ObjectId = id;
      feature.OwnId = true;
    }
  }
  for (size_t i = 0; i < features.size(); ++i) {
    TGeoJsonFeature& feature = result.Features[i];
    if (feature.OwnId)
      continue;
    const AnsiString base = "f" + std::to_string(i + 1);
    AnsiString id = base;
    for (int k = 1; !taken.insert(id).second; ++k)
      id = base + "_" + std::to_string(k);
    feature.ObjectId = id;
  }

  auto source = std::make_shared<TGeoJsonSource>();
  source->Shapes.resize(features.size());
  for (size_t i = 0; i < features.size(); ++i) {
    const ordered_json& feature = features[i];
    const std::string place = "/features/" + std::to_string(i);
    const std::string name = FeatureName(i, feature);
    if (!feature.is_object() || !feature.contains("type") || feature["type"] != "Feature")
      Refuse(place, "a feature is an object of type \"Feature\" (" + name + ")");
    TObjectData& object = project.AddObject(GeoJsonLayerId, result.Features[i].ObjectId);
    // A feature without a geometry member is read as one whose geometry is null.
    if (feature.contains("geometry"))
      TGeometryReader(name).Read(feature["geometry"], place + "/geometry", object.Shapes);
    source->Shapes[i] = object.Shapes;
  }

  bool any = false;
  for (const auto& [id, object] : project.Objects) {
    TR7Rect bounds;
    if (!ObjectBounds(object, bounds))
      continue;
    TR7Rect& r = project.VisibleRect;
    r = any ? TR7Rect{std::min(r.X1, bounds.X1), std::min(r.Y1, bounds.Y1),
                      std::max(r.X2, bounds.X2), std::max(r.Y2, bounds.Y2)}
            : bounds;
    any = true;
  }
  source->Root = std::move(root);
  result.Source = std::move(source);
  return result;
}

// Writing back a changed feature.

ordered_json PositionJson(const TCommandData& cmd) {
  return ordered_json::array({cmd.X, cmd.Y});
}

ordered_json ShapeCoordinates(const TShapeData& shape) {
  ordered_json coordinates = ordered_json::array();
  if (shape.StyleId == GeoJsonPointStyle) {
    for (const TCommandData& cmd : shape.Commands)
      if (cmd.HasPoint())
        return PositionJson(cmd);
    return coordinates;
  }
  if (shape.StyleId == GeoJsonLineStyle) {
    for (const TCommandData& cmd : shape.Commands)
      if (cmd.HasPoint())
        coordinates.push_back(PositionJson(cmd));
    return coordinates;
  }
  // Rings: each move begins one; a close repeats its first position.
  ordered_json ring = ordered_json::array();
  for (const TCommandData& cmd : shape.Commands) {
    if (cmd.Kind == R7CmdMoveTo && !ring.empty()) {
      coordinates.push_back(std::move(ring));
      ring = ordered_json::array();
    }
    if (cmd.HasPoint())
      ring.push_back(PositionJson(cmd));
    else if ((cmd.Kind == R7CmdClose || cmd.Kind == R7CmdArcClose) && !ring.empty())
      ring.push_back(ring.front());
  }
  if (!ring.empty())
    coordinates.push_back(std::move(ring));
  return coordinates;
}

const char* SingleType(const TShapeData& shape) {
  return shape.StyleId == GeoJsonPointStyle  ? "Point"
         : shape.StyleId == GeoJsonLineStyle ? "LineString"
                                             : "Polygon";
}

// The geometry of the shapes, in the form the feature had: a single geometry for one shape, a
// Multi* for the shapes of one, a collection otherwise.
ordered_json GeometryOfShapes(const std::vector<TShapeData>& shapes, const std::string& oldType) {
  if (shapes.empty())
    return nullptr;
  const std::string multi = std::string("Multi") + SingleType(shapes[0]);
  bool sameType = true;
  for (const TShapeData& shape : shapes)
    sameType = sameType && shape.StyleId == shapes[0].StyleId;
  if (sameType && oldType == multi) {
    ordered_json coordinates = ordered_json::array();
    for (const TShapeData& shape : shapes)
      coordinates.push_back(ShapeCoordinates(shape));
    return {{"type", multi}, {"coordinates", std::move(coordinates)}};
  }
  if (shapes.size() == 1 && oldType != "GeometryCollection")
    return {{"type", SingleType(shapes[0])}, {"coordinates", ShapeCoordinates(shapes[0])}};
  ordered_json geometries = ordered_json::array();
  for (const TShapeData& shape : shapes)
    geometries.push_back({{"type", SingleType(shape)}, {"coordinates", ShapeCoordinates(shape)}});
  return {{"type", "GeometryCollection"}, {"geometries", std::move(geometries)}};
}

} // namespace

TGeoJsonProject ParseGeoJson(std::string_view text, const std::string& layerName,
                             const std::string& where) {
  const std::string prefix = where.empty() ? std::string() : Cp1251(where) + ": ";
  ordered_json root = ParseJsonText<ordered_json>(text, prefix);
  try {
    return ReadCollection(std::move(root), layerName);
  } catch (const EProjectFile& e) {
    throw EProjectFile(prefix + e.Message);
  }
}

TGeoJsonProject ReadGeoJsonFile(const std::string& path) {
  return ParseGeoJson(ReadTextFile(path), std::filesystem::path(path).stem().string(), path);
}

std::string GeoJsonOfProject(const TGeoJsonProject& loaded, const TProjectData& project) {
  const TGeoJsonSource& source = *loaded.Source;
  ordered_json root = source.Root;
  ordered_json features = ordered_json::array();
  const ordered_json& read = source.Root["features"];
  for (size_t i = 0; i < read.size(); ++i) {
    const TObjectData* object = project.FindObject(loaded.Features[i].ObjectId);
    if (object == nullptr)
      continue;
    ordered_json feature = read[i];
    if (object->Shapes != source.Shapes[i]) {
      std::string oldType;
      const ordered_json& geometry = feature.value("geometry", ordered_json());
      if (geometry.is_object() && geometry.contains("type") && geometry["type"].is_string())
        oldType = geometry["type"].get<std::string>();
      feature["geometry"] = GeometryOfShapes(object->Shapes, oldType);
      // A stale box would no longer hold the geometry.
      feature.erase("bbox");
    }
    features.push_back(std::move(feature));
  }
  root["features"] = std::move(features);
  return root.dump(2) + "\n";
}

void WriteGeoJsonFile(const std::string& path, const TGeoJsonProject& loaded,
                      const TProjectData& project) {
  WriteTextFile(path, GeoJsonOfProject(loaded, project));
}
