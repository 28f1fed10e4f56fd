// The substitute host's project in memory: maps with layers, map objects with their shapes, and
// styles, plus the state of the view (current map and layer, selection, visible rectangle).
// Plain values, so a project can be copied, compared and swapped in whole.
#pragma once

#include "addon/R7Addon.h"
#include "host/ObjectTable.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// One command of a shape, in the host's kinds (R7CmdNone ... R7CmdArcClose). Only the fields of
// its kind carry a value, the others are 0, so commands compare by value: X and Y for move, line
// and arc, Bulge for arc and arc close.
struct TCommandData {
  int32_t Kind = R7CmdNone;
  double X = 0;
  double Y = 0;
  double Bulge = 0;

  static TCommandData MoveTo(double x, double y) { return {R7CmdMoveTo, x, y, 0}; }
  static TCommandData LineTo(double x, double y) { return {R7CmdLineTo, x, y, 0}; }
  static TCommandData ArcTo(double x, double y, double bulge) { return {R7CmdArcTo, x, y, bulge}; }
  static TCommandData Close() { return {R7CmdClose, 0, 0, 0}; }
  static TCommandData ArcClose(double bulge) { return {R7CmdArcClose, 0, 0, bulge}; }
  static TCommandData None() { return {R7CmdNone, 0, 0, 0}; }

  static bool ValidKind(int32_t kind) { return kind >= R7CmdNone && kind <= R7CmdArcClose; }
  bool HasPoint() const { return Kind == R7CmdMoveTo || Kind == R7CmdLineTo || Kind == R7CmdArcTo; }
  bool HasBulge() const { return Kind == R7CmdArcTo || Kind == R7CmdArcClose; }

  // Reads only the fields of Cmd's kind; the kind must be valid.
  static TCommandData FromR7(const TR7ContourCommand& cmd);
  // The bytes that the kind does not use are 0.
  TR7ContourCommand ToR7() const;

  friend bool operator==(const TCommandData&, const TCommandData&) = default;
};

struct TShapeData {
  AnsiString StyleId;
  std::vector<TCommandData> Commands;

  friend bool operator==(const TShapeData&, const TShapeData&) = default;
};

struct TObjectData {
  AnsiString Id;
  // The layer that lists the object.
  AnsiString LayerId;
  std::vector<TShapeData> Shapes;

  friend bool operator==(const TObjectData&, const TObjectData&) = default;
};

struct TLayerData {
  AnsiString Id;
  AnsiString Name;
  // The layer's objects in their order; the objects themselves are the project's.
  std::vector<AnsiString> Objects;

  friend bool operator==(const TLayerData&, const TLayerData&) = default;
};

struct TMapData {
  AnsiString Id;
  AnsiString Name;
  std::vector<TLayerData> Layers;

  friend bool operator==(const TMapData&, const TMapData&) = default;
};

// Two 32-bit values of a style element, at offsets 84 and 88 of the host's record.
struct TStyleElementData {
  int32_t Field84 = 0;
  int32_t Field88 = 0;

  friend bool operator==(const TStyleElementData&, const TStyleElementData&) = default;
};

struct TStyleData {
  AnsiString Id;
  // Bit 0: the style defines the object's geometry.
  int32_t Flags = 0;
  int32_t MinVertices = 0;
  // 0: no maximum.
  int32_t MaxVertices = 0;
  std::vector<TStyleElementData> Elements;

  friend bool operator==(const TStyleData&, const TStyleData&) = default;
};

// Ids are compared byte for byte: "a1" and "A1" are two objects. Each kind of id (map, layer,
// object, style) is unique in the project and has 1 to 15 characters; the empty id is "none"
// for the current map and layer.
struct TProjectData {
  std::vector<TMapData> Maps;
  // By id, hashed: a look-up costs O(1).
  TObjectTable<TObjectData> Objects;
  std::vector<TStyleData> Styles;
  AnsiString CurrentMap;
  AnsiString CurrentLayer;
  std::vector<AnsiString> Selection;
  TR7Rect VisibleRect{0, 0, 0, 0};

  bool operator==(const TProjectData& other) const;

  // Nil when there is none.
  TMapData* FindMap(const AnsiString& id);
  const TMapData* FindMap(const AnsiString& id) const;
  TLayerData* FindLayer(const AnsiString& id);
  const TLayerData* FindLayer(const AnsiString& id) const;
  TObjectData* FindObject(const AnsiString& id);
  const TObjectData* FindObject(const AnsiString& id) const;
  const TStyleData* FindStyle(const AnsiString& id) const;

  // Builders for tests and programs. Each raises Exception for an id that is already taken or
  // a parent that does not exist; what they add is returned for further filling.
  TMapData& AddMap(const AnsiString& id, const AnsiString& name = {});
  TLayerData& AddLayer(const AnsiString& mapId, const AnsiString& id, const AnsiString& name = {});
  TObjectData& AddObject(const AnsiString& layerId, const AnsiString& id);
  TStyleData& AddStyle(const AnsiString& id, int32_t flags, int32_t minVertices = 0,
                       int32_t maxVertices = 0);

  // Takes the object out of its layer, the project and the selection; false when there is none.
  bool DeleteObject(const AnsiString& id);
};

// The circle of the arc from (X0, Y0) to (X1, Y1) with a bulge (tan of a quarter of the
// included angle, positive counter-clockwise): its centre, radius, the direction of its start
// from the centre and its signed sweep in radians. False for a bulge of 0 or ends that meet.
struct TArcGeometry {
  double CenterX = 0;
  double CenterY = 0;
  double Radius = 0;
  double Start = 0;
  double Sweep = 0;
};
bool ArcGeometry(double x0, double y0, double x1, double y1, double bulge, TArcGeometry& arc);

// The object's bounding rectangle, arcs included, minimum corner first; false for an object
// without a single point.
bool ObjectBounds(const TObjectData& object, TR7Rect& rect);
