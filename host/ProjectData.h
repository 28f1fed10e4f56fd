// The substitute host's project in memory: maps with layers, map objects with their shapes, and
// styles, plus the state of the view (current map and layer, selection, visible rectangle).
// Plain values, so a project can be copied, compared and swapped in whole.
#pragma once

#include "addon/R7Addon.h"
#include "host/LayerObjects.h"
#include "host/ObjectTable.h"
#include "platform/rtl/System.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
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
  // The bytes that the kind does not use are 0. Inline: the host hands out every command of
  // every shape through it.
  TR7ContourCommand ToR7() const {
    TR7ContourCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.Kind = Kind;
    if (HasPoint())
      cmd.SetPoint(TR7Point{X, Y});
    if (Kind == R7CmdArcTo)
      cmd.SetBulge(Bulge);
    else if (Kind == R7CmdArcClose)
      cmd.SetCloseBulge(Bulge);
    return cmd;
  }

  friend bool operator==(const TCommandData&, const TCommandData&) = default;
};

// A shape's commands, held compactly, for layers of millions of shapes: one block of records, a
// command's point and its kind in a byte as a rule (17 bytes), or every field of every command
// (28 bytes) once one has a bulge or a kind outside a byte; the block's first byte tells which.
// Commands are read by value; otherwise this is the part of std::vector that the host uses, and
// it converts to and from one.
class TCommandList {
public:
  class const_iterator {
  public:
    using value_type = TCommandData;
    using difference_type = std::ptrdiff_t;
    using reference = TCommandData;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;

    const_iterator() = default;
    const_iterator(const TCommandList* list, size_t index) : FList(list), FIndex(index) {}
    TCommandData operator*() const { return (*FList)[FIndex]; }
    const_iterator& operator++() {
      ++FIndex;
      return *this;
    }
    const_iterator operator++(int) { return {FList, FIndex++}; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.FIndex == b.FIndex;
    }

  private:
    const TCommandList* FList = nullptr;
    size_t FIndex = 0;
  };
  using iterator = const_iterator;
  using value_type = TCommandData;
  using size_type = size_t;

  TCommandList() = default;
  TCommandList(std::initializer_list<TCommandData> commands);
  TCommandList(const std::vector<TCommandData>& commands);
  operator std::vector<TCommandData>() const;

  size_t size() const { return FBlock.empty() ? 0 : (FBlock.size() - 1) / RecordSize(); }
  bool empty() const { return FBlock.empty(); }
  TCommandData operator[](size_t i) const {
    // Fields are copied out of the block, which keeps them unaligned.
    const unsigned char* record = FBlock.data() + 1 + i * RecordSize();
    TCommandData command;
    std::memcpy(&command.X, record, sizeof(double));
    std::memcpy(&command.Y, record + sizeof(double), sizeof(double));
    if (Wide()) {
      std::memcpy(&command.Bulge, record + 2 * sizeof(double), sizeof(double));
      std::memcpy(&command.Kind, record + 3 * sizeof(double), sizeof(int32_t));
    } else {
      command.Kind = record[2 * sizeof(double)];
    }
    return command;
  }
  // Raises std::out_of_range past the end.
  TCommandData at(size_t i) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void push_back(const TCommandData& command) {
    if (FBlock.empty())
      FBlock.push_back(Narrow);
    if (!Wide() && !FitsNarrow(command))
      Widen();
    const size_t at = FBlock.size();
    FBlock.resize(at + RecordSize());
    Write(at, command);
  }
  // Puts Command in place of command I.
  void Set(size_t i, const TCommandData& command) {
    if (!Wide() && !FitsNarrow(command))
      Widen();
    Write(1 + i * RecordSize(), command);
  }
  void reserve(size_t count) { FBlock.reserve(1 + count * RecordSize()); }
  void clear() { FBlock.clear(); }
  void erase(size_t index);

  friend bool operator==(const TCommandList& a, const TCommandList& b);

private:
  // The block's first byte.
  static constexpr unsigned char Narrow = 0;
  static constexpr unsigned char WideTag = 1;
  static constexpr size_t NarrowRecord = 2 * sizeof(double) + 1;
  static constexpr size_t WideRecord = 3 * sizeof(double) + sizeof(int32_t);

  bool Wide() const { return !FBlock.empty() && FBlock[0] == WideTag; }
  size_t RecordSize() const { return Wide() ? WideRecord : NarrowRecord; }
  static bool FitsNarrow(const TCommandData& command) {
    // The bulge's bits, so that -0 is kept as such.
    uint64_t bulge;
    std::memcpy(&bulge, &command.Bulge, sizeof bulge);
    return bulge == 0 && command.Kind >= 0 && command.Kind <= UINT8_MAX;
  }
  void Widen();
  // Writes Command's record at byte At of the block.
  void Write(size_t at, const TCommandData& command) {
    unsigned char* record = FBlock.data() + at;
    std::memcpy(record, &command.X, sizeof(double));
    std::memcpy(record + sizeof(double), &command.Y, sizeof(double));
    if (Wide()) {
      std::memcpy(record + 2 * sizeof(double), &command.Bulge, sizeof(double));
      std::memcpy(record + 3 * sizeof(double), &command.Kind, sizeof(int32_t));
    } else {
      record[2 * sizeof(double)] = static_cast<unsigned char>(command.Kind);
    }
  }

  std::vector<unsigned char> FBlock;
};

struct TShapeData {
  AnsiString StyleId;
  TCommandList Commands;

  friend bool operator==(const TShapeData&, const TShapeData&) = default;
};

struct TObjectData {
  // One layer lists the object; it is not kept here, as a million objects would each hold a copy.
  AnsiString Id;
  std::vector<TShapeData> Shapes;

  friend bool operator==(const TObjectData&, const TObjectData&) = default;
};

struct TLayerData {
  AnsiString Id;
  AnsiString Name;
  // The layer's objects in their order, each listed once; the objects themselves are the
  // project's.
  TLayerObjects Objects;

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

private:
  // Takes Id out of the layer that lists it.
  void Unlist(const AnsiString& id);

  // The layer that listed the object deleted last.
  AnsiString FLastUnlisted;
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
