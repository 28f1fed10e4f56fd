// The checking-error model: the fifteen kinds with their texts, severities and switches, the
// error object, and the copies of contour parts that a parts error carries; then the contour
// check graph that records the contour-level errors.
#pragma once

#include "Libraries/DiZor/Contours.h"
#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/Intersect.h"
#include "Libraries/DiZor/ObjLists.h"
#include "addon/R7Addon.h"
#include "checks/CheckGraphIndex.h"
#include "checks/GraphScratch.h"
#include "checks/ILists.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The most errors a check's list holds: about what the original's address space held. A check
// that would record one more raises EOutOfMemory "Out of memory", as running out of memory there
// did, rather than filling memory with the crossings of a degenerate contour.
constexpr int32_t MaxContourErrors = 10'000'000;

// 0 only in an error whose creator has not set its kind yet; never recorded.
enum TGCheckingErrorKind : uint8_t {
  ekNoShapes = 1,
  ekEmptyShapes = 2,
  ekAllShapesAreEmpty = 3,
  ekNoGeometryShapes = 4,
  ekVertexMinExceed = 5,
  ekVertexMaxExceed = 6,
  ekSmallObject = 7,
  ekOneCommand = 8,
  ekFirstCommandIsCloseBy = 9,
  ekSamePoints = 10,
  ekSelfIntersect = 11,
  ekNearPoints = 12,
  ekTwoCloseByNeighbours = 13,
  ekEdgeIsUsedTwice = 14,
  ekDifferentSegments = 15,
};
constexpr int32_t CheckingErrorKindCount = 15;

// One switch per kind. The set exists once per loaded module, all on at load and kept in
// memory only; the checks read a switch at each test, so a change applies to the next test.
struct TCheckOptions {
  bool NoShapes = true;
  bool EmptyShapes = true;
  bool AllShapesAreEmpty = true;
  bool FirstCommandIsCloseBy = true;
  bool TwoCloseByNeighbours = true;
  bool SamePoints = true;
  bool SelfIntersect = true;
  bool OneCommand = true;
  bool SmallObject = true;
  bool EdgeIsUsedTwice = true;
  bool DifferentSegments = true;
  bool NoGeometryShapes = true;
  bool VertexMinExceed = true;
  bool VertexMaxExceed = true;
  bool NearPoints = true;
};
extern TCheckOptions CheckOptions;

// Errors are shown with the error icon of the result tree, warnings with the warning icon.
enum TGCheckingErrorSeverity : uint8_t { esError, esWarning };

struct TGCheckingErrorKindInfo {
  TGCheckingErrorKind Kind;
  AnsiString Text; // code page 1251
  TGCheckingErrorSeverity Severity;
  bool TCheckOptions::*Switch;
};

// The row of the kind; a value outside 1..15 raises Exception.
const TGCheckingErrorKindInfo& GetCheckingErrorKindInfo(TGCheckingErrorKind kind);

enum TContourType : uint8_t { ctPoint = 0, ctLinear = 1, ctArea = 2 };

// "Точечный", "Линейный" or "Площадной" (code page 1251); empty for any other value.
AnsiString ContourTypeText(TContourType type);

// One command: ctPoint; otherwise the last command decides: a close gives ctArea, anything
// else ctLinear. A contour without commands raises Exception "GetContourType: пустой контур".
TContourType GetContourType(const TContour& contour);

// A copy of one part of a contour, with its type.
class TErrorContour : public TObject {
public:
  TErrorContour() = default;
  // Copies the contour (which stays the caller's) and takes its type from it.
  static TErrorContour* CreateFromContour(const TContour& contour);
  static TErrorContour* CreateCopy(const TErrorContour& source);

  // The source's type is taken over, not recomputed.
  void Assign(const TErrorContour& source);
  TContourType UpdateType();

  TContourType ContourType() const { return FContourType; }
  const TContour& Contour() const { return FContour; }
  TContour& Contour() { return FContour; }

private:
  TContourType FContourType = ctPoint;
  TContour FContour;
};

// Owns its TErrorContour items.
class TErrorContourList : public TObjectList {
public:
  TErrorContour* GetItem(int32_t index) const { return static_cast<TErrorContour*>(Get(index)); }
  // Frees the own items, then appends a copy of every item of the source, in order.
  void Assign(const TErrorContourList& source);
};

// One problem found by a check. Every field the kind does not set stays zero.
class TGCheckingError : public TObject {
public:
  TGCheckingError() = default;
  static TGCheckingError* CreateCopy(const TGCheckingError& source);

  // A deep copy: the earlier points and parts are gone afterwards.
  void Assign(const TGCheckingError& source);

  TGCheckingErrorKind Kind() const { return FKind; }
  void SetKind(TGCheckingErrorKind kind) { FKind = kind; }
  // Within the shape's contour, every command counted.
  int32_t CommandIndex() const { return FCommandIndex; }
  void SetCommandIndex(int32_t index) { FCommandIndex = index; }
  // Within the object's shapes as the host hands them out, every shape counted.
  int32_t ShapeIndex() const { return FShapeIndex; }
  void SetShapeIndex(int32_t index) { FShapeIndex = index; }
  const TDPoint& Point() const { return FPoint; }
  void SetPoint(const TDPoint& p) { FPoint = p; }
  // Index 0 or 1; any other raises EArray.
  const TGSegment& Segments(int32_t index) const;
  void SetSegments(int32_t index, const TGSegment& segment);

  TTDPointList& PointList() { return FPointList; }
  const TTDPointList& PointList() const { return FPointList; }
  TErrorContourList& ContourList() { return FContourList; }
  const TErrorContourList& ContourList() const { return FContourList; }

private:
  TGCheckingErrorKind FKind{};
  int32_t FCommandIndex = 0;
  int32_t FShapeIndex = 0;
  TDPoint FPoint;
  TGSegment FSegments[2];
  // Declared in this order so that the parts go first, then the points.
  TTDPointList FPointList;
  TErrorContourList FContourList;
};

// ---------------------------------------------------------------------------------------------
// The contour check graph.

// Walks the commands of one contour, turning them into segments and recording the problems that
// one command shows by itself (kinds 9, 10, 12 and 13). A close cannot start a ring, having no
// point: it records kind 9 and the next command with a point starts the ring. A ckNone command
// makes no segment and changes nothing.
class TGComplexCheckEnumerater : public TObject {
public:
  // Contour and Errors stay the caller's. An error recorded into a list of MaxErrors raises
  // EOutOfMemory.
  TGComplexCheckEnumerater(const TContour& Contour, TList& Errors, double NearDistance,
                           int32_t MaxErrors = MaxContourErrors);

  // The next segment; false when the commands are used up. Fields of Segment that a command
  // does not set keep what they held.
  bool Next(TGSegment& Segment);
  // One step of Next for the command at Index, read by the caller: whether it made a segment.
  bool Next(const TComplexCommand& Command, TGSegment& Segment);
  bool ProcessCommand(const TComplexCommand& Command, TGSegment& Segment);

  int32_t Index() const { return FIndex; }
  // The commands read so far that carry a point.
  int32_t PointCount() const { return FPointCount; }
  // The commands whose points the last segment made runs between: a close ends at the point of
  // the command that started its ring.
  int32_t StartCommand() const { return FStartCommand; }
  int32_t EndCommand() const { return FEndCommand; }

private:
  // The near-points run: extends the last error when the previous command made it, else starts
  // one.
  void AddNearPoints(const TGSegment& Segment);

  const TContour& FContour;
  int32_t FIndex = 0;
  bool FAfterClose = false;
  TDPoint FFirstPoint;
  TDPoint FPrevPoint;
  int32_t FFirstCommand = -1;
  int32_t FPrevCommand = -1;
  int32_t FStartCommand = -1;
  int32_t FEndCommand = -1;
  TList& FErrors;
  int32_t FPointCount = 0;
  bool FStarted = false;
  double FNearDistance;
  int32_t FMaxErrors;
};

// Checks one contour for the contour-level kinds 7 to 15 and counts its vertices. Errors are
// appended to the caller's list in a fixed order: the whole-contour error (8, 9 or 7), else
// kind 15, then the walk's errors in command order (an edge's kind 14 after its own command's
// errors), then the crossings (11) by pair, first edge ascending, then second.
//
// Vertices and edges keep the order the walk first reaches them, which fixes the order of the
// crossing tests. Equal points are found from their hashes before the walk, look-ups go through
// hash indexes and the pair tests through a box index, with the answers of plain lists scanned
// from the start.
//
// A graph can serve check after check (Reset): all it works with lives in its members, so that
// contours of a few commands, checked by the million, take no fresh memory each.
class TCheckObjectGraph : public TObject {
public:
  using TEdgePairs = TScratchVector<std::pair<int32_t, int32_t>>;

  // Errors stays the caller's, with its errors. MaxErrors is lower only in tests.
  TCheckObjectGraph(TList& Errors, double NearDistance, int32_t MaxErrors = MaxContourErrors);
  // The large blocks are kept for the next check on this thread (checks/GraphScratch.h).
  ~TCheckObjectGraph() override;
  TCheckObjectGraph(const TCheckObjectGraph&) = delete;
  TCheckObjectGraph& operator=(const TCheckObjectGraph&) = delete;

  // Forgets the contours checked, as a graph made anew would. The lists and indexes keep their
  // storage below ScratchMinBlock; larger blocks go to the thread's kept ones, so that a huge
  // contour leaves no more memory pinned than they allow.
  void Clear();
  // Clear, then the errors go to Errors, with the near distance and the room of the constructor.
  void Reset(TList& Errors, double NearDistance, int32_t MaxErrors = MaxContourErrors);

  // All checks of one contour with the shape's host style. Sets GeometTolerance for a contour
  // that is not too small. Raises Exception "Пустой контур" for a contour of two or more
  // commands without a usable point, and passes on the exceptions of the intersection routines
  // and of the host; the errors recorded until then stay in the list. Running out of memory, or
  // out of room for errors, raises EOutOfMemory.
  void Check(const TContour& Contour, const TR7Style& Style);
  int32_t PointCount() const { return FPointCount; }

  // The index of P by exact equality; appended when absent (a NaN point always is).
  int32_t VertexIndex(const TDPoint& P);
  // A new edge, or kind 14 for one walked before in either direction.
  void AddEdge(const TGSegment& Segment);
  // False when two vertices lie closer together than GeometTolerance.
  bool VerticesApart() const;
  void EdgeToSegment(const TGConnectBrief& Brief, TGSegment& Segment) const;
  void CheckSelfIntersect();
  void FindSelfIntersections();

  const TGConnectBriefListStrict& Edges() const { return FEdges; }
  const TTDPointList& Vertices() const { return FVertices; }
  const TTDRectList& EdgeBounds() const { return FEdgeBounds; }

private:
  void CheckContour(const TContour& Contour, const TR7Style& Style);
  // AddEdge with the ends' vertices found, Known the vertex count before they were.
  void AddEdge(const TGSegment& Segment, int32_t V1, int32_t V2, int32_t Known);
  // The look-up of VertexIndex past the last vertex found, with the hash of P known.
  int32_t FindOrAddVertex(const TDPoint& P, uint32_t Hash);
  int32_t AddVertex(const TDPoint& P);
  void CheckOneCommand(const TContour& Contour, const TR7Style& Style);
  void CheckDifferentSegments(const TContour& Contour);
  int32_t FindEdge(const TGConnectBrief& Brief) const;
  // Whether Brief or its reverse is among the edges.
  bool HasEdge(const TGConnectBrief& Brief);

  // The crossing test of every pair of edges the plain scan tests, in its order; with Gate only
  // when the vertices are apart.
  void FindCrossings(bool Gate);
  // Whether the pairs that are not proven quiet can also settle the gate.
  bool PairsVouch() const;
  // Into FPairs, the pairs (i < j) whose grown boxes in FBoxIndex meet and that FQuiet does not
  // prove, sorted; false, with the pairs incomplete, when there are more than Budget of them.
  // With Hubs, the pairs at hubs come from FHubPairs.
  template <bool Hubs> bool JoinPairs(size_t Budget);
  // Whether two vertices closer than the tolerance end one edge or two edges of a pair of FPairs.
  bool PairVerticesNear() const;
  void TestPairs(const TEdgePairs& Pairs);
  // The pairs of FBoxIndex found and tested edge by edge, each edge's in order.
  void StreamPairs();
  // Every pair, as the plain scan has them.
  void ScanAllPairs();

  std::span<const TDPoint> VertexSpan() const;
  std::span<const TGConnectBrief> EdgeSpan() const;
  std::span<const TDRect> EdgeBoxes() const;

  // The plain scan's test of one pair of edges, given pairs in scan order.
  class TPairTester {
  public:
    explicit TPairTester(TCheckObjectGraph& Graph);
    void Test(int32_t I, int32_t J);

  private:
    TCheckObjectGraph& FGraph;
    int32_t FCurrent = -1;
    TGSegment FSi;
    TDRect FGrown;
  };

  TGConnectBriefListStrict FEdges;
  TTDPointList FVertices;
  TTDRectList FEdgeBounds;
  TList* FErrors;
  double FNearDistance;
  int32_t FMaxErrors;
  int32_t FPointCount = 0;

  THashIndex FVertexIndex;
  // The walk of a graph without vertices finds them without the index, which is then made on
  // the first look-up.
  bool FVertexIndexStale = false;
  // Built only once a look-up needs it: the edges of a chain are found through their vertices.
  THashIndex FEdgeIndex;
  bool FEdgeIndexBuilt = false;
  // Per vertex, the number of edges at it and the first two of them. A repeated edge is at both
  // its ends, so an end with at most two edges settles the look-up without hashing; on a simple
  // ring every look-up is settled so, and the large edge table is never made.
  struct TVertexEdges {
    int32_t Count = 0;
    int32_t Edge[2] = {-1, -1};
  };
  TScratchVector<TVertexEdges> FVertexEdges;
  int32_t FVerticesWithoutEdges = 0;
  // The vertices with at least THubPairs::MinEdges edges.
  int32_t FHubs = 0;
  // Whether the box of some edge has a NaN.
  bool FNaNBox = false;
  // A ring's segments chain end to start, so the last vertex found is asked for again next.
  TDPoint FLastPoint;
  int32_t FLastVertex = -1;

  // The working space of a check: the points' hashes and first equal commands found before the
  // walk, and the crossing test's proof, hubs, index and pairs.
  TScratchVector<THashedItem> FHashed;
  TScratchVector<int32_t> FMarks;
  TFirstEqualMarker FFirstEqual;
  TQuietPairs FQuiet;
  TScratchVector<int32_t> FHubVertices;
  THubPairs FHubPairs;
  TBoxIndex FBoxIndex;
  TEdgePairs FPairs;
  // The later partners of one edge while the pairs are streamed.
  TScratchVector<int32_t> FLater;
};
