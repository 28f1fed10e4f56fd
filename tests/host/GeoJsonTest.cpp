/*
 * Checks that GeoJSON becomes a project of one map and one layer, and that a project goes back
 * into the text it came from with the bytes of its unchanged parts kept. Parsing gives a
 * TGeoJsonProject, which holds the project and a record for each feature; writing takes that
 * result together with a project, mostly an edited copy of the one inside it. The round-trip tests
 * therefore parse, copy, edit and compare text. Refusals are compared by their full place, and
 * messages are turned from code page 1251 into UTF-8 for that.
 */
#include "host/GeoJson.h"

#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"
#include "tests/host/JsonTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using ordered_json = nlohmann::ordered_json;
using C = TCommandData;

// The text goes in as it stands, so the caller writes the commas between features. The 43
// characters before it count in the columns that some expected messages name.
std::string Collection(const std::string& features) {
  return R"({"type": "FeatureCollection", "features": [)" + features + "]}";
}

// The extra members stand right after the type and must bring their own trailing comma and space.
// Without them 50 characters come before the geometry.
std::string Feature(const std::string& geometry, const std::string& extra = "") {
  return R"({"type": "Feature", )" + extra + R"("properties": {}, "geometry": )" + geometry + "}";
}

// The reference points into read. When the argument is a temporary, the object has to be used or
// copied within the same expression, as the callers below do.
const TObjectData& OnlyObject(const TGeoJsonProject& read) {
  EXPECT_EQ(read.Project.Objects.size(), 1u);
  return read.Project.Objects.begin()->second;
}

TEST(GeoJson, GeometriesBecomeShapesOfTheThreeStyles) {
  struct TCase {
    const char* Name;
    std::string Geometry;
    std::vector<TShapeData> Shapes;
  };
  // The last position of a ring, when it equals the first, does not become a vertex: [0,0], [4,0],
  // [4,4], [0,0] gives a MoveTo, two LineTo and a Close. A third number in a position is left out
  // of the shape. An empty geometry is a shape without commands, while a null geometry is no shape
  // at all.
  const std::vector<TCase> cases = {
      {"polygon with a hole, each ring closed by a close",
       R"({"type": "Polygon", "coordinates": [[[0,0],[4,0],[4,4],[0,0]], [[1,1],[2,1],[1,2],[1,1]]]})",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(4, 0), C::LineTo(4, 4), C::Close(), C::MoveTo(1, 1),
          C::LineTo(2, 1), C::LineTo(1, 2), C::Close()}}}},
      {"a ring left open is closed all the same",
       R"({"type": "Polygon", "coordinates": [[[0,0],[4,0],[4,4]]]})",
       {{"area", {C::MoveTo(0, 0), C::LineTo(4, 0), C::LineTo(4, 4), C::Close()}}}},
      {"a ring too short for GeoJSON is loaded for the check to report",
       R"({"type": "Polygon", "coordinates": [[[0,0],[4,0],[0,0]]]})",
       {{"area", {C::MoveTo(0, 0), C::LineTo(4, 0), C::Close()}}}},
      {"line with a height",
       R"({"type": "LineString", "coordinates": [[0,0,7],[1,1,8]]})",
       {{"line", {C::MoveTo(0, 0), C::LineTo(1, 1)}}}},
      {"line of one position",
       R"({"type": "LineString", "coordinates": [[3,4]]})",
       {{"line", {C::MoveTo(3, 4)}}}},
      {"point", R"({"type": "Point", "coordinates": [3,4]})", {{"point", {C::MoveTo(3, 4)}}}},
      {"empty geometries are empty shapes",
       R"({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": []},
          {"type": "LineString", "coordinates": []}, {"type": "Polygon", "coordinates": []}]})",
       {{"point", {}}, {"line", {}}, {"area", {}}}},
      {"multi geometries give a shape per member",
       R"({"type": "MultiPolygon", "coordinates": [[[[0,0],[1,0],[1,1],[0,0]]], [[[5,5],[6,5],[6,6],[5,5]]]]})",
       {{"area", {C::MoveTo(0, 0), C::LineTo(1, 0), C::LineTo(1, 1), C::Close()}},
        {"area", {C::MoveTo(5, 5), C::LineTo(6, 5), C::LineTo(6, 6), C::Close()}}}},
      {"multi points",
       R"({"type": "MultiPoint", "coordinates": [[1,2],[3,4]]})",
       {{"point", {C::MoveTo(1, 2)}}, {"point", {C::MoveTo(3, 4)}}}},
      {"collections in order, nested ones flattened",
       R"({"type": "GeometryCollection", "geometries": [
          {"type": "MultiLineString", "coordinates": [[[0,0],[1,0]], [[2,2],[3,3]]]},
          {"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [9,9]}]}]})",
       {{"line", {C::MoveTo(0, 0), C::LineTo(1, 0)}},
        {"line", {C::MoveTo(2, 2), C::LineTo(3, 3)}},
        {"point", {C::MoveTo(9, 9)}}}},
      {"null geometry: an object with no shapes", "null", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TGeoJsonProject read = ParseGeoJson(Collection(Feature(c.Geometry)), "roads");
    EXPECT_EQ(OnlyObject(read).Shapes, c.Shapes);
  }
}

TEST(GeoJson, OneMapWithOneLayerNamedAfterTheFile) {
  // The second feature has no geometry member. It still becomes an object, f2 after its place in
  // the file, and adds nothing to the visible rectangle.
  const TGeoJsonProject read =
      ParseGeoJson(Collection(Feature(R"({"type": "LineString", "coordinates": [[-1,2],[3,-4]]})") +
                              "," + R"({"type": "Feature", "properties": null})"),
                   "Дороги");
  const TProjectData& project = read.Project;
  ASSERT_EQ(project.Maps.size(), 1u);
  ASSERT_EQ(project.Maps[0].Layers.size(), 1u);
  EXPECT_EQ(project.Maps[0].Name, Cp1251("Дороги"));
  EXPECT_EQ(project.Maps[0].Layers[0].Name, Cp1251("Дороги"));
  EXPECT_EQ(project.Maps[0].Layers[0].Objects, (std::vector<AnsiString>{"f1", "f2"}));
  EXPECT_EQ(project.CurrentMap, "map");
  EXPECT_EQ(project.CurrentLayer, "layer");
  // The view shows every feature.
  EXPECT_EQ(project.VisibleRect.X1, -1);
  // The sides are found separately for X and Y: of the points (-1, 2) and (3, -4) the second gives
  // the lowest Y and the first the highest.
  EXPECT_EQ(project.VisibleRect.Y1, -4);
  EXPECT_EQ(project.VisibleRect.X2, 3);
  EXPECT_EQ(project.VisibleRect.Y2, 2);
  // Every shape has a style that defines geometry; a point stands as one command.
  for (const char* id : {"area", "line", "point"}) {
    ASSERT_NE(project.FindStyle(id), nullptr) << id;
    EXPECT_EQ(project.FindStyle(id)->Flags & 1, 1) << id;
  }
  EXPECT_EQ(project.FindStyle("area")->MinVertices, 3);
  EXPECT_EQ(project.FindStyle("line")->MinVertices, 2);
  EXPECT_EQ(project.FindStyle("point")->Elements, (std::vector<TStyleElementData>{{2, 0}}));
}

TEST(GeoJson, FeatureIdsBecomeObjectIdsWhereTheyFit) {
  const std::string point = R"({"type": "Point", "coordinates": [0,0]})";
  // A made-up id is "f" and the place of the feature counted from one, so the fourth, whose id is
  // already taken, becomes f4. The id "f6" stands sixth, where its own id and the made-up one are
  // the same text.
  const TGeoJsonProject read = ParseGeoJson(
      Collection(Feature(point, R"("id": "parcel-7", )") + "," + Feature(point, R"("id": 17, )") +
                 "," + Feature(point, R"("id": "sixteen-chars-xx", )") + "," +
                 Feature(point, R"("id": "parcel-7", )") + "," + Feature(point) + "," +
                 Feature(point, R"("id": "f6", )") + "," + Feature(point, R"("id": 2.5, )") + "," +
                 Feature(point, R"("id": "日本", )") + "," + Feature(point, R"("id": "Ёлка", )") +
                 "," + Feature(point, R"("id": "a\u0000b", )")),
      "x");
  // SourceId is the id as JSON text, quotes included, so the string "17" and the number 17 stay
  // apart; it is empty for a feature without an id. OwnId tells whether the object goes by the
  // feature's id or by a made-up one.
  struct TExpected {
    std::string SourceId;
    AnsiString ObjectId;
    bool OwnId;
  };
  const std::vector<TExpected> expected = {
      {R"("parcel-7")", "parcel-7", true},
      {"17", "17", true},
      {R"("sixteen-chars-xx")", "f3", false}, // too long
      {R"("parcel-7")", "f4", false},         // taken by the first
      {"", "f5", false},
      {R"("f6")", "f6", true},
      {"2.5", "f7", false}, // not a whole number
      {R"("日本")", "f8", false},
      {R"("Ёлка")", Cp1251("Ёлка"), true},
      {R"("a\u0000b")", "f10", false}, // the host would hand it out cut short
  };
  // The loop indexes both lists by the same number, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(read.Features.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.Features[i].SourceId, expected[i].SourceId);
    EXPECT_EQ(read.Features[i].ObjectId, expected[i].ObjectId);
    EXPECT_EQ(read.Features[i].OwnId, expected[i].OwnId);
    EXPECT_NE(read.Project.FindObject(expected[i].ObjectId), nullptr);
  }
  // A made-up id steps past an id that a later feature holds.
  const TGeoJsonProject clash =
      ParseGeoJson(Collection(Feature(point) + "," + Feature(point, R"("id": "f1", )")), "x");
  // The earlier feature gives way to the later one, so a made-up id is settled only with the ids
  // of the features behind it known.
  EXPECT_EQ(clash.Features[0].ObjectId, "f1_1");
  EXPECT_EQ(clash.Features[1].ObjectId, "f1");
}

// Members may come in any order: a collection that names its geometries before its type, at any
// level, gives the shapes it gives in the usual order, and "geometries" of another type is a
// foreign member, which is not read as geometry.
TEST(GeoJson, ACollectionMayNameItsMembersBeforeItsType) {
  // The line has its coordinates before its type too, so the same freedom of order is tried on a
  // plain geometry inside the collections.
  const std::string line = R"({"coordinates": [[0,0],[1,1]], "type": "LineString"})";
  const std::string point = R"({"type": "Point", "coordinates": [2,3]})";
  auto typeFirst = [](const std::string& members) {
    return R"({"type": "GeometryCollection", "geometries": [)" + members + "]}";
  };
  auto typeLast = [](const std::string& members) {
    return R"({"geometries": [)" + members + R"(], "type": "GeometryCollection"})";
  };
  const TObjectData expected =
      OnlyObject(ParseGeoJson(Collection(Feature(typeFirst(line + "," + typeFirst(point)))), "x"));
  // The line and the point of the inner collection. Were both sides of the comparisons below
  // empty, they would agree without showing anything.
  ASSERT_EQ(expected.Shapes.size(), 2u);
  for (const std::string& geometry :
       {typeLast(line + "," + typeLast(point)), typeLast(line + "," + typeFirst(point)),
        typeFirst(line + "," + typeLast(point))}) {
    SCOPED_TRACE(geometry);
    EXPECT_EQ(OnlyObject(ParseGeoJson(Collection(Feature(geometry)), "x")).Shapes, expected.Shapes);
  }
  // "Curve" is refused wherever it is read as a geometry, as the next check shows, so a point that
  // loads here proves that the member was passed over.
  const TObjectData foreign = OnlyObject(
      ParseGeoJson(Collection(Feature(R"({"geometries": [{"type": "Curve"}], "type": "Point", )"
                                      R"("coordinates": [2,3]})")),
                   "x"));
  EXPECT_EQ(foreign.Shapes, std::vector<TShapeData>{
                                OnlyObject(ParseGeoJson(Collection(Feature(point)), "x")).Shapes});
  // The place names both collections on the way down, although their types were not yet known when
  // the reading came to their members.
  EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] {
              ParseGeoJson(Collection(Feature(typeLast(typeLast(R"({"type": "Curve"})")))), "x");
            })),
            "/features/0/geometry/geometries/0/geometries/0/type: unknown geometry type "
            "\"Curve\" (feature 0)");
  // As deep as the nesting limit lets a collection go, each level read once.
  std::string deep = point;
  // Each step adds an object and an array, so 253 steps make 506 levels. With the file's object,
  // its features array, the feature, the point and its coordinates the text is 511 deep. If a
  // collection had its members read twice for want of a type, the work would double at each level
  // and the test would not end.
  for (int i = 0; i < 253; ++i)
    deep = typeLast(deep);
  EXPECT_EQ(OnlyObject(ParseGeoJson(Collection(Feature(deep)), "x")).Shapes.size(), 1u);
}

TEST(GeoJson, WhatCannotBeLoadedIsRefusedWithItsPlace) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Message;
  };
  const std::string line = R"({"type": "LineString", "coordinates": [[0,0],[1,1]]})";
  // The columns follow from the helpers: 43 characters of Collection, 50 of Feature and 34 up to
  // the bracket of the coordinates put the first number at column 128. NaN is reported at its
  // first character, 1e400 at its last, which is column 132. Features are counted from zero in
  // messages, and the id is added where the feature has one.
  const std::vector<TCase> cases = {
      {"a bare geometry", line,
       "in.geojson: /type: a GeoJSON file holds a FeatureCollection object"},
      {"not an object", "[]", "in.geojson: /: a GeoJSON file holds a FeatureCollection object"},
      {"features missing", R"({"type": "FeatureCollection"})",
       "in.geojson: /: missing member \"features\""},
      {"features not an array", R"({"type": "FeatureCollection", "features": {}})",
       "in.geojson: /features: must be an array"},
      {"a feature of another type", Collection(line),
       "in.geojson: /features/0: a feature is an object of type \"Feature\" (feature 0)"},
      {"an unknown geometry type",
       Collection(Feature(line) + "," +
                  Feature(R"({"type": "Curve", "coordinates": []})", R"("id": "c9", )")),
       "in.geojson: /features/1/geometry/type: unknown geometry type \"Curve\" (feature 1, id "
       "\"c9\")"},
      {"a position of one number",
       Collection(Feature(R"({"type": "LineString", "coordinates": [[0,0],[1]]})")),
       "in.geojson: /features/0/geometry/coordinates/1: a position is an array of at least two "
       "numbers (feature 0)"},
      {"a coordinate that is not a number",
       Collection(Feature(R"({"type": "Point", "coordinates": [0, null]})")),
       "in.geojson: /features/0/geometry/coordinates/1: must be a number (feature 0)"},
      {"coordinates missing", Collection(Feature(R"({"type": "Point"})")),
       "in.geojson: /features/0/geometry: missing member \"coordinates\" (feature 0)"},
      {"the first member repeated after many others",
       Collection(Feature(line, R"("extra": )" + ManyMembersRepeatingTheFirst() + ", ")),
       "in.geojson: /features/0/extra/a: member \"a\" is repeated in one object"},
      {"a number too large for a double",
       Collection(Feature(R"({"type": "Point", "coordinates": [1e400, 0]})")),
       "in.geojson: not JSON: at line 1, column 132: number overflow parsing '1e400'"},
      {"NaN, which JSON has not",
       Collection(Feature(R"({"type": "Point", "coordinates": [NaN, 0]})")),
       "in.geojson: not JSON: at line 1, column 128: unexpected 'N'; expected a value"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The third argument is what messages begin with, the second names the layer. Without a third
    // argument, as in the test before, a message begins with the place itself.
    const AnsiString message =
        MessageOf<EProjectFile>([&] { ParseGeoJson(c.Text, "in", "in.geojson"); });
    // Only the beginning is compared, so an expected text may stop before the parser's own wording
    // goes on; a mismatch prints the message in full.
    EXPECT_EQ(Cp1251ToUtf8(message).substr(0, c.Message.size()), c.Message)
        << Cp1251ToUtf8(message);
  }
}

// Holds what a shape has no room for: heights, properties, foreign members and numbers in their
// own spelling. It also has a repeated corner, an empty line and a feature without an id, which is
// loaded as f3. The tests below cut and replace parts of it by their exact text, so a change of
// spacing or of a line break here breaks them.
const char* const Sample = R"({
  "type": "FeatureCollection",
  "name": "parcels",
  "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:OGC:1.3:CRS84"}},
  "features": [
    {"type": "Feature", "id": "a", "bbox": [0, 0, 4, 4],
     "properties": {"owner": "Иванов", "area": 16.5, "tags": [1, 2], "note": null},
     "geometry": {"type": "Polygon", "coordinates": [[[0, 0, 1.5], [4, 0, 1.5], [4, 0, 1.5],
                                                       [4, 4, 2], [0, 0, 1.5]]]}},
    {"type": "Feature", "id": 2, "properties": {"kind": "road"}, "extra": true,
     "geometry": {"type": "MultiLineString", "coordinates": [[], [[0, 0], [0.1, 1e-7]]]}},
    {"type": "Feature", "properties": {}, "geometry": null}
  ]
})";

TEST(GeoJson, AnUnchangedProjectIsWrittenBackAsItWasRead) {
  const TGeoJsonProject read = ParseGeoJson(Sample, "parcels");
  const std::string written = GeoJsonOfProject(read, read.Project);
  // Compared as ordered JSON, so the order of members counts but the spacing does not. The file
  // tests below compare the bytes.
  EXPECT_EQ(ordered_json::parse(written), ordered_json::parse(Sample));
  // And it reads back to the same project.
  EXPECT_EQ(ParseGeoJson(written, "parcels").Project, read.Project);
}

// The text less the first occurrence of each of the parts.
std::string Without(std::string text, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    // Looked for in what the earlier parts have left, so the order of the parts matters when one
    // occurs more than once.
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    // A part that is not found has already failed the test; erasing at npos would throw as well.
    if (at != std::string::npos)
      text.erase(at, part.size());
  }
  return text;
}

TEST(GeoJson, ChangedFeaturesLoseWhatTheirShapesLostAndGoneOnesAreLeftOut) {
  const TGeoJsonProject read = ParseGeoJson(Sample, "parcels");
  // The copy is edited and read stays as it was loaded, since the writer is given both. The
  // commands of "a" are MoveTo(0, 0), LineTo(4, 0), LineTo(4, 0), LineTo(4, 4) and Close, so index
  // 2 is the repeated corner. It takes its height with it out of the text.
  TProjectData edited = read.Project;
  // The repeated corner of "a" taken out, the empty line of 2 deleted, the third object gone.
  edited.FindObject("a")->Shapes[0].Commands.erase(2);
  std::vector<TShapeData>& lines = edited.FindObject("2")->Shapes;
  // The first line of the feature is the empty one; it leaves the text together with the comma
  // behind it.
  lines.erase(lines.begin());
  // The feature stands last, so it is the comma before it that goes.
  ASSERT_TRUE(edited.DeleteObject("f3"));

  // Heights and every other byte stay; the box of "a" may be stale.
  EXPECT_EQ(
      GeoJsonOfProject(read, edited),
      Without(Sample, {R"(, "bbox": [0, 0, 4, 4])", ", [4, 0, 1.5]", "[], ",
                       ",\n    {\"type\": \"Feature\", \"properties\": {}, \"geometry\": null}"}));
}

TEST(GeoJson, FeaturesLeftOutGoWithTheirCommas) {
  // The separators differ on purpose of the comparison: a space stands before the first comma and
  // none before the second, so the results show which of the two was taken out.
  const std::string text = "{\"features\": [ \n"
                           "{\"type\": \"Feature\", \"id\": \"a\", \"geometry\": null} ,\n"
                           "{\"type\": \"Feature\", \"id\": \"b\", \"geometry\": null},\n"
                           "{\"type\": \"Feature\", \"id\": \"c\", \"geometry\": null}\n"
                           "], \"type\": \"FeatureCollection\"}";
  const TGeoJsonProject read = ParseGeoJson(text, "x");
  const std::string a = R"({"type": "Feature", "id": "a", "geometry": null})";
  const std::string b = R"({"type": "Feature", "id": "b", "geometry": null})";
  const std::string c = R"({"type": "Feature", "id": "c", "geometry": null})";
  // A feature that has another left before it goes with the separator in front: without b, the
  // comma that stood after b remains. Features at the start go with the separator behind them.
  // When all are gone a single line break is left between the brackets.
  const struct {
    std::vector<const char*> Gone;
    std::string Written;
  } cases[] = {
      {{"a"}, "{\"features\": [ \n" + b + ",\n" + c + "\n], \"type\": \"FeatureCollection\"}"},
      {{"b"}, "{\"features\": [ \n" + a + ",\n" + c + "\n], \"type\": \"FeatureCollection\"}"},
      {{"c"}, "{\"features\": [ \n" + a + " ,\n" + b + "\n], \"type\": \"FeatureCollection\"}"},
      {{"a", "b", "c"}, "{\"features\": [\n], \"type\": \"FeatureCollection\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    // A new copy for each case, as the deletions of one must not reach the next.
    TProjectData edited = read.Project;
    for (const char* id : c.Gone)
      ASSERT_TRUE(edited.DeleteObject(id));
    EXPECT_EQ(GeoJsonOfProject(read, edited), c.Written);
  }
}

// No fix makes such changes; they are written as near to the text as read as the shapes let.
TEST(GeoJson, AChangeThatIsNoLossIsWrittenAnew) {
  const TGeoJsonProject read = ParseGeoJson(Sample, "parcels");
  // Has to repeat the geometry in Sample to the byte, line break included: it is searched for
  // there, and replace throws when the search finds nothing.
  const std::string geometry =
      R"({"type": "Polygon", "coordinates": [[[0, 0, 1.5], [4, 0, 1.5], [4, 0, 1.5],
                                                       [4, 4, 2], [0, 0, 1.5]]]})";
  const struct {
    const char* Name;
    std::function<void(std::vector<TShapeData>&)> Change;
    std::string Geometry;
  } cases[] = {
      {"a corner moved: the positions still there keep their text",
       [](std::vector<TShapeData>& shapes) {
         // Command 1 is the first [4, 0, 1.5]. The moved corner comes out as [5, 0], because a
         // shape holds no height to write, while the positions that match keep theirs. The spacing
         // between positions is written anew, so the line break inside the ring becomes one space.
         TCommandData moved = shapes[0].Commands[1];
         moved.X = 5;
         shapes[0].Commands.Set(1, moved);
       },
       R"({"type": "Polygon", "coordinates": [[[0, 0, 1.5], [5, 0], [4, 0, 1.5], [4, 4, 2], [0, 0, 1.5]]]})"},
      {"a shape more than the form holds: a geometry made of the shapes",
       [](std::vector<TShapeData>& shapes) {
         // A Polygon cannot hold a point, so the geometry becomes a collection written from the
         // shapes alone: the heights are gone, the numbers are printed as doubles, such as 4.0,
         // and there are no spaces.
         shapes.push_back({"point", {TCommandData::MoveTo(1, 1)}});
       },
       R"({"type":"GeometryCollection","geometries":[{"type":"Polygon","coordinates":)"
       R"([[[0.0,0.0],[4.0,0.0],[4.0,0.0],[4.0,4.0],[0.0,0.0]]]},)"
       R"({"type":"Point","coordinates":[1.0,1.0]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProjectData edited = read.Project;
    c.Change(edited.FindObject("a")->Shapes);
    // The box goes in both cases, since it may no longer fit the changed shapes.
    std::string expected = Without(Sample, {R"(, "bbox": [0, 0, 4, 4])"});
    expected.replace(expected.find(geometry), geometry.size(), c.Geometry);
    const std::string written = GeoJsonOfProject(read, edited);
    EXPECT_EQ(written, expected);
    // Whatever way the geometry was written, reading it again must give the edited shapes.
    EXPECT_EQ(ParseGeoJson(written, "parcels").Project.FindObject("a")->Shapes,
              edited.FindObject("a")->Shapes);
  }
}

// A ring's closing position written anew is its own ring's first, for every ring.
TEST(GeoJson, ARingWrittenAnewClosesAtItsOwnStart) {
  const std::string text =
      Collection(Feature(R"({"type": "Polygon", "coordinates": [[[2, 3], [6, 3], [6, 7], [2, 3]],)"
                         R"( [[3, 4], [4, 4], [4, 5], [3, 4]]]})"));
  const TGeoJsonProject read = ParseGeoJson(text, "rings");
  TProjectData edited = read.Project;
  // Both rings lie in one list of commands: MoveTo, two LineTo and Close for the first, the same
  // again from index 4. A Close has no corner of its own to write, so the last position is taken
  // from the MoveTo of its ring, [2, 3] for the first and [3, 4] for the second.
  TCommandList& commands = edited.Objects.begin()->second.Shapes[0].Commands;
  TCommandData moved = commands[1];
  moved.X = 7;
  commands.Set(1, moved);
  EXPECT_EQ(GeoJsonOfProject(read, edited),
            Collection(Feature(R"({"type": "Polygon", "coordinates": [[[2, 3], [7, 3], [6, 7],)"
                               R"( [2, 3]], [[3, 4], [4, 4], [4, 5], [3, 4]]]})")));
}

void WriteFile(const std::string& path, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the whole text is in the
  // file on return. An existing file is emptied and filled again in place, not replaced by
  // another.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FileText(const std::string& path) {
  // A file that cannot be opened gives an empty text, which then fails the comparison it is used
  // in.
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The collection is read again from the file it was read from for writing it back. A save
// replaces the file by another one, so the file read stays open as it was and can be saved
// again; a file changed in place meanwhile is refused and nothing is written.
TEST(GeoJson, TheFileReadIsReadAgainForWritingItBack) {
  const std::string path = testing::TempDir() + "/again.geojson";
  const std::string out = testing::TempDir() + "/again-saved.geojson";
  WriteFile(path, Sample);
  const TGeoJsonProject first = ReadGeoJsonFile(path);
  TProjectData edited = first.Project;
  ASSERT_TRUE(edited.DeleteObject("f3"));
  WriteGeoJsonFile(path, first, edited);
  // Shows that the first save did change the file, without which the check after the second one
  // would prove nothing.
  EXPECT_NE(FileText(path), Sample);
  // By now the path names the saved file, in which f3 is missing. Its text can only come from the
  // file that was read, which first still holds on to.
  WriteGeoJsonFile(path, first, first.Project);
  EXPECT_EQ(FileText(path), Sample);

  // Changed in place, the size and the time kept: the digest tells, also where the change is
  // no longer JSON.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"road", "path"},
                                 {R"({"kind": "road"})", R"({"kind": "road"])"}}) {
    SCOPED_TRACE(to);
    // Each round starts from the full text again, as the round before left a changed file behind.
    WriteFile(path, Sample);
    const TGeoJsonProject read = ReadGeoJsonFile(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string changed = Sample;
    // Both replacements are as long as what they replace, so the size of the file stays the same.
    changed.replace(changed.find(from), from.size(), to);
    {
      // Opened for reading and writing the file is not emptied, and the new text goes over the old
      // bytes of the very file that read refers to.
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      file << changed;
    }
    // Puts back the times of access and modification, nanoseconds included, so that neither they
    // nor the size give the change away.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The target exists beforehand with a known text, so a save that had begun and failed would be
    // seen.
    WriteFile(out, "what was there");
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { WriteGeoJsonFile(out, read, edited); })),
              path + ": the file has changed since it was read, so its features cannot be "
                     "written back; nothing was saved");
    EXPECT_EQ(FileText(out), "what was there");
  }
  std::remove(path.c_str());
  std::remove(out.c_str());
}

// A collection of many lines, larger than the steps in which the text read is given back while
// the features become objects, whose last feature is Last.
std::string LargeCollection(const std::string& last) {
  // Gives the features the ids r0 to r59999 and a line each. The fractions and the exponent are
  // there to be written back in the same spelling.
  constexpr int Count = 60000;
  std::string features;
  for (int i = 0; i < Count; ++i)
    features += Feature(R"({"type": "LineString", "coordinates": [[)" + std::to_string(i) +
                            R"(.25, 1.5], [2.75, -3e-7], [4, 5]]})",
                        "\"id\": \"r" + std::to_string(i) + "\", ") +
                ",\n  ";
  return Collection("\n  " + features + last + "\n");
}

TEST(GeoJson, AFileGivesBackItsTextBehindTheFeaturesReadAndKeepsItsPlaces) {
  const std::string path = testing::TempDir() + "/large.geojson";
  const std::string point = R"({"type": "Point", "coordinates": [3, 4]})";
  const std::string good = LargeCollection(Feature(point));
  WriteFile(path, good);
  const TGeoJsonProject read = ReadGeoJsonFile(path);
  // The layer is named after the file, so the text has to be parsed under the name "large" for the
  // two projects to be equal.
  EXPECT_EQ(read.Project, ParseGeoJson(good, "large").Project);
  // The digest of the pieces given back is that of the file: it is written back as it was.
  WriteGeoJsonFile(path, read, read.Project);
  EXPECT_EQ(FileText(path), good);

  // The places of messages about the last feature, read from the file, are those found in the
  // whole text; also where a collection is surveyed ahead.
  struct TCase {
    std::string Last;
    std::string Message;
  };
  // The columns again follow from the helpers: 2 spaces, 50 characters of Feature and 34 up to the
  // bracket put NaN at column 87. In the collection 16 more characters come first and "1, 2"
  // follows, so the wrong brace is at 2 + 50 + 16 + 34 + 4 + 1 = 107.
  const std::vector<TCase> cases = {
      {Feature(R"({"type": "Point", "coordinates": [NaN, 0]})"),
       "not JSON: at line 60002, column 87: unexpected 'N'; expected a value"},
      {Feature(R"({"type": "Point", "coordinates": [0, null]})"),
       "/features/60000/geometry/coordinates/1: must be a number (feature 60000)"},
      {Feature(R"({"geometries": [{"type": "Point", "coordinates": [1, 2}], )"
               R"("type": "GeometryCollection"})"),
       "not JSON: at line 60002, column 107: unexpected '}'; expected ',' or ']'"},
      {Feature(point, R"("id": "r7", "id": "r8", )"),
       "/features/60000/id: member \"id\" is repeated in one object"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    const std::string text = LargeCollection(c.Last);
    WriteFile(path, text);
    // The same message is expected from the file and from the whole text in memory. The path is
    // passed to ParseGeoJson as well, so that both begin alike.
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ReadGeoJsonFile(path); })),
              path + ": " + c.Message);
    EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ParseGeoJson(text, "large", path); })),
              path + ": " + c.Message);
  }
  std::remove(path.c_str());
}

TEST(GeoJson, FilesAreReadAndWrittenWhole) {
  const std::string path = testing::TempDir() + "/Участки.geojson";
  {
    // The inner block closes the stream, so the text is in the file before it is read.
    std::ofstream file(path, std::ios::binary);
    file << Sample;
  }
  const TGeoJsonProject read = ReadGeoJsonFile(path);
  // The path is UTF-8 while names in the project are in code page 1251, so the name is converted
  // on the way and loses its extension.
  EXPECT_EQ(read.Project.Maps[0].Layers[0].Name, Cp1251("Участки"));
  // Saves over the file that the features are read back from, so the text still has to be at hand
  // while its replacement is written.
  WriteGeoJsonFile(path, read, read.Project);
  EXPECT_EQ(ReadGeoJsonFile(path).Project, read.Project);
  std::remove(path.c_str());
  // With the file removed the refusal carries the path and the system's own reason.
  EXPECT_EQ(Cp1251ToUtf8(MessageOf<EProjectFile>([&] { ReadGeoJsonFile(path); })),
            path + ": cannot be opened: No such file or directory");
}

} // namespace
