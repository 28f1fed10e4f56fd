/*
 * Keeps a shape as a list of move, line, arc and close commands, with the centre, sweep and radius
 * of an arc worked out when it enters. Commands come in through Add, which has UpdateArc find the
 * arc's ends by the segment walk, or as a packed buffer that Unpack decodes on first need.
 * TContourSegmentEnum::Next pairs a command with the one before it or with the ring's start to
 * make a segment. An arc command finds its record in FArcs by ArcIndex. ContoursInitialization
 * must run before the shared contours and the cache are used.
 */
#include "Libraries/DiZor/Contours.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

TContour* TmpContour1 = nullptr;
TContour* TmpContour2 = nullptr;
TContourCache* ContourCache = nullptr;

namespace {

bool IsToKind(TCommandKind kind) {
  return kind == ckMoveTo || kind == ckLineTo || kind == ckArcTo;
}
bool IsArcKind(TCommandKind kind) {
  return kind == ckArcTo || kind == ckArcCloseBy;
}
bool IsCloseKind(TCommandKind kind) {
  return kind == ckCloseBy || kind == ckArcCloseBy;
}

[[noreturn]] void TooManyArcs() {
  throw Exception(Cp1251("Контур не может содержать более 65535 дуг (TContour.Add)"));
}

[[noreturn]] void PackedCorrupt(const AnsiString& reason) {
  throw Exception(Cp1251("Повреждён упакованный контур: ") + reason);
}

// Reads the packed form with a bounds test before every read.
class TPackedReader {
public:
  TPackedReader(const std::vector<uint8_t>& buffer, size_t begin, size_t end)
      : FData(buffer.data()), FPos(begin), FEnd(end) {}

  bool AtEnd() const { return FPos >= FEnd; }
  size_t Pos() const { return FPos; }
  // Relies on FPos <= FEnd: the subtraction is unsigned, so a position past the end would look
  // like a huge remainder.
  bool Has(size_t n) const { return n <= FEnd - FPos; }

  uint8_t Byte() {
    uint8_t b = FData[FPos];
    FPos += 1;
    return b;
  }
  uint32_t UInt32() { return static_cast<uint32_t>(LittleEndian(4)); }
  double Double() {
    const uint64_t bits = LittleEndian(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

private:
  uint64_t LittleEndian(size_t bytes) {
    uint64_t v = 0;
    // Takes the highest byte first, so the bytes 01 02 00 00 give 0x0201 = 513 whatever the host's
    // own byte order.
    for (size_t i = bytes; i > 0; --i) {
      v = (v << 8) | FData[FPos + i - 1];
    }
    FPos += bytes;
    return v;
  }

  const uint8_t* FData;
  size_t FPos;
  size_t FEnd;
};

constexpr size_t PackedPointSize = 16;

// Decodes a packed buffer into empty arrays. An arc takes the start that the segment walk gives
// it (the previous To point, or the ring's first point after a close), so that a decoded
// contour has the arcs of the same commands added one by one.
void DecodePacked(const std::vector<uint8_t>& buffer, TRecArray& commands, TRecArray& arcs,
                  int32_t& pointCount) {
  TPackedReader header(buffer, 0, buffer.size());
  if (!header.Has(4)) {
    PackedCorrupt(Cp1251("нет длины блока точек"));
  }
  const uint32_t pointBytes = header.UInt32();
  if (!header.Has(pointBytes)) {
    PackedCorrupt(Cp1251("блок точек выходит за конец буфера"));
  }
  if (pointBytes % PackedPointSize != 0) {
    PackedCorrupt(Cp1251("длина блока точек не кратна 16"));
  }
  // The length fields shift the offsets: with 32 point bytes, the points lie at 4 to 35, the
  // stream length at 36 and the stream begins at 40.
  TPackedReader points(buffer, header.Pos(), header.Pos() + pointBytes);
  TPackedReader afterPoints(buffer, header.Pos() + pointBytes, buffer.size());
  if (!afterPoints.Has(4)) {
    PackedCorrupt(Cp1251("нет длины потока команд"));
  }
  const uint32_t streamBytes = afterPoints.UInt32();
  if (!afterPoints.Has(streamBytes)) {
    PackedCorrupt(Cp1251("поток команд выходит за конец буфера"));
  }
  TPackedReader stream(buffer, afterPoints.Pos(), afterPoints.Pos() + streamBytes);

  auto takePoint = [&points]() {
    if (!points.Has(PackedPointSize)) {
      PackedCorrupt(Cp1251("не хватает точек"));
    }
    TDPoint p;
    p.X = points.Double();
    p.Y = points.Double();
    return p;
  };
  auto takeBulge = [&stream]() {
    if (!stream.Has(8)) {
      PackedCorrupt(Cp1251("не хватает значений выпуклости"));
    }
    return stream.Double();
  };

  // Before any move the ring starts at the block's first point.
  std::optional<TDPoint> ringFirst;
  if (pointBytes >= PackedPointSize) {
    TPackedReader first(buffer, header.Pos(), header.Pos() + PackedPointSize);
    // Braced initialisers are evaluated left to right, so X is read before Y.
    ringFirst = TDPoint{first.Double(), first.Double()};
  }
  // An arc needs a To command before it; one that follows only closes has no start of its own.
  bool seenTo = false;
  bool prevIsTo = false;
  TDPoint prevPoint;

  // An arc starts at the previous To point, or at ringFirst when it follows a close. seenTo covers
  // the dereference of ringFirst: a To command has taken a point by then, so the block held at
  // least one.
  auto append = [&](TCommandKind kind, const TDPoint& point, bool hasBulge, double bulge) {
    TContourCommand cmd{kind, point, NoArcIndex};
    if (hasBulge) {
      TContourArc arc;
      arc.Bulge = bulge;
      // GetCenter2 also refuses a straight bulge and equal ends.
      const bool computed = seenTo && GetCenter2(prevIsTo ? prevPoint : *ringFirst, point, bulge,
                                                 arc.Sweep, arc.Center);
      if (computed) {
        // Tested before the cast: with 65535 records present the next index would be 0xFFFF, which
        // is NoArcIndex.
        if (arcs.Count >= MaxContourArcs) {
          TooManyArcs();
        }
        arc.Radius = DPointDistance(arc.Center, point);
        cmd.ArcIndex = static_cast<uint16_t>(arcs.Count);
        arcs.Add(&arc);
      } else {
        // Without geometry the command is stored as its straight counterpart and gets no record,
        // so its bulge is dropped.
        cmd.Kind = kind == ckArcTo ? ckLineTo : ckCloseBy;
      }
    }
    commands.Add(&cmd);
    prevIsTo = IsToKind(kind);
    if (prevIsTo) {
      seenTo = true;
      prevPoint = point;
      ++pointCount;
    }
  };

  while (!stream.AtEnd()) {
    const uint8_t kindByte = stream.Byte();
    if (kindByte > ckArcCloseBy) {
      PackedCorrupt(Format(Cp1251("неизвестный тип команды %d"), {static_cast<int>(kindByte)}));
    }
    const auto kind = static_cast<TCommandKind>(kindByte);
    if (IsToKind(kind)) {
      if (stream.AtEnd()) {
        PackedCorrupt(Cp1251("нет длины серии команд"));
      }
      // One byte holds the run length, so a series of more than 255 commands needs several runs.
      // Kind 1 with run 3 takes three points, 48 bytes, from the point block.
      const int32_t run = stream.Byte();
      if (run == 0) {
        PackedCorrupt(Cp1251("длина серии команд равна 0"));
      }
      // The bulges of an arc run follow its length byte.
      TPackedReader bulges = stream;
      // The copied reader stays at the first bulge while stream moves past them all, 24 bytes for
      // a run of 3, to the next kind byte.
      if (kind == ckArcTo) {
        if (!stream.Has(static_cast<size_t>(run) * 8)) {
          PackedCorrupt(Cp1251("не хватает значений выпуклости"));
        }
        for (int32_t j = 0; j < run; ++j) {
          stream.Double();
        }
      }
      for (int32_t j = 0; j < run; ++j) {
        const TDPoint p = takePoint();
        if (kind == ckMoveTo) {
          ringFirst = p;
        }
        append(kind, p, kind == ckArcTo, kind == ckArcTo ? bulges.Double() : 0.0);
      }
    } else {
      // A close takes no point from the block; it is stored with the ring's first point, so one
      // must be known by now.
      if (!ringFirst) {
        PackedCorrupt(Cp1251("не хватает точек"));
      }
      const double bulge = kind == ckArcCloseBy ? takeBulge() : 0.0;
      append(kind, *ringFirst, kind == ckArcCloseBy, bulge);
    }
  }
}

} // namespace

bool IsArc(const TArcSegment& seg) {
  return std::fabs(seg.Bulge) > MaxStraightBulge;
}

bool IsZeroSegment(const TArcSegment& seg) {
  return DPointsEqual(seg.Start, seg.End);
}

void ArcSegmentBounds(const TArcSegment& seg, TDRect& r) {
  DRectFromPoints(r, seg.Start, seg.End);
  if (!IsArc(seg)) {
    return;
  }
  // Exact cosines and sines of the four axis directions; computed values would leave a residue of
  // about 6e-17 where 0 is meant.
  static constexpr int CosTab[4] = {1, 0, -1, 0};
  static constexpr int SinTab[4] = {0, 1, 0, -1};
  const double start = VectorAngle(seg.Center, seg.Start);
  // The box of the two ends misses a bulging side. With centre (0, 0), radius 1 and sweep pi from
  // (1, 0) to (-1, 0), the ends give Y from 0 to 0, and direction pi/2 adds (0, 1).
  for (int i = 0; i < 4; ++i) {
    const double direction = static_cast<double>(i * std::numbers::pi_v<long double> / 2);
    if (AngleInSweep(direction, start, seg.Sweep)) {
      TDPoint extreme;
      extreme.X =
          static_cast<double>(seg.Center.X + CosTab[i] * static_cast<long double>(seg.Radius));
      extreme.Y =
          static_cast<double>(seg.Center.Y + SinTab[i] * static_cast<long double>(seg.Radius));
      DRectIncludePoint(r, extreme);
    }
  }
}

// TContourSegmentEnum

bool TContourSegmentEnum::Init(const TContour& contour, int32_t index, bool skipZero,
                               int32_t ringStart) {
  Contour = &contour;
  contour.Unpack();
  RingStart = ringStart;
  // Next steps forward before it reads, so Index is put one before the first command to examine.
  // The test keeps the smallest int32_t from overflowing.
  Index = index > std::numeric_limits<int32_t>::min() ? index - 1 : index;
  SkipZero = skipZero;
  Next();
  return !Eof();
}

// Passes over commands that make no segment and stops on the first that does. Move A, line B,
// close, line C gives A-B, B-A and A-C: the close ends at the ring's start, and the line after it
// begins there because a close is not a To command.
bool TContourSegmentEnum::Next() {
  const int32_t count = Contour->Count();
  while (Index < count) {
    const TContourCommand* prev = Index >= 0 ? &Contour->CommandAt(Index) : nullptr;
    ++Index;
    if (Index >= count) {
      // Index equals count here, which is the state Eof tests for.
      return false;
    }
    const TContourCommand& cur = Contour->CommandAt(Index);
    // Command 0 opens a ring whatever its kind, so a contour that begins with a line takes that
    // line's point as the ring's start.
    if (Index == 0 || cur.Kind == ckMoveTo) {
      RingStart = Index;
    }
    if (Index == 0 || cur.Kind == ckMoveTo || cur.Kind == ckNone) {
      continue;
    }
    if (prev != nullptr && IsToKind(prev->Kind)) {
      Start = prev->Point;
      StartIndex = Index - 1;
    } else {
      // A walk begun in mid-contour may not know its ring yet. The result is kept until the next
      // move, so one scan back serves the rest of the ring.
      if (RingStart == -1) {
        FindRingStart(Index - 1);
      }
      StartIndex = RingStart;
      Start = Contour->CommandAt(RingStart).Point;
    }
    if (cur.Kind == ckLineTo || cur.Kind == ckArcTo) {
      End = cur.Point;
      EndIndex = Index;
    } else {
      if (RingStart == -1) {
        FindRingStart(Index);
      }
      EndIndex = RingStart;
      End = Contour->CommandAt(RingStart).Point;
    }
    // The kind alone decides the lookup: a command that loses its arc record also loses its arc
    // kind, in UpdateArc and in DecodePacked.
    if (IsArcKind(cur.Kind)) {
      Arc = Contour->ArcAt(cur.ArcIndex);
    } else {
      // Center, Sweep and Radius keep the values of an earlier arc, so a user of the segment must
      // look at Bulge before them.
      Arc.Bulge = 0;
    }
    if (SkipZero && DPointsEqual(Start, End)) {
      continue;
    }
    return true;
  }
  return false;
}

bool TContourSegmentEnum::Eof() const {
  return Contour == nullptr || Index >= Contour->Count();
}

void TContourSegmentEnum::FindRingStart(int32_t i) {
  while (i > 0 && Contour->CommandAt(i).Kind != ckMoveTo) {
    --i;
  }
  RingStart = i;
}

TArcSegment TContourSegmentEnum::Segment() const {
  return TArcSegment{Start, End, Arc.Bulge, Arc.Center, Arc.Sweep, Arc.Radius};
}

// TContour

TContour::TContour() {
  FCommands.Init(sizeof(TContourCommand));
  FArcs.Init(sizeof(TContourArc));
}

TContour::~TContour() {
  FCommands.Clear();
  FArcs.Clear();
}

int32_t TContour::RingStartBefore(int32_t index) const {
  if (index < FRingScanned) {
    return -1;
  }
  // With moves at 0 and 4, a call for index 6 scans commands 0 to 5 and answers 4; a following
  // call for 7 looks at command 6 alone.
  for (; FRingScanned < index; ++FRingScanned) {
    if (CommandAt(FRingScanned).Kind == ckMoveTo) {
      FLastMove = FRingScanned;
    }
  }
  return FLastMove >= 0 ? FLastMove : 0;
}

// Needed whenever the commands are replaced: a kept FLastMove would name a position in the old
// content.
void TContour::ResetRingScan() const {
  FRingScanned = 0;
  FLastMove = -1;
}

void TContour::UnpackNow() const {
  ResetRingScan();
  const std::vector<uint8_t> buffer = std::move(*FPacked);
  // Moving the vector out leaves the optional engaged, so it has to be reset for Unpack to see the
  // work as done. Dropping it before decoding also means that a corrupt buffer raises once and is
  // not decoded again.
  FPacked.reset();
  FCommands.Count = 0;
  FArcs.Count = 0;
  FPointCount = 0;
  try {
    DecodePacked(buffer, FCommands, FArcs, FPointCount);
  } catch (...) {
    FCommands.Count = 0;
    FArcs.Count = 0;
    FPointCount = 0;
    throw;
  }
}

int32_t TContour::Add(const TComplexCommand& cmd) {
  Unpack();
  const bool arcKind = IsArcKind(cmd.Kind);
  // Checked before anything is stored, so the index given below stays under NoArcIndex.
  if (arcKind && FArcs.Count >= MaxContourArcs) {
    TooManyArcs();
  }
  TContourCommand stored{cmd.Kind, cmd.Point, NoArcIndex};
  if (arcKind) {
    TContourArc arc;
    arc.Bulge = cmd.Bulge;
    stored.ArcIndex = static_cast<uint16_t>(FArcs.Count);
    FArcs.Add(&arc);
  }
  // Whatever fails on the way leaves the contour as it was.
  const int32_t arcCount = arcKind ? FArcs.Count - 1 : FArcs.Count;
  const int32_t index = FCommands.Count;
  try {
    FCommands.Add(&stored);
    // Only an arc has geometry to work out.
    if (FDeferArcs == 0 && arcKind) {
      UpdateArc(index);
    }
  } catch (...) {
    // The ring scan needs no rollback: UpdateArc scans the commands before index, and those stay.
    FCommands.Count = index;
    FArcs.Count = arcCount;
    throw;
  }
  if (IsToKind(cmd.Kind)) {
    ++FPointCount;
  }
  FCachedValue = -1.0;
  return index;
}

void TContour::UpdateArc(int32_t index) {
  Unpack();
  if (index < 0 || index >= FCommands.Count || !IsArcKind(CommandAt(index).Kind)) {
    return;
  }
  TContourSegmentEnum walk;
  // A walk from a command that makes no segment goes on to later ones: not this command's arc.
  if (!walk.Init(*this, index, false, RingStartBefore(index)) || walk.Index != index) {
    return;
  }
  const TArcSegment seg = walk.Segment();
  // A bulge within the straight limit keeps its kind and record, so GetCommand still hands it
  // back; the geometry fields are left as they were.
  if (!IsArc(seg)) {
    return;
  }
  auto& cmd = *static_cast<TContourCommand*>(FCommands.GetPtr(index));
  auto& arc = *static_cast<TContourArc*>(FArcs.GetPtr(cmd.ArcIndex));
  if (GetCenter2(seg.Start, seg.End, seg.Bulge, arc.Sweep, arc.Center)) {
    arc.Radius = DPointDistance(arc.Center, seg.Start);
  } else {
    // Kind and ArcIndex change together, because GetCommand and the walk look up a record by the
    // kind. The record itself stays in FArcs with no command referring to it, so the other indexes
    // remain valid.
    cmd.Kind = cmd.Kind == ckArcTo ? ckLineTo : ckCloseBy;
    cmd.ArcIndex = NoArcIndex;
  }
}

int32_t TContour::PointCount() const {
  Unpack();
  return FPointCount;
}

void TContour::NoCommand() {
  throw Exception(Cp1251("Нет команды с таким индексом"));
}

void TContour::Clear() {
  // A packed buffer that is thrown away needs no decoding.
  FPacked.reset();
  FCommands.Count = 0;
  FArcs.Count = 0;
  FPointCount = 0;
  FCachedValue = -1.0;
  ResetRingScan();
}

void TContour::Assign(const TContour* source) {
  if (source == this) {
    return;
  }
  if (source == nullptr) {
    Clear();
    return;
  }
  if (source->FPacked) {
    // DecodePacked appends to the arrays and adds to the point count, so they must be empty before
    // it, and are emptied again if it fails part of the way. Reading the source's buffer directly
    // keeps the source packed.
    Clear();
    try {
      DecodePacked(*source->FPacked, FCommands, FArcs, FPointCount);
    } catch (...) {
      Clear();
      throw;
    }
    return;
  }
  // Both blocks are sized first, so that a failed allocation changes no content.
  if (source->FCommands.Count > FCommands.Capacity) {
    FCommands.SetCapacity(source->FCommands.Count);
  }
  if (source->FArcs.Count > FArcs.Capacity) {
    FArcs.SetCapacity(source->FArcs.Count);
  }
  // A buffer left here would be decoded over the assigned commands by the next Unpack.
  FPacked.reset();
  ResetRingScan();
  FCommands.Assign(source->FCommands);
  FArcs.Assign(source->FArcs);
  FPointCount = source->FPointCount;
  FCachedValue = -1.0;
}

bool TContour::GetBounds(TDRect& r) const {
  Unpack();
  bool found = false;
  int32_t firstTo = -1;
  for (int32_t i = 0; i < FCommands.Count; ++i) {
    const TContourCommand& cmd = CommandAt(i);
    if (!IsToKind(cmd.Kind)) {
      continue;
    }
    if (firstTo < 0) {
      firstTo = i;
    }
    // Comparisons with NaN are false, so a NaN taken as an edge of r would survive the tests in
    // DRectUnion.
    if (std::isnan(cmd.Point.X) || std::isnan(cmd.Point.Y)) {
      continue;
    }
    if (found) {
      DRectIncludePoint(r, cmd.Point);
    } else {
      r = TDRect{cmd.Point.X, cmd.Point.Y, cmd.Point.X, cmd.Point.Y};
      found = true;
    }
  }
  if (!found) {
    return false;
  }
  // Every arc command keeps an arc record: without records there is no arc to walk to.
  if (FArcs.Count == 0) {
    return true;
  }
  // Each arc is bounded on the segment its geometry was computed for. An arc with no To command
  // before it has no start of its own (the walk would start it at a close's stored point): only
  // its point counts.
  TContourSegmentEnum walk;
  for (bool more = walk.Init(*this, firstTo + 1, false); more; more = walk.Next()) {
    // Straight segments add nothing, since the loop above has taken the To points.
    if (IsArcKind(CommandAt(walk.Index).Kind)) {
      TDRect arcBounds;
      ArcSegmentBounds(walk.Segment(), arcBounds);
      DRectInclude(r, arcBounds);
    }
  }
  return true;
}

void TContour::SetPacked(std::vector<uint8_t> buffer) {
  Clear();
  FPacked = std::move(buffer);
}

// Routines on commands

void GetPointOfComplexCommand(const TComplexCommand& cmd, TDPoint& p) {
  if (!IsToKind(cmd.Kind)) {
    throw Exception(Cp1251("GetPointOfComplexCommand: команда не является ***To"));
  }
  p = cmd.Point;
}

bool IsToCommand(const TComplexCommand& cmd) {
  return IsToKind(cmd.Kind);
}

void MakeMoveToCommand(const TDPoint& p, TComplexCommand& cmd) {
  cmd.Kind = ckMoveTo;
  cmd.Point = p;
}

void SplitContourParts(const TContour& contour, TList& list) {
  const int32_t count = contour.Count();
  if (count == 0) {
    return;
  }
  TComplexCommand cmd;
  // Until a move is seen, the ring starts at command 0, as for the segment walk.
  contour.GetCommand(0, cmd);
  TDPoint lastMove = cmd.Point;
  bool first = true;
  int32_t i = 0;
  // Builds one part per pass of this loop. Move A, line B, close, line C becomes two parts: move
  // A, line B, close; and move A, line C, where the move is made from lastMove.
  while (i < count) {
    auto part = std::make_unique<TContour>();
    bool newPart = true;
    while (i < count) {
      contour.GetCommand(i, cmd);
      // A contour that opens with line P sets lastMove to P as well, so its first part reads move
      // P, line P.
      if (cmd.Kind == ckMoveTo || (first && IsToCommand(cmd))) {
        GetPointOfComplexCommand(cmd, lastMove);
        if (!newPart) {
          // i stays on the move, which the next part reads again as its own first command.
          break;
        }
      }
      if (newPart && (cmd.Kind == ckLineTo || cmd.Kind == ckArcTo)) {
        TComplexCommand move;
        MakeMoveToCommand(lastMove, move);
        part->Add(move);
      }
      part->Add(cmd);
      newPart = false;
      first = false;
      ++i;
      if (IsCloseKind(cmd.Kind)) {
        break;
      }
    }
    // Add may throw while growing the list, so the unique_ptr lets go after the list has the
    // pointer, not before.
    list.Add(part.get());
    part.release();
    first = false;
  }
}

// TContourCache

namespace {

// Every entry must point to a TContour that nobody else frees: the list stores untyped pointers
// and the cast checks nothing.
void FreeContours(TList& list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    delete static_cast<TContour*>(list.Get(i));
  }
  list.Clear();
}

} // namespace

TContourCache::TContourCache(int32_t count) {
  // The destructor does not run for an object whose constructor throws, so the contours made so
  // far are freed here.
  try {
    for (int32_t i = 0; i < count; ++i) {
      auto contour = std::make_unique<TContour>();
      FFree.Add(contour.get());
      contour.release();
    }
  } catch (...) {
    FreeContours(FFree);
    throw;
  }
}

TContourCache::~TContourCache() {
  FreeContours(FFree);
  FreeContours(FUsed);
}

// Must not run twice without ContoursFinalization in between: the pointers are overwritten and the
// earlier objects would be lost.
void ContoursInitialization() {
  TmpContour1 = new TContour;
  TmpContour2 = new TContour;
  ContourCache = new TContourCache(ContourCacheSize);
}

// Deleting nullptr does nothing and each pointer is cleared, so a repeated call, or one after a
// start-up that stopped half-way, does no harm.
void ContoursFinalization() {
  delete ContourCache;
  ContourCache = nullptr;
  delete TmpContour1;
  TmpContour1 = nullptr;
  delete TmpContour2;
  TmpContour2 = nullptr;
}
