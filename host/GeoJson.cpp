#include "host/GeoJson.h"

#include "host/IdSet.h"
#include "host/JsonReader.h"
#include "host/SourceText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

using ordered_json = nlohmann::ordered_json;
using namespace std::string_view_literals;

struct TGeoJsonSource {
  std::shared_ptr<const TSourceText> Text;
  // Where the features array begins (its '[').
  size_t FeaturesBegin = 0;
  // Each feature's text.
  struct TSlice {
    size_t Begin, End;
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

bool GeometryTypeOf(const std::string& name, TGeometryType& type) {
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
    if (name == text) {
      type = value;
      return true;
    }
  return false;
}

// Turns geometries into shapes of the three styles. Refusals name the feature.
// "feature 3" or "feature 3, id "a7"": the index is the feature's place in the array.
std::string FeatureName(size_t index, const std::string& sourceId) {
  std::string name = "feature " + std::to_string(index);
  if (!sourceId.empty())
    name += ", id " + Cp1251(sourceId);
  return name;
}

// Whether the objects of a feature's geometry are collections, by where they begin, for the
// collections that name their members before their type. The first such collection finds the
// types of every object inside it in one pass, so that each level is read once, not once more
// per level above it.
class TCollectionsAhead {
public:
  // Whether the object that begins at Begin names its type "GeometryCollection"; R stands at
  // a member of that object.
  bool IsCollection(const TJsonReader& R, size_t begin) {
    if (!FCollection.contains(begin))
      Survey(R, begin);
    return FCollection.at(begin);
  }

private:
  void Survey(const TJsonReader& R, size_t begin) {
    std::string pointer = R.Pointer();
    pointer.resize(pointer.rfind('/'));
    // Where each open object began; arrays are NoObject.
    constexpr size_t NoObject = SIZE_MAX;
    std::vector<size_t> open;
    TJsonReader walk(R, begin, pointer);
    std::string name;
    do {
      if (!open.empty()) {
        const size_t top = open.back();
        if (!(top == NoObject ? walk.NextItem() : walk.NextMember(name))) {
          if (top != NoObject)
            FCollection.try_emplace(top, false);
          open.pop_back();
          continue;
        }
        if (top != NoObject && name == "type"sv && walk.Peek() == TJsonType::String) {
          FCollection.try_emplace(top, walk.ReadString() == "GeometryCollection");
          continue;
        }
      }
      const size_t at = walk.ValueStart();
      switch (walk.Peek()) {
      case TJsonType::Object:
        walk.BeginObject();
        open.push_back(at);
        break;
      case TJsonType::Array:
        walk.BeginArray();
        open.push_back(NoObject);
        break;
      default:
        walk.SkipValue();
        break;
      }
    } while (!open.empty());
  }

  std::unordered_map<size_t, bool> FCollection;
};

// The positions of one line or ring as read, kept from one to the next for their memory.
using TPositions = std::vector<std::pair<double, double>>;

class TGeometryReader {
public:
  // The feature is named only in a message: by its place and the id read so far.
  TGeometryReader(TJsonReader& reader, size_t index, const std::string& sourceId,
                  TPositions& points)
      : R(reader), FIndex(index), FSourceId(sourceId), FPoints(points) {}

  void Read(std::vector<TShapeData>& shapes) {
    if (R.Peek() == TJsonType::Null) {
      R.ReadNull();
      return;
    }
    if (R.Peek() != TJsonType::Object)
      Fail("a geometry is an object or null");
    // The type may follow the coordinates; those are then read again once it is known. Members
    // of a collection are read in place once it is known ahead to be one.
    bool haveType = false;
    TGeometryType type{};
    size_t deferred = 0;
    std::string deferredPointer;
    bool haveCoordinates = false, haveGeometries = false;
    const size_t begin = R.ValueStart();
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "type"sv) {
        type = ReadType();
        haveType = true;
      } else if (name == "geometries"sv && !haveType) {
        haveGeometries = true;
        if (FAhead.IsCollection(R, begin))
          ReadMembers(shapes);
        else
          R.SkipValue();
      } else if (name == "coordinates"sv && !haveType) {
        haveCoordinates = true;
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
    if (!deferredPointer.empty() && !collection) {
      TJsonReader again(R, deferred, deferredPointer);
      TGeometryReader(again, FIndex, FSourceId, FPoints).ReadCoordinates(type, shapes);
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
    TGeometryType value;
    if (GeometryTypeOf(type, value))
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
    // any problem, by the general reading from the same place, which also refuses a position
    // nested too deep.
    const size_t start = R.Offset();
    if (R.Depth() < MaxJsonDepth && R.Take("[") && R.TakeNumber(x) && R.Take(",") &&
        R.TakeNumber(y) && R.Take("]"))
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

  void AddPositions(bool ring, TCommandList& commands) {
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
    if (ring && FPoints.size() > 1 && FPoints.back() == FPoints.front())
      FPoints.pop_back();
    commands.reserve(commands.size() + FPoints.size() + (ring ? 1 : 0));
    commands.push_back(TCommandData::MoveTo(FPoints[0].first, FPoints[0].second));
    for (size_t i = 1; i < FPoints.size(); ++i)
      commands.push_back(TCommandData::LineTo(FPoints[i].first, FPoints[i].second));
    if (ring)
      commands.push_back(TCommandData::Close());
  }

  TJsonReader& R;
  size_t FIndex;
  const std::string& FSourceId;
  TPositions& FPoints;
  TCollectionsAhead FAhead;
};

// Reads a feature's id into Feature (its own id as ObjectId, where it fits: a string or an integer
// of 1 to 15 characters of code page 1251; whether it does is the answer) and its geometry into
// Shapes.
bool ReadFeature(TJsonReader& R, size_t index, TGeoJsonFeature& feature,
                 std::vector<TShapeData>& shapes, TPositions& points) {
  bool fits = false;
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
        fits = true;
      } else if (type == TJsonType::Number) {
        fits = R.ReadNumber().IsInteger;
      } else {
        R.SkipValue();
      }
      feature.SourceId = std::string(R.Text().substr(begin, R.Offset() - begin));
      if (type == TJsonType::Number)
        text = feature.SourceId;
      // An id with a NUL character would be cut short wherever the host hands it out.
      fits = fits && ExactCp1251(text, feature.ObjectId) && !feature.ObjectId.empty() &&
             feature.ObjectId.size() <= IdWidth && feature.ObjectId.find('\0') == AnsiString::npos;
    } else if (member == "geometry"sv) {
      // A feature without a geometry member is read as one whose geometry is null.
      TGeometryReader(R, index, feature.SourceId, points).Read(shapes);
    } else {
      R.SkipValue();
    }
  }
  if (!isFeature)
    R.Refuse("a feature is an object of type \"Feature\" (" + FeatureName(index, feature.SourceId) +
             ")");
  return fits;
}

// The shapes of the feature read again.
std::vector<TShapeData> FeatureShapes(TJsonReader& R, size_t index) {
  TGeoJsonFeature feature;
  std::vector<TShapeData> shapes;
  TPositions points;
  ReadFeature(R, index, feature, shapes, points);
  return shapes;
}

void AddStyles(TProjectData& project) {
  project.AddStyle(GeoJsonAreaStyle, 1, AreaMinVertices);
  project.AddStyle(GeoJsonLineStyle, 1, LineMinVertices);
  project.AddStyle(GeoJsonPointStyle, 1).Elements.push_back(PointElement);
}

// How many features ahead an id's slot is fetched while the ids go into a table.
constexpr size_t IdLookahead = 8;

// Features keep their own ids, first come first served; the others get "f" and their number
// from 1, moved on past any id that is taken.
// Fits tells the features whose ObjectId is their own id as read.
void HandOutIds(const std::vector<bool>& fits, std::vector<TGeoJsonFeature>& features) {
  // Views of the ids in Features, which is not resized from here on.
  TIdSet taken;
  taken.Reserve(features.size());
  for (size_t i = 0; i < features.size(); ++i) {
    if (i + IdLookahead < features.size() && fits[i + IdLookahead])
      taken.Prefetch(features[i + IdLookahead].ObjectId);
    if (fits[i])
      features[i].OwnId = taken.Insert(features[i].ObjectId);
  }
  for (size_t i = 0; i < features.size(); ++i) {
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

TGeoJsonProject ReadCollection(std::string_view text, const std::string& layerName,
                               const std::string& prefix, const std::string& rereadPath,
                               TTextBuffer* release) {
  auto source = std::make_shared<TGeoJsonSource>();
  source->Prefix = prefix;
  TJsonReader R(text, prefix);
  // The text of a file that can be read again is given back behind the features read, its
  // digest taken first, so that the text and the objects made of it are not held whole at once.
  std::shared_ptr<TSourceText> again;
  std::optional<TTextGivenBack> givenBack;
  if (release != nullptr && !rereadPath.empty())
    again = TSourceText::OpenAgain(rereadPath, text.size(), prefix);
  if (again)
    givenBack.emplace(*release);
  if (R.Peek() != TJsonType::Object)
    R.Refuse(NotACollection);
  bool isCollection = false, haveFeatures = false;
  TGeoJsonProject result;
  std::vector<TGeoJsonFeature>& features = result.Features;
  // Each feature's shapes, and whether its id fits an object id, until the ids are handed out.
  std::vector<std::vector<TShapeData>> shapes;
  std::vector<bool> fits;
  TPositions points;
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
      while (R.NextItem()) {
        const size_t begin = R.ValueStart();
        features.emplace_back();
        shapes.emplace_back();
        fits.push_back(ReadFeature(R, features.size() - 1, features.back(), shapes.back(), points));
        source->Features.push_back({begin, R.Offset()});
        // Up to the features array the text stays: the pointers of messages name its member.
        if (givenBack)
          givenBack->Step(R, source->FeaturesBegin + 1);
      }
    } else {
      R.SkipValue();
    }
  }
  R.Finish();
  if (!isCollection)
    throw EProjectFile(prefix + "/: " + NotACollection);
  if (!haveFeatures)
    throw EProjectFile(prefix + "/: missing member \"features\"");

  TProjectData& project = result.Project;
  AddStyles(project);
  project.AddMap(GeoJsonMapId, Name(layerName, MapNameWidth));
  project.AddLayer(GeoJsonMapId, GeoJsonLayerId, Name(layerName, LayerNameWidth));
  project.CurrentMap = GeoJsonMapId;
  project.CurrentLayer = GeoJsonLayerId;
  HandOutIds(fits, features);
  fits = std::vector<bool>();
  project.Objects.reserve(features.size());
  project.FindLayer(GeoJsonLayerId)->Objects.reserve(features.size());
  bool any = false;
  for (size_t i = 0; i < features.size(); ++i) {
    if (i + IdLookahead < features.size())
      project.Objects.Prefetch(features[i + IdLookahead].ObjectId);
    TObjectData& object = project.AddObject(GeoJsonLayerId, features[i].ObjectId);
    object.Shapes = std::move(shapes[i]);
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
  // Kept for writing the collection back: a file to be read again, else the text itself.
  if (again) {
    again->Seal(givenBack->Digest());
    source->Text = std::move(again);
  } else {
    source->Text = rereadPath.empty() ? TSourceText::Held(text)
                                      : TSourceText::Reopenable(rereadPath, text, prefix);
  }
  result.Source = std::move(source);
  return result;
}

// Writing back a changed feature: its text with the positions and members that the change
// deleted taken out, every other byte as it was.

struct TSpan {
  size_t Begin = 0;
  size_t End = 0;
};

// Bytes [Begin, End) of a feature's text replaced by Text.
struct TEdit {
  size_t Begin;
  size_t End;
  std::string Text;
};

// The items of the array that begins at At.
std::vector<TSpan> ItemsAt(std::string_view text, size_t at) {
  TJsonReader R(text, {}, at);
  std::vector<TSpan> items;
  R.BeginArray();
  while (R.NextItem()) {
    const size_t begin = R.ValueStart();
    R.SkipValue();
    items.push_back({begin, R.Offset()});
  }
  return items;
}

struct TMemberText {
  std::string Name;
  // From the name's opening quote to past the value.
  TSpan Whole;
  size_t Value;
};

// The members of the object that begins at At.
std::vector<TMemberText> MembersAt(std::string_view text, size_t at) {
  TJsonReader R(text, {}, at);
  std::vector<TMemberText> members;
  R.BeginObject();
  size_t after = R.Offset();
  std::string name;
  while (R.NextMember(name)) {
    // Only white space and a comma stand between the last value and the name.
    const size_t begin = text.find('"', after);
    const size_t value = R.ValueStart();
    R.SkipValue();
    members.push_back({name, {begin, R.Offset()}, value});
    after = R.Offset();
  }
  return members;
}

const TMemberText* FindMember(const std::vector<TMemberText>& members, std::string_view name) {
  for (const TMemberText& member : members)
    if (member.Name == name)
      return &member;
  return nullptr;
}

// Takes the items that Keep does not hold out of a list of items separated by commas: those
// before the first kept item with the separators after them, the others with the separators
// before them, so that what stays is written as it was.
void RemoveItems(const std::vector<TSpan>& items, const std::vector<bool>& keep,
                 std::vector<TEdit>& edits) {
  size_t i = 0;
  while (i < items.size() && !keep[i])
    ++i;
  if (i == items.size()) {
    if (!items.empty())
      edits.push_back({items.front().Begin, items.back().End, {}});
    return;
  }
  if (i > 0)
    edits.push_back({items.front().Begin, items[i].Begin, {}});
  size_t lastKept = i;
  for (++i; i < items.size(); ++i) {
    if (keep[i]) {
      lastKept = i;
      continue;
    }
    size_t last = i;
    while (last + 1 < items.size() && !keep[last + 1])
      ++last;
    edits.push_back({items[lastKept].End, items[last].End, {}});
    i = last;
  }
}

void RemoveMember(const std::vector<TMemberText>& members, const TMemberText& gone,
                  std::vector<TEdit>& edits) {
  std::vector<TSpan> spans;
  std::vector<bool> keep;
  for (const TMemberText& member : members) {
    spans.push_back(member.Whole);
    keep.push_back(&member != &gone);
  }
  RemoveItems(spans, keep, edits);
}

std::string WithEdits(std::string_view text, std::vector<TEdit> edits) {
  std::sort(edits.begin(), edits.end(),
            [](const TEdit& a, const TEdit& b) { return a.Begin < b.Begin; });
  std::string out;
  size_t at = 0;
  for (const TEdit& edit : edits) {
    out += text.substr(at, edit.Begin - at);
    out += edit.Text;
    at = edit.End;
  }
  out += text.substr(at);
  return out;
}

// The shapes as read are the geometry's slots in order: the coordinates of a single geometry,
// each member of a Multi*, the slots of a collection's members. The shapes now must be some of
// them, each with some of its commands: the edits delete the rest from the text. With Rewrite, a
// slot that must hold the next shape now but cannot by deletions is written anew from it instead.
class TDeletions {
public:
  TDeletions(std::string_view text, const std::vector<TShapeData>& asRead,
             const std::vector<TShapeData>& now, bool rewrite)
      : FText(text), FAsRead(asRead), FNow(now), FRewrite(rewrite) {}

  // False when the shapes now are not the shapes as read less some commands and shapes.
  bool Find(size_t geometry) {
    bool removed = false;
    return Geometry(geometry, false, removed) && !removed && FNext == FNow.size();
  }

  std::vector<TEdit> Edits;

private:
  // A member of a collection whose only slot is gone goes with it (Removed); a geometry not in
  // a collection cannot go.
  bool Geometry(size_t at, bool inCollection, bool& removed) {
    TJsonReader R(FText, {}, at);
    if (R.Peek() == TJsonType::Null)
      return true;
    const std::vector<TMemberText> members = MembersAt(FText, at);
    const TMemberText* typeMember = FindMember(members, "type");
    if (typeMember == nullptr)
      return false;
    TJsonReader typeReader(FText, {}, typeMember->Value);
    TGeometryType type;
    if (!GeometryTypeOf(typeReader.ReadString(), type))
      return false;
    const TMemberText* content =
        FindMember(members, type == TGeometryType::Collection ? "geometries" : "coordinates");
    if (content == nullptr)
      return false;
    const size_t editsBefore = Edits.size();
    if (type == TGeometryType::Collection || type == TGeometryType::MultiPoint ||
        type == TGeometryType::MultiLineString || type == TGeometryType::MultiPolygon) {
      const std::vector<TSpan> items = ItemsAt(FText, content->Value);
      std::vector<bool> keep(items.size(), true);
      for (size_t i = 0; i < items.size(); ++i) {
        bool gone = false;
        if (type == TGeometryType::Collection ? !Geometry(items[i].Begin, true, gone)
                                              : !Slot(SingleOf(type), items[i], gone))
          return false;
        keep[i] = !gone;
      }
      RemoveItems(items, keep, Edits);
    } else {
      bool gone = false;
      if (!Slot(type, {content->Value, content->Whole.End}, gone) || (gone && !inCollection))
        return false;
      removed = gone;
    }
    // A box of a geometry that lost positions or members may be stale.
    if (!removed && Edits.size() > editsBefore)
      if (const TMemberText* box = FindMember(members, "bbox"))
        RemoveMember(members, *box, Edits);
    return true;
  }

  static TGeometryType SingleOf(TGeometryType multi) {
    return multi == TGeometryType::MultiPoint        ? TGeometryType::Point
           : multi == TGeometryType::MultiLineString ? TGeometryType::LineString
                                                     : TGeometryType::Polygon;
  }

  static const char* StyleOf(TGeometryType single) {
    return single == TGeometryType::Point        ? GeoJsonPointStyle
           : single == TGeometryType::LineString ? GeoJsonLineStyle
                                                 : GeoJsonAreaStyle;
  }

  // The next slot: kept, less some positions, when the next shape now is made of its commands;
  // else gone.
  bool Slot(TGeometryType type, TSpan value, bool& gone) {
    if (FSlot >= FAsRead.size())
      return false;
    const TShapeData& old = FAsRead[FSlot++];
    std::vector<TEdit> edits;
    gone = FNext == FNow.size() || !Positions(type, value.Begin, old, FNow[FNext], edits);
    // Fewer slots are left than shapes: this one must hold the next.
    if (gone && FRewrite && FNext < FNow.size() && FAsRead.size() - FSlot < FNow.size() - FNext) {
      if (FNow[FNext].StyleId != StyleOf(type))
        return false;
      edits = {{value.Begin, value.End, Rewritten(type, value, old, FNow[FNext])}};
      gone = false;
    }
    if (!gone) {
      ++FNext;
      Edits.insert(Edits.end(), edits.begin(), edits.end());
    }
    return true;
  }

  // Where each command of a shape as read came from: its ring (the line's positions for a
  // LineString) and position; a ring written open has no position for its close.
  struct TLayout {
    std::vector<TSpan> RingItems;
    std::vector<std::vector<TSpan>> Rings;
    struct TPlace {
      size_t Ring, Position;
      bool HasPosition;
      // The index in the shape as read of the move that began the ring.
      size_t RingStart;
    };
    std::vector<TPlace> Places;
  };

  bool Layout(TGeometryType type, size_t at, const TShapeData& old, TLayout& layout) const {
    if (type == TGeometryType::LineString) {
      layout.Rings.push_back(ItemsAt(FText, at));
    } else {
      layout.RingItems = ItemsAt(FText, at);
      for (const TSpan& ring : layout.RingItems)
        layout.Rings.push_back(ItemsAt(FText, ring.Begin));
    }
    size_t c = 0;
    for (size_t r = 0; r < layout.Rings.size(); ++r) {
      const size_t n = layout.Rings[r].size();
      if (n == 0)
        continue;
      if (c >= old.Commands.size() || old.Commands[c].Kind != R7CmdMoveTo)
        return false;
      const size_t start = c;
      size_t points = 0;
      while (c < old.Commands.size() && old.Commands[c].HasPoint() &&
             (points == 0 || old.Commands[c].Kind != R7CmdMoveTo)) {
        layout.Places.push_back({r, points++, true, start});
        ++c;
      }
      if (type == TGeometryType::Polygon) {
        // The repeated last position was read as the close.
        if (c >= old.Commands.size() || old.Commands[c].Kind != R7CmdClose ||
            (points != n && points + 1 != n))
          return false;
        layout.Places.push_back({r, points, points + 1 == n, start});
        ++c;
      } else if (points != n) {
        return false;
      }
    }
    return c == old.Commands.size();
  }

  bool Positions(TGeometryType type, size_t at, const TShapeData& old, const TShapeData& now,
                 std::vector<TEdit>& edits) const {
    if (old.StyleId != now.StyleId)
      return false;
    if (now.Commands.empty() || type == TGeometryType::Point)
      return now.Commands == old.Commands;
    TLayout layout;
    if (!Layout(type, at, old, layout))
      return false;
    // The earliest command as read that each command now can be, so that of two commands at
    // one point the later goes. A close may be a line back to its ring's start that took the
    // place of the close after it.
    std::vector<bool> matched(old.Commands.size(), false), closes(old.Commands.size(), false);
    size_t next = 0;
    for (size_t i = 0; i < old.Commands.size() && next < now.Commands.size(); ++i) {
      const TCommandData& want = now.Commands[next];
      const TCommandData& was = old.Commands[i];
      const TCommandData start = old.Commands[layout.Places[i].RingStart];
      closes[i] = want.Kind == R7CmdClose && was.Kind == R7CmdLineTo && was.X == start.X &&
                  was.Y == start.Y;
      if (want == was || closes[i]) {
        matched[i] = true;
        ++next;
      }
    }
    if (next != now.Commands.size())
      return false;
    const std::vector<std::vector<TSpan>>& rings = layout.Rings;
    std::vector<std::vector<bool>> keep(rings.size());
    for (size_t r = 0; r < rings.size(); ++r)
      keep[r].assign(rings[r].size(), true);
    for (size_t i = 0; i < layout.Places.size(); ++i)
      if (layout.Places[i].HasPosition)
        keep[layout.Places[i].Ring][layout.Places[i].Position] = matched[i];
    for (size_t i = 0; i < layout.Places.size(); ++i)
      if (closes[i])
        KeepRingClosed(rings[layout.Places[i].Ring], layout.Places[i].Position,
                       keep[layout.Places[i].Ring]);
    std::vector<bool> ringKept(rings.size(), true);
    for (size_t r = 0; r < rings.size(); ++r) {
      ringKept[r] = rings[r].empty() || std::count(keep[r].begin(), keep[r].end(), true) > 0;
      if (ringKept[r])
        RemoveItems(rings[r], keep[r], edits);
    }
    if (type == TGeometryType::Polygon)
      RemoveItems(layout.RingItems, ringKept, edits);
    return true;
  }

  // A line back to its ring's start (at Position) took the place of the close after it, so
  // the later of the two, the ring's closing position, goes. Where that closing position was
  // the first as written, heights included, and the line's position is not, the line's goes
  // instead: the ring stays closed by a position identical to its first, as GeoJSON asks.
  void KeepRingClosed(const std::vector<TSpan>& ring, size_t position,
                      std::vector<bool>& keep) const {
    const size_t closing = ring.size() - 1;
    if (closing == position || keep[closing])
      return;
    const std::vector<double> first = NumbersAt(ring[0].Begin);
    if (NumbersAt(ring[closing].Begin) == first && NumbersAt(ring[position].Begin) != first) {
      keep[closing] = true;
      keep[position] = false;
    }
  }

  std::vector<double> NumbersAt(size_t at) const {
    TJsonReader R(FText, {}, at);
    std::vector<double> numbers;
    R.BeginArray();
    while (R.NextItem())
      numbers.push_back(R.ReadNumber().Value);
    return numbers;
  }

  // The coordinates of the slot made from the shape now: each position as written where the
  // shape as read has one at that point further on (so its height stays), else two numbers.
  std::string Rewritten(TGeometryType type, TSpan value, const TShapeData& old,
                        const TShapeData& now) const {
    struct TOldPosition {
      double X, Y;
      std::string_view Text;
    };
    std::vector<TOldPosition> positions;
    TLayout layout;
    if (type == TGeometryType::Point) {
      if (!old.Commands.empty())
        positions.push_back({old.Commands[0].X, old.Commands[0].Y,
                             FText.substr(value.Begin, value.End - value.Begin)});
    } else if (Layout(type, value.Begin, old, layout)) {
      for (size_t i = 0; i < layout.Places.size(); ++i) {
        const auto& place = layout.Places[i];
        const TCommandData point = old.Commands[old.Commands[i].HasPoint() ? i : place.RingStart];
        const TSpan span = layout.Rings[place.Ring][place.Position];
        if (place.HasPosition)
          positions.push_back({point.X, point.Y, FText.substr(span.Begin, span.End - span.Begin)});
      }
    }
    size_t from = 0;
    auto position = [&](double x, double y) {
      for (size_t k = from; k < positions.size(); ++k)
        if (positions[k].X == x && positions[k].Y == y) {
          from = k + 1;
          return std::string(positions[k].Text);
        }
      return "[" + JsonNumber(x) + ", " + JsonNumber(y) + "]";
    };
    if (type == TGeometryType::Point)
      return now.Commands.empty() ? "[]" : position(now.Commands[0].X, now.Commands[0].Y);
    std::string text = "[";
    bool firstRing = true, firstPosition = true, open = false;
    // A copy: the commands are handed out by value, one at a time.
    std::optional<TCommandData> start;
    for (const TCommandData& cmd : now.Commands) {
      if (type == TGeometryType::Polygon && (cmd.Kind == R7CmdMoveTo || !start)) {
        if (open)
          text += "]";
        text += firstRing ? "[" : ", [";
        firstRing = false;
        firstPosition = true;
        open = true;
        start = cmd;
      }
      if (!cmd.HasPoint() && !start)
        continue;
      const TCommandData& point = cmd.HasPoint() ? cmd : *start;
      text += (firstPosition ? "" : ", ") + position(point.X, point.Y);
      firstPosition = false;
    }
    if (open)
      text += "]";
    return text + "]";
  }

  static std::string JsonNumber(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  }

  std::string_view FText;
  const std::vector<TShapeData>& FAsRead;
  const std::vector<TShapeData>& FNow;
  bool FRewrite;
  size_t FSlot = 0;
  size_t FNext = 0;
};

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

bool ReadsAs(const std::string& feature, size_t index, const std::vector<TShapeData>& shapes) {
  try {
    TJsonReader R(feature, {});
    return FeatureShapes(R, index) == shapes;
  } catch (const EProjectFile&) {
    return false;
  }
}

// The shapes as GeoJSON can hold them: a ring of an area that is a lone move (its close deleted)
// cannot be a ring of a Polygon, and goes.
std::vector<TShapeData> WritableShapes(std::vector<TShapeData> shapes) {
  for (TShapeData& shape : shapes) {
    if (shape.StyleId != GeoJsonAreaStyle)
      continue;
    TCommandList& commands = shape.Commands;
    for (size_t i = 0; i < commands.size();) {
      const bool lone = commands[i].Kind == R7CmdMoveTo &&
                        (i + 1 == commands.size() || commands[i + 1].Kind == R7CmdMoveTo);
      if (lone && commands.size() > 1)
        commands.erase(i);
      else
        ++i;
    }
  }
  return shapes;
}

// Feature Index, whose shapes AsRead are now Now, as written back. A stale box of the feature is
// dropped.
std::string ChangedFeature(std::string_view text, size_t index,
                           const std::vector<TShapeData>& asRead,
                           const std::vector<TShapeData>& changed) {
  const std::vector<TShapeData> now = WritableShapes(changed);
  const std::vector<TMemberText> members = MembersAt(text, 0);
  const TMemberText* geometry = FindMember(members, "geometry");
  std::vector<TEdit> edits;
  if (const TMemberText* box = FindMember(members, "bbox"))
    RemoveMember(members, *box, edits);
  // Deletions alone; else with the slots that cannot be so made anew, keeping the structure and
  // the positions that are still there.
  for (const bool rewrite : {false, true}) {
    TDeletions deletions(text, asRead, now, rewrite);
    if (geometry == nullptr || !deletions.Find(geometry->Value))
      continue;
    std::vector<TEdit> all = edits;
    all.insert(all.end(), deletions.Edits.begin(), deletions.Edits.end());
    std::string written = WithEdits(text, all);
    if (ReadsAs(written, index, now))
      return written;
  }
  // Shapes that no longer fit the geometry's form get a geometry made anew, in the form the
  // feature had as far as that holds them (two numbers per position).
  std::string oldType;
  if (geometry != nullptr && text[geometry->Value] == '{') {
    const std::vector<TMemberText> geometryMembers = MembersAt(text, geometry->Value);
    const TMemberText* type = FindMember(geometryMembers, "type");
    if (type != nullptr && text[type->Value] == '"')
      oldType = TJsonReader(text, {}, type->Value).ReadString();
  }
  const std::string made = GeometryOfShapes(now, oldType).dump();
  if (geometry != nullptr)
    edits.push_back({geometry->Value, geometry->Whole.End, made});
  else
    edits.push_back({text.size() - 1, text.size() - 1,
                     std::string(members.empty() ? "" : ", ") + "\"geometry\": " + made});
  return WithEdits(text, edits);
}

} // namespace

TGeoJsonProject ParseGeoJson(std::string_view text, const std::string& layerName,
                             const std::string& where, const std::string& rereadPath) {
  return ReadCollection(text, layerName, where.empty() ? std::string() : Cp1251(where) + ": ",
                        rereadPath, nullptr);
}

TGeoJsonProject ParseGeoJson(TTextBuffer& text, const std::string& layerName,
                             const std::string& where, const std::string& rereadPath) {
  return ReadCollection(text.View(), layerName,
                        where.empty() ? std::string() : Cp1251(where) + ": ", rereadPath, &text);
}

TGeoJsonProject ReadGeoJsonFile(const std::string& path) {
  TTextBuffer text = ReadTextBuffer(path);
  return ParseGeoJson(text, std::filesystem::path(path).stem().string(), path, path);
}

void WriteGeoJson(const TGeoJsonProject& loaded, const TProjectData& project,
                  const TTextSink& sink) {
  const TGeoJsonSource& source = *loaded.Source;
  TSourceText::TReader text(*source.Text);
  sink(text.Range(0, source.FeaturesBegin + 1));
  // Each feature is read with what stands between it and the one before: the white space after
  // the bracket, or the comma and white space after the last feature.
  size_t from = source.FeaturesBegin + 1;
  std::string firstLead;
  bool written = false, previousWritten = false;
  for (size_t i = 0; i < source.Features.size(); ++i) {
    const TGeoJsonSource::TSlice& slice = source.Features[i];
    const std::string_view range = text.Range(from, slice.End);
    const std::string_view before = range.substr(0, slice.Begin - from);
    from = slice.End;
    const std::string_view feature = range.substr(before.size());
    const std::string_view lead = i == 0 ? before : before.substr(before.find(',') + 1);
    if (i == 0)
      firstLead = lead;
    const TObjectData* object = project.FindObject(loaded.Features[i].ObjectId);
    if (object == nullptr) {
      previousWritten = false;
      continue;
    }
    if (previousWritten) {
      sink(before);
    } else if (written) {
      sink(",");
      sink(lead);
    } else {
      // The first feature written keeps the space that followed the bracket.
      sink(firstLead);
    }
    written = previousWritten = true;
    std::vector<TShapeData> asRead;
    try {
      TJsonReader again(range, source.Prefix, before.size(), "/features/" + std::to_string(i));
      asRead = FeatureShapes(again, i);
    } catch (const EProjectFile&) {
      // What was read once reads again unless the file changed: then that is the refusal.
      text.Finish();
      throw;
    }
    if (object->Shapes == asRead)
      sink(feature);
    else
      sink(ChangedFeature(feature, i, asRead, object->Shapes));
  }
  sink(text.Range(from, source.Text->Size()));
  text.Finish();
}

std::string GeoJsonOfProject(const TGeoJsonProject& loaded, const TProjectData& project) {
  std::string out;
  WriteGeoJson(loaded, project, [&](std::string_view piece) { out += piece; });
  return out;
}

void WriteGeoJsonFile(const std::string& path, const TGeoJsonProject& loaded,
                      const TProjectData& project, const volatile std::sig_atomic_t* stop) {
  WriteTextFile(
      path, [&](const TTextSink& sink) { WriteGeoJson(loaded, project, sink); }, stop);
}
