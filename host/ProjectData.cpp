/*
 * Holds the working parts of the in-memory project: the packed command list of a shape, look-up
 * and editing of maps, layers, objects and styles, and the geometry of arcs and bounds. An object
 * lives in two places, its id in one layer's list and its data in the project's table, so adding
 * and deleting must change both together. Look-ups return pointers into the project's own
 * containers, and the builders check through them before they insert. Bounds are gathered by
 * walking each shape's commands with a current point and a ring start, with arcs resolved to a
 * circle first.
 */
#include "host/ProjectData.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

TCommandData TCommandData::FromR7(const TR7ContourCommand& cmd) {
  switch (cmd.Kind) {
  case R7CmdMoveTo:
  case R7CmdLineTo:
    // The bulge is set to 0 rather than read, which also lets the command fit the list's narrow
    // record.
    return {cmd.Kind, cmd.Point().X, cmd.Point().Y, 0};
  case R7CmdArcTo:
    return {cmd.Kind, cmd.Point().X, cmd.Point().Y, cmd.Bulge()};
  case R7CmdArcClose:
    return {cmd.Kind, 0, 0, cmd.CloseBulge()};
  default:
    return {cmd.Kind, 0, 0, 0};
  }
}

TCommandList::TCommandList(std::initializer_list<TCommandData> commands) {
  for (const TCommandData& command : commands)
    push_back(command);
}

TCommandList::TCommandList(const std::vector<TCommandData>& commands) {
  // Counts narrow records, since the block is still empty here; Widen carries the reserved count
  // over if a command needs the wide form.
  reserve(commands.size());
  for (const TCommandData& command : commands)
    push_back(command);
}

TCommandList::operator std::vector<TCommandData>() const {
  std::vector<TCommandData> commands;
  commands.reserve(size());
  for (size_t i = 0; i < size(); ++i)
    commands.push_back((*this)[i]);
  return commands;
}

TCommandData TCommandList::at(size_t i) const {
  if (i >= size())
    throw std::out_of_range("TCommandList::at");
  return (*this)[i];
}

// Rebuilds the block with 28-byte records in place of 17-byte ones. The new block is filled apart
// and moved in last, so a failed allocation leaves the list as it was.
void TCommandList::Widen() {
  const size_t count = size();
  TCommandList wide;
  // Room is kept for as many commands as before, and at least for the one that push_back is about
  // to add: 171 bytes reserved for 10 narrow records become 281.
  wide.FBlock.reserve(1 + std::max(FBlock.capacity() / NarrowRecord, count + 1) * WideRecord);
  wide.FBlock.resize(1 + count * WideRecord);
  // Must precede the writes, because Write picks the record layout from this byte.
  wide.FBlock[0] = WideTag;
  for (size_t i = 0; i < count; ++i)
    wide.Write(1 + i * WideRecord, (*this)[i]);
  FBlock = std::move(wide.FBlock);
}

// The index must be below size(); it is not checked. In a narrow list, index 2 removes the 17
// bytes from offset 35.
void TCommandList::erase(size_t index) {
  const auto begin = FBlock.begin() + static_cast<std::ptrdiff_t>(1 + index * RecordSize());
  FBlock.erase(begin, begin + static_cast<std::ptrdiff_t>(RecordSize()));
  // With only the tag left the block is emptied, because empty() tests the block itself. The next
  // push_back then starts narrow again; otherwise a wide list stays wide, even when its last bulge
  // goes.
  if (FBlock.size() == 1)
    FBlock.clear();
}

// Compares commands, not bytes: a list that was widened can hold the same commands as a narrow
// one.
bool operator==(const TCommandList& a, const TCommandList& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]))
      return false;
  return true;
}

// FLastUnlisted is left out, since it only speeds up deletion and is no part of the project's
// content.
bool TProjectData::operator==(const TProjectData& other) const {
  return Maps == other.Maps && Objects == other.Objects && Styles == other.Styles &&
         CurrentMap == other.CurrentMap && CurrentLayer == other.CurrentLayer &&
         Selection == other.Selection && VisibleRect.X1 == other.VisibleRect.X1 &&
         VisibleRect.Y1 == other.VisibleRect.Y1 && VisibleRect.X2 == other.VisibleRect.X2 &&
         VisibleRect.Y2 == other.VisibleRect.Y2;
}

TMapData* TProjectData::FindMap(const AnsiString& id) {
  // Casting const away is sound because this overload runs on a non-const project.
  return const_cast<TMapData*>(std::as_const(*this).FindMap(id));
}

const TMapData* TProjectData::FindMap(const AnsiString& id) const {
  for (const TMapData& map : Maps)
    if (map.Id == id)
      return &map;
  return nullptr;
}

TLayerData* TProjectData::FindLayer(const AnsiString& id) {
  return const_cast<TLayerData*>(std::as_const(*this).FindLayer(id));
}

const TLayerData* TProjectData::FindLayer(const AnsiString& id) const {
  for (const TMapData& map : Maps)
    for (const TLayerData& layer : map.Layers)
      if (layer.Id == id)
        return &layer;
  return nullptr;
}

TObjectData* TProjectData::FindObject(const AnsiString& id) {
  auto it = Objects.find(id);
  return it == Objects.end() ? nullptr : &it->second;
}

const TObjectData* TProjectData::FindObject(const AnsiString& id) const {
  auto it = Objects.find(id);
  return it == Objects.end() ? nullptr : &it->second;
}

const TStyleData* TProjectData::FindStyle(const AnsiString& id) const {
  for (const TStyleData& style : Styles)
    if (style.Id == id)
      return &style;
  return nullptr;
}

TMapData& TProjectData::AddMap(const AnsiString& id, const AnsiString& name) {
  if (FindMap(id) != nullptr)
    throw Exception("repeated map id \"" + id + "\"");
  // The reference returned, like earlier pointers to maps, holds only until Maps grows again.
  Maps.push_back({id, name, {}});
  return Maps.back();
}

TLayerData& TProjectData::AddLayer(const AnsiString& mapId, const AnsiString& id,
                                   const AnsiString& name) {
  TMapData* map = FindMap(mapId);
  if (map == nullptr)
    throw Exception("no map \"" + mapId + "\"");
  // Searches the layers of every map, as a layer id is unique across the project and not just
  // within its map.
  if (FindLayer(id) != nullptr)
    throw Exception("repeated layer id \"" + id + "\"");
  map->Layers.push_back({id, name, {}});
  return map->Layers.back();
}

TObjectData& TProjectData::AddObject(const AnsiString& layerId, const AnsiString& id) {
  TLayerData* layer = FindLayer(layerId);
  if (layer == nullptr)
    throw Exception("no layer \"" + layerId + "\"");
  // One call both tests for a repeated id and makes the entry; an existing object is left
  // untouched.
  const auto [slot, added] = Objects.try_emplace(id);
  if (!added)
    throw Exception("repeated object id \"" + id + "\"");
  try {
    layer->Objects.push_back(id);
  } catch (...) {
    // Takes the new entry back if the layer could not list it, so that no object is left without a
    // layer.
    Objects.erase(slot);
    throw;
  }
  TObjectData& object = slot->second;
  object.Id = id;
  return object;
}

TStyleData& TProjectData::AddStyle(const AnsiString& id, int32_t flags, int32_t minVertices,
                                   int32_t maxVertices) {
  if (FindStyle(id) != nullptr)
    throw Exception("repeated style id \"" + id + "\"");
  Styles.push_back({id, flags, minVertices, maxVertices, {}});
  return Styles.back();
}

void TProjectData::Unlist(const AnsiString& id) {
  // One layer at most lists the id; a run of deletions mostly keeps to one layer, which is
  // tried first.
  if (TLayerData* last = FindLayer(FLastUnlisted); last != nullptr && last->Objects.erase(id))
    return;
  for (TMapData& map : Maps)
    for (TLayerData& layer : map.Layers)
      if (layer.Objects.erase(id)) {
        // Kept as an id, not a pointer, so it survives copies of the project and growth of the
        // layer vectors. An id that no longer fits just leads to the full search.
        FLastUnlisted = layer.Id;
        return;
      }
}

bool TProjectData::DeleteObject(const AnsiString& id) {
  auto it = Objects.find(id);
  if (it == Objects.end())
    return false;
  Unlist(id);
  std::erase(Selection, id);
  // Comes last because the caller's id may be a reference to this object's own Id. The iterator is
  // still good, as the steps before leave the table alone.
  Objects.erase(it);
  return true;
}

namespace {

// Grows a rectangle point by point. A separate flag marks the empty state, since a zero rectangle
// could also be a real point at the origin.
class TBounds {
public:
  void Include(double x, double y) {
    if (!FEmpty) {
      FRect.X1 = std::min(FRect.X1, x);
      FRect.Y1 = std::min(FRect.Y1, y);
      FRect.X2 = std::max(FRect.X2, x);
      FRect.Y2 = std::max(FRect.Y2, y);
    } else {
      FRect = {x, y, x, y};
      FEmpty = false;
    }
  }

  // The arc from (X0, Y0) to (X1, Y1) with the given bulge: its ends and every point where it
  // crosses an axis direction from its centre.
  void IncludeArc(double x0, double y0, double x1, double y1, double bulge) {
    Include(x0, y0);
    Include(x1, y1);
    TArcGeometry arc;
    // Without a circle the segment is straight or has no length, so its ends suffice.
    if (!ArcGeometry(x0, y0, x1, y1, bulge, arc))
      return;
    const double cx = arc.CenterX, cy = arc.CenterY, radius = arc.Radius;
    const double sweep = arc.Sweep, start = arc.Start;
    constexpr double fullTurn = 2 * std::numbers::pi;
    constexpr double axisX[4] = {1, 0, -1, 0};
    constexpr double axisY[4] = {0, 1, 0, -1};
    for (int k = 0; k < 4; ++k) {
      const double angle = k * std::numbers::pi / 2;
      // The turn from the arc's start to the axis, measured in the direction of the sweep and
      // wrapped to one full turn. From (0, 0) to (2, 0) with bulge 1, start and sweep are both pi;
      // the axis at 3*pi/2 is pi/2 along, so (1, -1) is included.
      double delta = sweep > 0 ? angle - start : start - angle;
      delta = std::fmod(delta, fullTurn);
      if (delta < 0)
        delta += fullTurn;
      if (delta < std::fabs(sweep))
        Include(cx + radius * axisX[k], cy + radius * axisY[k]);
    }
  }

  bool Empty() const { return FEmpty; }
  const TR7Rect& Rect() const { return FRect; }

private:
  TR7Rect FRect{0, 0, 0, 0};
  bool FEmpty = true;
};

} // namespace

bool ArcGeometry(double x0, double y0, double x1, double y1, double bulge, TArcGeometry& arc) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double chord = std::hypot(dx, dy);
  // Both values are divisors below; on false, arc is left unchanged.
  if (bulge == 0 || chord == 0)
    return false;
  // A positive bulge turns counter-clockwise, so the arc bows to the right of the chord; its
  // middle lies at the sagitta Bulge * Chord / 2 from the chord's middle.
  const double rightX = dy / chord;
  const double rightY = -dx / chord;
  arc.Radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
  const double sagitta = bulge * chord / 2;
  // Signed distance from the chord's middle to the centre, along the right-hand normal. With chord
  // 2, a bulge of 1 gives radius 1 and distance 0; a bulge of 2 gives radius 1.25 and distance
  // 0.75, the centre now on the side of the bow.
  const double toCentre = sagitta - std::copysign(arc.Radius, bulge);
  arc.CenterX = (x0 + x1) / 2 + rightX * toCentre;
  arc.CenterY = (y0 + y1) / 2 + rightY * toCentre;
  arc.Sweep = 4 * std::atan(bulge);
  arc.Start = std::atan2(y0 - arc.CenterY, x0 - arc.CenterX);
  return true;
}

bool ObjectBounds(const TObjectData& object, TR7Rect& rect) {
  TBounds bounds;
  for (const TShapeData& shape : object.Shapes) {
    // Current point and ring start begin afresh for each shape, while the bounds run on over all
    // of them.
    bool hasCurrent = false;
    double currentX = 0, currentY = 0, ringX = 0, ringY = 0;
    for (const TCommandData& cmd : shape.Commands) {
      switch (cmd.Kind) {
      case R7CmdMoveTo:
      case R7CmdLineTo:
        bounds.Include(cmd.X, cmd.Y);
        break;
      case R7CmdArcTo:
        if (hasCurrent)
          bounds.IncludeArc(currentX, currentY, cmd.X, cmd.Y, cmd.Bulge);
        else
          bounds.Include(cmd.X, cmd.Y);
        break;
      case R7CmdArcClose:
        if (hasCurrent)
          bounds.IncludeArc(currentX, currentY, ringX, ringY, cmd.Bulge);
        break;
      // A plain close adds nothing: its straight edge joins two points already included.
      default:
        break;
      }
      // Done after the switch, because an arc above still needs the point before it.
      if (cmd.HasPoint()) {
        // A shape that lacks a leading move starts its ring at its first point.
        if (cmd.Kind == R7CmdMoveTo || !hasCurrent) {
          ringX = cmd.X;
          ringY = cmd.Y;
        }
        currentX = cmd.X;
        currentY = cmd.Y;
        hasCurrent = true;
      } else if (hasCurrent && (cmd.Kind == R7CmdClose || cmd.Kind == R7CmdArcClose)) {
        currentX = ringX;
        currentY = ringY;
      }
    }
  }
  if (bounds.Empty())
    return false;
  rect = bounds.Rect();
  return true;
}
