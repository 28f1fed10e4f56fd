#include "host/GeoJson.h"

#include "host/IdSet.h"
#include "host/JsonReader.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using ordered_json = nlohmann::ordered_json;
using namespace std::string_view_literals;

struct TGeoJsonSource {
  std::string Text;
  // The features array, from its '[' to past its ']'.
  size_t FeaturesBegin = 0;
  size_t FeaturesEnd = 0;
  // Each feature's text, and the white space before it.
  struct TSlice {
    size_t LeadBegin, Begin, End;
  };
  std::vector<TSlice> Features;
  // Prefix of the reader's messages.
  std::string Prefix;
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

const char* const NotACollection = "a GeoJSON file holds a FeatureCollection object";

// Cut to Width characters of code page 1251.
AnsiString Name(const std::string& utf8, size_t width) {
  AnsiString name = Cp1251(utf8);
  if (name.size() > width)
    name.resize(width);
  return name;
}

enum class TGeometryType {
  Point,
  LineString,
  Polygon,
  MultiPoint,
  MultiLineString,
  MultiPolygon,
  Collection
};

// Turns geometries into shapes of the three styles. Refusals name the feature.
// "feature 3" or "feature 3, id "a7"": the index is the feature's place in the array.
std::string FeatureName(size_t index, const std::string& sourceId) {
  std::string name = "feature " + std::to_string(index);
  if (!sourceId.empty())
    name += ", id " + Cp1251(sourceId);
  return name;
}

class TGeometryReader {
public:
  // The feature is named only in a message: by its place and the id read so far.
  TGeometryReader(TJsonReader& reader, size_t index, const std::string& sourceId)
      : R(reader), FIndex(index), FSourceId(sourceId) {}

  void Read(std::vector<TShapeData>& shapes) {
    if (R.Peek() == TJsonType::Null) {
      R.ReadNull();
      return;
    }
    if (R.Peek() != TJsonType::Object)
      Fail("a geometry is an object or null");
    // The type may follow the coordinates; those are then read again once it is known.
    bool haveType = false;
    TGeometryType type{};
    size_t deferred = 0;
    std::string deferredPointer;
    bool haveCoordinates = false, haveGeometries = false;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "type"sv) {
        type = ReadType();
        haveType = true;
      } else if ((name == "coordinates" || name == "geometries"sv) && !haveType) {
        (name == "coordinates" ? haveCoordinates : haveGeometries) = true;
        deferredPointer = R.Pointer();
        deferred = R.ValueStart();
        R.SkipValue();
      } else if (name == "coordinates" && type != TGeometryType::Collection) {
        haveCoordinates = true;
        ReadCoordinates(type, shapes);
      } else if (name == "geometries" && type == TGeometryType::Collection) {
        haveGeometries = true;
        ReadMembers(shapes);
      } else {
        R.SkipValue();
      }
    }
    if (!haveType)
      Fail("missing member \"type\"");
    const bool collection = type == TGeometryType::Collection;
    if (!(collection ? haveGeometries : haveCoordinates))
      Fail(std::string("missing member ") + (collection ? "\"geometries\"" : "\"coordinates\""));
    if (!deferredPointer.empty()) {
      const bool named = deferredPointer.ends_with(collection ? "/geometries" : "/coordinates");
      if (named) {
        TJsonReader again(R.Text(), R.Prefix(), deferred, deferredPointer);
        TGeometryReader member(again, FIndex, FSourceId);
        if (collection)
          member.ReadMembers(shapes);
        else
          member.ReadCoordinates(type, shapes);
      }
    }
  }

private:
  [[noreturn]] void Fail(const std::string& problem) const {
    R.Refuse(problem + " (" + FeatureName(FIndex, FSourceId) + ")");
  }

  TGeometryType ReadType() {
    if (R.Peek() != TJsonType::String)
      Fail("must be a string");
    const std::string type = R.ReadString();
    static const std::pair<const char*, TGeometryType> names[] = {
        {"Point", TGeometryType::Point},
        {"LineString", TGeometryType::LineString},
        {"Polygon", TGeometryType::Polygon},
        {"MultiPoint", TGeometryType::MultiPoint},
        {"MultiLineString", TGeometryType::MultiLineString},
        {"MultiPolygon", TGeometryType::MultiPolygon},
        {"GeometryCollection", TGeometryType::Collection},
    };
    for (const auto& [text, value] : names)
      if (type == text)
        return value;
    // The reader stands past the value: the place is the member's.
    R.Refuse("unknown geometry type " + Quoted(Cp1251(type)) + " (" +
             FeatureName(FIndex, FSourceId) + ")");
  }

  void ReadMembers(std::vector<TShapeData>& shapes) {
    RequireArray();
    R.BeginArray();
    while (R.NextItem())
      Read(shapes);
  }

  void RequireArray() {
    if (R.Peek() != TJsonType::Array)
      Fail("must be an array");
  }

  void ReadCoordinates(TGeometryType type, std::vector<TShapeData>& shapes) {
    switch (type) {
    case TGeometryType::Point:
      shapes.push_back(PointShape());
      return;
    case TGeometryType::LineString:
      shapes.push_back(LineShape());
      return;
    case TGeometryType::Polygon:
      shapes.push_back(PolygonShape());
      return;
    default:
      break;
    }
    RequireArray();
    R.BeginArray();
    while (R.NextItem())
      shapes.push_back(type == TGeometryType::MultiPoint        ? PointShape()
                       : type == TGeometryType::MultiLineString ? LineShape()
                                                                : PolygonShape());
  }

  // The first two numbers of a position; further ones (a height) are not checked. False for an
  // empty array, which only a point may be.
  bool Position(double& x, double& y) {
    // A position of two numbers, by far the most common, is read straight; anything else, and
    // any problem, by the general reading from the same place.
    const size_t start = R.Offset();
    if (R.Take("[") && R.TakeNumber(x) && R.Take(",") && R.TakeNumber(y) && R.Take("]"))
      return true;
    R.Rewind(start);
    if (R.Peek() != TJsonType::Array)
      Fail("a position is an array of at least two numbers");
    size_t count = 0;
    R.BeginArray();
    while (R.NextItem()) {
      if (R.Peek() != TJsonType::Number)
        Fail("must be a number");
      const double value = R.ReadNumber().Value;
      if (count == 0)
        x = value;
      else if (count == 1)
        y = value;
      ++count;
    }
    if (count == 0)
      return false;
    if (count < 2)
      Fail("a position is an array of at least two numbers");
    return true;
  }

  TShapeData PointShape() {
    TShapeData shape{GeoJsonPointStyle, {}};
    double x = 0, y = 0;
    // An empty position is an empty geometry.
    if (Position(x, y))
      shape.Commands.push_back(TCommandData::MoveTo(x, y));
    return shape;
  }

  TShapeData LineShape() {
    TShapeData shape{GeoJsonLineStyle, {}};
    AddPositions(false, shape.Commands);
    return shape;
  }

  // Each ring a move, its lines and a close; the ring's repeated last position is the close.
  TShapeData PolygonShape() {
    TShapeData shape{GeoJsonAreaStyle, {}};
    RequireArray();
    R.BeginArray();
    while (R.NextItem())
      AddPositions(true, shape.Commands);
    return shape;
  }

  void AddPositions(bool ring, std::vector<TCommandData>& commands) {
    RequireArray();
    FPoints.clear();
    R.BeginArray();
    while (R.NextItem()) {
      double x = 0, y = 0;
      if (!Position(x, y))
        Fail("a position is an array of at least two numbers");
      FPoints.emplace_back(x, y);
    }
    if (FPoints.empty())
      return;
    commands.reserve(commands.size() + FPoints.size() + 1);
    if (ring && FPoints.size() > 1 && FPoints.back() == FPoints.front())
      FPoints.pop_back();
    commands.push_back(TCommandData::MoveTo(FPoints[0].first, FPoints[0].second));
    for (size_t i = 1; i < FPoints.size(); ++i)
      commands.push_back(TCommandData::LineTo(FPoints[i].first, FPoints[i].second));
    if (ring)
      commands.push_back(TCommandData::Close());
  }

  TJsonReader& R;
  size_t FIndex;
  const std::string& FSourceId;
  std::vector<std::pair<double, double>> FPoints;
};

// What one feature gave before the ids are handed out.
struct TReadFeature {
  std::string SourceId;
  // The id as an object id, when it fits: a string or an integer of 1 to 15 characters of
  // code page 1251.
  bool Fits = false;
  AnsiString Id;
  std::vector<TShapeData> Shapes;
};

TReadFeature ReadFeature(TJsonReader& R, size_t index) {
  TReadFeature feature;
  if (R.Peek() != TJsonType::Object)
    R.Refuse("a feature is an object of type \"Feature\" (" + FeatureName(index, "") + ")");
  bool isFeature = false;
  R.BeginObject();
  std::string member;
  while (R.NextMember(member)) {
    if (member == "type"sv) {
      if (R.Peek() == TJsonType::String)
        isFeature = R.ReadString() == "Feature";
      else
        R.SkipValue();
    } else if (member == "id"sv) {
      const size_t begin = R.ValueStart();
      const TJsonType type = R.Peek();
      std::string text;
      if (type == TJsonType::String) {
        text = R.ReadString();
        feature.Fits = true;
      } else if (type == TJsonType::Number) {
        feature.Fits = R.ReadNumber().IsInteger;
      } else {
        R.SkipValue();
      }
      feature.SourceId = std::string(R.Text().substr(begin, R.Offset() - begin));
      if (type == TJsonType::Number)
        text = feature.SourceId;
      feature.Fits = feature.Fits && ExactCp1251(text, feature.Id) && !feature.Id.empty() &&
                     feature.Id.size() <= IdWidth;
    } else if (member == "geometry"sv) {
      // A feature without a geometry member is read as one whose geometry is null.
      TGeometryReader(R, index, feature.SourceId).Read(feature.Shapes);
    } else {
      R.SkipValue();
    }
  }
  if (!isFeature)
    R.Refuse("a feature is an object of type \"Feature\" (" + FeatureName(index, feature.SourceId) +
             ")");
  return feature;
}

void AddStyles(TProjectData& project) {
  project.AddStyle(GeoJsonAreaStyle, 1, AreaMinVertices);
  project.AddStyle(GeoJsonLineStyle, 1, LineMinVertices);
  project.AddStyle(GeoJsonPointStyle, 1).Elements.push_back(PointElement);
}

// Features keep their own ids, first come first served; the others get "f" and their number
// from 1, moved on past any id that is taken.
void HandOutIds(std::vector<TReadFeature>& read, std::vector<TGeoJsonFeature>& features) {
  features.resize(read.size());
  // Views of the ids in Features, which is not resized from here on.
  TIdSet taken;
  taken.Reserve(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    features[i].SourceId = std::move(read[i].SourceId);
    if (read[i].Fits) {
      features[i].ObjectId = std::move(read[i].Id);
      features[i].OwnId = taken.Insert(features[i].ObjectId);
    }
  }
  for (size_t i = 0; i < read.size(); ++i) {
    if (features[i].OwnId)
      continue;
    const AnsiString base = "f" + std::to_string(i + 1);
    AnsiString id = base;
    // A made-up id is checked against the ids taken so far before it is kept.
    for (int k = 1; taken.Contains(id); ++k)
      id = base + "_" + std::to_string(k);
    features[i].ObjectId = std::move(id);
    taken.Insert(features[i].ObjectId);
  }
}

TGeoJsonProject ReadCollection(std::string text, const std::string& layerName,
                               const std::string& prefix) {
  auto source = std::make_shared<TGeoJsonSource>();
  source->Text = std::move(text);
  source->Prefix = prefix;
  TJsonReader R(source->Text, prefix);
  if (R.Peek() != TJsonType::Object)
    R.Refuse(NotACollection);
  bool isCollection = false, haveFeatures = false;
  std::vector<TReadFeature> read;
  R.BeginObject();
  std::string member;
  while (R.NextMember(member)) {
    if (member == "type"sv) {
      isCollection = R.Peek() == TJsonType::String && R.ReadString() == "FeatureCollection";
      if (!isCollection)
        R.Refuse(NotACollection);
    } else if (member == "features"sv) {
      haveFeatures = true;
      source->FeaturesBegin = R.ValueStart();
      if (R.Peek() != TJsonType::Array)
        R.Refuse("must be an array");
      R.BeginArray();
      size_t lead = source->FeaturesBegin + 1;
      while (R.NextItem()) {
        const size_t begin = R.ValueStart();
        read.push_back(ReadFeature(R, read.size()));
        source->Features.push_back({lead, begin, R.Offset()});
        lead = R.Text().find(',', R.Offset()) + 1;
      }
      source->FeaturesEnd = R.Offset();
    } else {
      R.SkipValue();
    }
  }
  R.Finish();
  if (!isCollection)
    throw EProjectFile(prefix + "/: " + NotACollection);
  if (!haveFeatures)
    throw EProjectFile(prefix + "/: missing member \"features\"");

  TGeoJsonProject result;
  TProjectData& project = result.Project;
  AddStyles(project);
  project.AddMap(GeoJsonMapId, Name(layerName, MapNameWidth));
  project.AddLayer(GeoJsonMapId, GeoJsonLayerId, Name(layerName, LayerNameWidth));
  project.CurrentMap = GeoJsonMapId;
  project.CurrentLayer = GeoJsonLayerId;
  HandOutIds(read, result.Features);
  project.Objects.reserve(read.size());
  project.FindLayer(GeoJsonLayerId)->Objects.reserve(read.size());
  bool any = false;
  for (size_t i = 0; i < read.size(); ++i) {
    TObjectData& object = project.AddObject(GeoJsonLayerId, result.Features[i].ObjectId);
    object.Shapes = std::move(read[i].Shapes);
    // The view shows every feature.
    TR7Rect bounds;
    if (!ObjectBounds(object, bounds))
      continue;
    TR7Rect& r = project.VisibleRect;
    r = any ? TR7Rect{std::min(r.X1, bounds.X1), std::min(r.Y1, bounds.Y1),
                      std::max(r.X2, bounds.X2), std::max(r.Y2, bounds.Y2)}
            : bounds;
    any = true;
  }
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

TGeoJsonProject ParseGeoJson(std::string text, const std::string& layerName,
                             const std::string& where) {
  return ReadCollection(std::move(text), layerName,
                        where.empty() ? std::string() : Cp1251(where) + ": ");
}

TGeoJsonProject ReadGeoJsonFile(const std::string& path) {
  return ParseGeoJson(ReadTextFile(path), std::filesystem::path(path).stem().string(), path);
}

// The shapes of feature Index as they were read, read again from the kept text.
std::vector<TShapeData> ShapesAsRead(const TGeoJsonSource& source, size_t index) {
  TJsonReader again(source.Text, source.Prefix, source.Features[index].Begin,
                    "/features/" + std::to_string(index));
  return ReadFeature(again, index).Shapes;
}

std::string GeoJsonOfProject(const TGeoJsonProject& loaded, const TProjectData& project) {
  const TGeoJsonSource& source = *loaded.Source;
  const std::string_view text = source.Text;
  std::vector<const TObjectData*> objects;
  std::vector<bool> unchanged;
  bool same = true;
  for (size_t i = 0; i < source.Features.size(); ++i) {
    objects.push_back(project.FindObject(loaded.Features[i].ObjectId));
    unchanged.push_back(objects[i] != nullptr && objects[i]->Shapes == ShapesAsRead(source, i));
    same = same && unchanged[i];
  }
  if (same)
    return source.Text;

  std::string out(text.substr(0, source.FeaturesBegin + 1));
  bool first = true;
  for (size_t i = 0; i < source.Features.size(); ++i) {
    if (objects[i] == nullptr)
      continue;
    const TGeoJsonSource::TSlice& slice = source.Features[i];
    if (!first)
      out += ',';
    // The first feature written keeps the space that followed the bracket.
    const TGeoJsonSource::TSlice& lead = first ? source.Features[0] : slice;
    out += text.substr(lead.LeadBegin, lead.Begin - lead.LeadBegin);
    first = false;
    const std::string_view feature = text.substr(slice.Begin, slice.End - slice.Begin);
    if (unchanged[i]) {
      out += feature;
      continue;
    }
    ordered_json changed = ordered_json::parse(feature);
    std::string oldType;
    if (changed.contains("geometry") && changed["geometry"].is_object() &&
        changed["geometry"].contains("type") && changed["geometry"]["type"].is_string())
      oldType = changed["geometry"]["type"].get<std::string>();
    changed["geometry"] = GeometryOfShapes(objects[i]->Shapes, oldType);
    // A stale box would no longer hold the geometry.
    changed.erase("bbox");
    out += changed.dump();
  }
  const size_t tail =
      source.Features.empty() ? source.FeaturesBegin + 1 : source.Features.back().End;
  out += text.substr(tail);
  return out;
}

void WriteGeoJsonFile(const std::string& path, const TGeoJsonProject& loaded,
                      const TProjectData& project) {
  WriteTextFile(path, GeoJsonOfProject(loaded, project));
}
