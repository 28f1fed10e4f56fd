// The in-memory geometry of one shape: move, line, arc and close commands with an arc cache,
// the segment walk over them and the split into parts.
#pragma once

#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/XLists.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <optional>
#include <vector>

// Kinds 0 to 2 are the To commands: only they carry a point.
enum TCommandKind : uint8_t {
  ckMoveTo = 0,
  ckLineTo = 1,
  ckArcTo = 2,
  ckCloseBy = 3,
  ckArcCloseBy = 4,
  ckNone = 5,
};

// A command as the contour takes it in and hands it out. Point is meaningful for the To kinds,
// Bulge for ckArcTo and ckArcCloseBy.
struct TComplexCommand {
  TCommandKind Kind = ckMoveTo;
  TDPoint Point;
  double Bulge = 0;
};

// ArcIndex value of a command without an arc record.
constexpr uint16_t NoArcIndex = 0xFFFF;
// ArcIndex is 16 bits wide and NoArcIndex means none.
constexpr int32_t MaxContourArcs = 0xFFFF;

// A command as the contour stores it; Point is kept for every kind as it was given.
struct TContourCommand {
  TCommandKind Kind = ckMoveTo;
  TDPoint Point;
  uint16_t ArcIndex = NoArcIndex;
};

// Cached geometry of one arc command. Center, Sweep and Radius hold a value only when the arc
// could be computed.
struct TContourArc {
  double Bulge = 0;
  TDPoint Center;
  double Sweep = 0;
  double Radius = 0;
};

// One drawable segment with its arc data; a straight segment has Bulge 0.
struct TArcSegment {
  TDPoint Start;
  TDPoint End;
  double Bulge = 0;
  TDPoint Center;
  double Sweep = 0;
  double Radius = 0;
};

// abs(Bulge) > MaxStraightBulge.
bool IsArc(const TArcSegment& seg);
// Start and End exactly equal.
bool IsZeroSegment(const TArcSegment& seg);
// Both ends plus every extreme of the circle whose direction lies inside the closed sweep.
void ArcSegmentBounds(const TArcSegment& seg, TDRect& r);

class TContour;

// Walks the segments of one contour; made by every line, arc and close that is not the first
// command. After a close or ckNone the next segment starts from the ring's first point.
struct TContourSegmentEnum {
  TDPoint Start;
  TDPoint End;
  TContourArc Arc;
  const TContour* Contour = nullptr;
  int32_t Index = 0;
  int32_t RingStart = -1;
  int32_t StartIndex = 0;
  int32_t EndIndex = 0;
  bool SkipZero = false;

  // Starts at command Index and moves to the first segment; False when there is none.
  // RingStart, when known, is the ring's first command for the commands before Index (-1: found
  // by a scan back when needed).
  bool Init(const TContour& contour, int32_t index, bool skipZero, int32_t ringStart = -1);
  bool Next();
  bool Eof() const;
  // The ring's first command: the last ckMoveTo at or before I, else command 0.
  void FindRingStart(int32_t i);
  // The current segment with its arc data.
  TArcSegment Segment() const;
};

// Commands with the arc geometry computed once, when an arc command is added. A contour may
// instead hold a packed buffer, decoded by the first operation that needs the commands; a
// corrupt buffer raises Exception there and leaves the contour empty.
class TContour : public TObject {
public:
  TContour();
  ~TContour() override;

  // The index of the new command. Raises Exception (contour unchanged) beyond MaxContourArcs
  // arc records.
  int32_t Add(const TComplexCommand& cmd);
  // Computes the arc of command Index, the last one added; an arc with equal ends is made
  // straight.
  void UpdateArc(int32_t index);
  int32_t Count() const {
    Unpack();
    return FCommands.Count;
  }
  int32_t PointCount() const;
  // Raises Exception "Нет команды с таким индексом" outside 0..Count-1.
  void GetCommand(int32_t index, TComplexCommand& cmd) const {
    Unpack();
    if (index < 0 || index >= FCommands.Count)
      NoCommand();
    const TContourCommand& stored = CommandAt(index);
    cmd.Kind = stored.Kind;
    cmd.Point = stored.Point;
    cmd.Bulge =
        stored.Kind == ckArcTo || stored.Kind == ckArcCloseBy ? ArcAt(stored.ArcIndex).Bulge : 0.0;
  }
  // Keeps the memory of both arrays.
  void Clear();
  // nullptr clears; the contour itself changes nothing. A source still holding a packed buffer
  // keeps it and this contour gets its decoded commands.
  void Assign(const TContour* source);
  // False when no To command has a point without NaN; R is then undefined.
  bool GetBounds(TDRect& r) const;

  // Replaces the content by a packed buffer: a 32-bit byte length, that many bytes of points
  // (16 each), a 32-bit byte length, that many bytes of command stream (little-endian).
  void SetPacked(std::vector<uint8_t> buffer);
  bool HasPacked() const { return FPacked.has_value(); }

private:
  friend struct TContourSegmentEnum;

  void Unpack() const {
    if (FPacked)
      UnpackNow();
  }
  void UnpackNow() const;
  [[noreturn]] static void NoCommand();
  const TContourCommand& CommandAt(int32_t index) const {
    return *static_cast<const TContourCommand*>(FCommands.GetPtr(index));
  }
  const TContourArc& ArcAt(uint16_t arcIndex) const {
    return *static_cast<const TContourArc*>(FArcs.GetPtr(arcIndex));
  }
  // The ring's first command for the commands before Index, from a scan that only moves forward,
  // so that adding commands one by one costs O(1) each; -1 when Index lies before the scan.
  int32_t RingStartBefore(int32_t index) const;
  void ResetRingScan() const;

  int32_t FDeferArcs = 0;
  // The decoded state is a cache of the packed buffer, so reading operations fill it in.
  mutable int32_t FPointCount = 0;
  mutable TRecArray FCommands;
  mutable TRecArray FArcs;
  mutable std::optional<std::vector<uint8_t>> FPacked;
  // Commands 0..FRingScanned-1 were scanned; FLastMove is the last ckMoveTo among them, or -1.
  mutable int32_t FRingScanned = 0;
  mutable int32_t FLastMove = -1;
  double FCachedValue = -1.0;
};

// P := the point of a To command; other kinds raise Exception
// "GetPointOfComplexCommand: команда не является ***To".
void GetPointOfComplexCommand(const TComplexCommand& cmd, TDPoint& p);
bool IsToCommand(const TComplexCommand& cmd);
// Kind and Point only; Bulge is left as it is.
void MakeMoveToCommand(const TDPoint& p, TComplexCommand& cmd);
// Appends the parts (rings) of Contour to List as new contours owned by the caller. A part
// ends after a close or before a move; a part that would begin with a line or an arc begins
// with a move to the last move point.
void SplitContourParts(const TContour& contour, TList& list);

// A pool of reusable contours: a free list and a used list, owning every contour in them.
class TContourCache : public TObject {
public:
  explicit TContourCache(int32_t count);
  ~TContourCache() override;

  const TList& FreeList() const { return FFree; }
  const TList& UsedList() const { return FUsed; }

private:
  TList FFree;
  TList FUsed;
};

// Made by ContoursInitialization and freed by ContoursFinalization (cache first), which the
// module's start-up list calls.
extern TContour* TmpContour1;
extern TContour* TmpContour2;
extern TContourCache* ContourCache;
constexpr int32_t ContourCacheSize = 20;

void ContoursInitialization();
void ContoursFinalization();
