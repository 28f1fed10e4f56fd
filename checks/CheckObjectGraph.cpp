#include "checks/CheckObjectGraph.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "Libraries/DiZor/XLists.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

TCheckOptions CheckOptions;

const TGCheckingErrorKindInfo& GetCheckingErrorKindInfo(TGCheckingErrorKind kind) {
  static const std::array<TGCheckingErrorKindInfo, CheckingErrorKindCount> kinds = {{
      {ekNoShapes, Cp1251("Объект не содержит ни одной формы"), esError, &TCheckOptions::NoShapes},
      {ekEmptyShapes, Cp1251("Объект содержит пустые формы"), esError, &TCheckOptions::EmptyShapes},
      {ekAllShapesAreEmpty, Cp1251("Объект содержит только пустые формы"), esError,
       &TCheckOptions::AllShapesAreEmpty},
      {ekNoGeometryShapes,
       Cp1251("Объект не содержит форм со стилями, определяющими геометрию объекта"), esWarning,
       &TCheckOptions::NoGeometryShapes},
      {ekVertexMinExceed, Cp1251("Количество вершин в форме меньше, чем минимальное"), esWarning,
       &TCheckOptions::VertexMinExceed},
      {ekVertexMaxExceed, Cp1251("Количество вершин в форме больше, чем максимальное"), esWarning,
       &TCheckOptions::VertexMaxExceed},
      {ekSmallObject, Cp1251("Слишком маленький объект"), esError, &TCheckOptions::SmallObject},
      {ekOneCommand, Cp1251("В контуре всего одна команда"), esError, &TCheckOptions::OneCommand},
      {ekFirstCommandIsCloseBy, Cp1251("Первая команда замкнуть"), esError,
       &TCheckOptions::FirstCommandIsCloseBy},
      {ekSamePoints, Cp1251("Одинаковые точки"), esError, &TCheckOptions::SamePoints},
      {ekSelfIntersect, Cp1251("Самопересечение"), esError, &TCheckOptions::SelfIntersect},
      {ekNearPoints, Cp1251("Точки расположены слишком близко"), esWarning,
       &TCheckOptions::NearPoints},
      {ekTwoCloseByNeighbours, Cp1251("Две команды Замкнуть идут подряд"), esError,
       &TCheckOptions::TwoCloseByNeighbours},
      {ekEdgeIsUsedTwice, Cp1251("Ребро обходится дважды"), esError,
       &TCheckOptions::EdgeIsUsedTwice},
      {ekDifferentSegments, Cp1251("Контур содержит разнородные сегменты"), esError,
       &TCheckOptions::DifferentSegments},
  }};
  if (kind < 1 || kind > CheckingErrorKindCount)
    throw Exception(Format("Invalid checking error kind %d", {static_cast<int>(kind)}));
  return kinds[kind - 1];
}

AnsiString ContourTypeText(TContourType type) {
  switch (type) {
  case ctPoint:
    return Cp1251("Точечный");
  case ctLinear:
    return Cp1251("Линейный");
  case ctArea:
    return Cp1251("Площадной");
  }
  return AnsiString();
}

TContourType GetContourType(const TContour& contour) {
  const int32_t count = contour.Count();
  if (count == 0)
    throw Exception(Cp1251("GetContourType: пустой контур"));
  if (count == 1)
    return ctPoint;
  TComplexCommand last;
  contour.GetCommand(count - 1, last);
  return last.Kind == ckCloseBy || last.Kind == ckArcCloseBy ? ctArea : ctLinear;
}

// ---------------------------------------------------------------------------------------------
// TErrorContour

TErrorContour* TErrorContour::CreateFromContour(const TContour& contour) {
  auto* part = new TErrorContour;
  try {
    part->FContour.Assign(&contour);
    part->UpdateType();
  } catch (...) {
    delete part;
    throw;
  }
  return part;
}

TErrorContour* TErrorContour::CreateCopy(const TErrorContour& source) {
  auto* part = new TErrorContour;
  try {
    part->Assign(source);
  } catch (...) {
    delete part;
    throw;
  }
  return part;
}

void TErrorContour::Assign(const TErrorContour& source) {
  if (&source == this)
    return;
  FContourType = source.FContourType;
  FContour.Assign(&source.FContour);
}

TContourType TErrorContour::UpdateType() {
  FContourType = GetContourType(FContour);
  return FContourType;
}

// ---------------------------------------------------------------------------------------------
// TErrorContourList

void TErrorContourList::Assign(const TErrorContourList& source) {
  // Clearing first would free the very items to be copied.
  if (&source == this)
    return;
  Clear();
  for (int32_t i = 0; i < source.Count(); ++i) {
    TErrorContour* copy = TErrorContour::CreateCopy(*source.GetItem(i));
    try {
      Add(copy);
    } catch (...) {
      delete copy;
      throw;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TGCheckingError

TGCheckingError* TGCheckingError::CreateCopy(const TGCheckingError& source) {
  auto* error = new TGCheckingError;
  try {
    error->Assign(source);
  } catch (...) {
    delete error;
    throw;
  }
  return error;
}

void TGCheckingError::Assign(const TGCheckingError& source) {
  // The lists are cleared before they are refilled from the source.
  if (&source == this)
    return;
  FKind = source.FKind;
  FCommandIndex = source.FCommandIndex;
  FShapeIndex = source.FShapeIndex;
  FPoint = source.FPoint;
  FSegments[0] = source.FSegments[0];
  FSegments[1] = source.FSegments[1];
  FContourList.Assign(source.FContourList);
  FPointList.Clear();
  for (int32_t i = 0; i < source.FPointList.Count(); ++i) {
    TDPoint p;
    source.FPointList.GetItem(i, p);
    FPointList.Add(p);
  }
}

const TGSegment& TGCheckingError::Segments(int32_t index) const {
  CheckArrayIndex(index, 2);
  return FSegments[index];
}

void TGCheckingError::SetSegments(int32_t index, const TGSegment& segment) {
  CheckArrayIndex(index, 2);
  FSegments[index] = segment;
}

// ---------------------------------------------------------------------------------------------
// The contour check graph

namespace {

// A contour whose bounds measure less than this on both sides is too small to examine.
constexpr double SmallContourSize = 1e-8;
// The geometry tolerance of a contour, relative to the larger side of its bounds.
constexpr double ContourToleranceFactor = 1e-9;
// The pairs of edges held for the crossing test at most, per edge and in all; beyond that they
// are far more than the edges, and the test finds them again edge by edge.
constexpr size_t HeldPairsPerEdge = 8;
constexpr size_t MinHeldPairs = size_t{1} << 20;
// The search round the vertices of many edges costs about a pass over all edges: it is made only
// when the pairs at them, which the join would visit one by one, outnumber the edges this many
// times.
constexpr int64_t HubPairsPerEdge = 2;
// How far ahead of the pair it is given the join asks for the records of an edge.
constexpr int32_t QuietLookahead = 48;

// GSegmentBounds of a straight segment, inline for the walk: the ends, each side swapped into
// order when it is out of order (a NaN never is). Each side is written once, in place.
void StraightBounds(const TGSegment& segment, TDRect& bounds) {
  const bool swapX = segment.A.X > segment.B.X;
  const bool swapY = segment.A.Y > segment.B.Y;
  bounds.XMin = swapX ? segment.B.X : segment.A.X;
  bounds.YMin = swapY ? segment.B.Y : segment.A.Y;
  bounds.XMax = swapX ? segment.A.X : segment.B.X;
  bounds.YMax = swapY ? segment.A.Y : segment.B.Y;
}

// DPointsEqual, inline for the walk.
bool SamePoints(const TDPoint& a, const TDPoint& b) {
  return a.X == b.X && a.Y == b.Y;
}

bool IsCloseKind(TCommandKind kind) {
  return kind == ckCloseBy || kind == ckArcCloseBy;
}

bool CarriesPoint(TCommandKind kind) {
  return kind == ckMoveTo || kind == ckLineTo || kind == ckArcTo;
}

[[noreturn]] void OutOfMemory() {
  throw EOutOfMemory("Out of memory");
}

// Empty, its block kept while it is small and given to the kept ones when it is large.
void ClearKeeping(TRecList& list) {
  if (static_cast<size_t>(list.Capacity()) * static_cast<size_t>(list.RecSize()) < ScratchMinBlock)
    list.Clear();
  else
    ScratchGive(list.ReleaseBlock());
}

// Room for More records beyond those of the list; an empty list takes a kept block.
void Reserve(TRecList& list, int32_t more) {
  const int64_t needed = int64_t{list.Count()} + more;
  if (needed > INT32_MAX)
    OutOfMemory();
  if (needed <= list.Capacity())
    return;
  const size_t bytes = static_cast<size_t>(needed) * static_cast<size_t>(list.RecSize());
  if (list.Count() > 0 || bytes < ScratchMinBlock) {
    list.SetCapacity(static_cast<int32_t>(needed));
    return;
  }
  void* block = ScratchTake(bytes);
  if (block == nullptr)
    OutOfMemory();
  list.AdoptBlock(block, static_cast<int32_t>(needed));
}

TGCheckingError& AddError(TList& errors, int32_t maxErrors,
                          std::unique_ptr<TGCheckingError> error) {
  if (errors.Count() >= maxErrors)
    OutOfMemory();
  errors.Add(error.get());
  return *error.release();
}

TGCheckingError& AddError(TList& errors, int32_t maxErrors, TGCheckingErrorKind kind) {
  auto error = std::make_unique<TGCheckingError>();
  error->SetKind(kind);
  return AddError(errors, maxErrors, std::move(error));
}

// Whether the parts that SplitContourParts would cut differ in type, told command by command
// without copying the parts: a part ends after a close or before a move that follows commands
// of its own; a part that begins with a line or an arc gains a leading move; one command is
// ctPoint, a close at the end ctArea, anything else ctLinear.
class TPartTypes {
public:
  void Add(TCommandKind kind) {
    if (kind == ckMoveTo && FCommands > 0)
      EndPart();
    if (FCommands == 0 && (kind == ckLineTo || kind == ckArcTo))
      ++FCommands;
    ++FCommands;
    FLast = kind;
    if (IsCloseKind(kind))
      EndPart();
  }
  bool Differ() const {
    if (FCommands == 0)
      return FDiffer;
    TPartTypes ended = *this;
    ended.EndPart();
    return ended.FDiffer;
  }

private:
  void EndPart() {
    const TContourType type = FCommands == 1 ? ctPoint : IsCloseKind(FLast) ? ctArea : ctLinear;
    if (!FAny) {
      FFirstType = type;
      FAny = true;
    } else if (type != FFirstType) {
      FDiffer = true;
    }
    FCommands = 0;
    FLast = ckNone;
  }

  int32_t FCommands = 0;
  TCommandKind FLast = ckNone;
  bool FAny = false;
  bool FDiffer = false;
  TContourType FFirstType = ctPoint;
};

bool StartsWithArc(const TContour& contour) {
  TComplexCommand first;
  contour.GetCommand(0, first);
  return first.Kind == ckArcTo;
}

// A blank record appended to List, for the caller to fill in place: a record made whole on the
// stack and copied is read back before its fields have left the store buffer, and waits for them.
template <class T> T& AppendBlank(TRecList& list) {
  static const T blank{};
  return *static_cast<T*>(list.GetItem(list.AppendRecord(blank)));
}

bool IsEndOf(const TGSegment& segment, const TDPoint& p) {
  return DPointsEqual(p, segment.A) || DPointsEqual(p, segment.B);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TGComplexCheckEnumerater

TGComplexCheckEnumerater::TGComplexCheckEnumerater(const TContour& Contour, TList& Errors,
                                                   double NearDistance, int32_t MaxErrors)
    : FContour(Contour), FErrors(Errors), FNearDistance(NearDistance), FMaxErrors(MaxErrors) {}

bool TGComplexCheckEnumerater::Next(const TComplexCommand& Command, TGSegment& Segment) {
  const bool made = ProcessCommand(Command, Segment);
  ++FIndex;
  return made;
}

bool TGComplexCheckEnumerater::Next(TGSegment& Segment) {
  while (FIndex < FContour.Count()) {
    TComplexCommand command;
    FContour.GetCommand(FIndex, command);
    const bool made = ProcessCommand(command, Segment);
    ++FIndex;
    if (made)
      return true;
  }
  return false;
}

bool TGComplexCheckEnumerater::ProcessCommand(const TComplexCommand& Command, TGSegment& Segment) {
  if (CarriesPoint(Command.Kind))
    ++FPointCount;
  if (Command.Kind == ckNone)
    return false;

  // Ring start: a move, the first command, or anything before a ring has started. A close has
  // no point to start from: it records its error and leaves the start to a later command.
  if (Command.Kind == ckMoveTo || FIndex == 0 || !FStarted) {
    if (IsCloseKind(Command.Kind)) {
      if (CheckOptions.FirstCommandIsCloseBy)
        AddError(FErrors, FMaxErrors, ekFirstCommandIsCloseBy).SetCommandIndex(FIndex);
      return false;
    }
    GetPointOfComplexCommand(Command, FFirstPoint);
    FPrevPoint = FFirstPoint;
    FFirstCommand = FIndex;
    FPrevCommand = FIndex;
    FStarted = true;
    return false;
  }

  int32_t end = FIndex;
  switch (Command.Kind) {
  case ckLineTo:
    FAfterClose = false;
    Segment.B = Command.Point;
    Segment.Kind = 0;
    break;
  case ckArcTo:
    FAfterClose = false;
    Segment.B = Command.Point;
    Segment.Kind = 1;
    Segment.Bulge = Command.Bulge;
    break;
  default: // ckCloseBy, ckArcCloseBy
    if (FAfterClose) {
      if (CheckOptions.TwoCloseByNeighbours) {
        TGCheckingError& error = AddError(FErrors, FMaxErrors, ekTwoCloseByNeighbours);
        error.SetPoint(FPrevPoint);
        error.SetCommandIndex(FIndex);
      }
      return false;
    }
    FAfterClose = true;
    Segment.B = FFirstPoint;
    end = FFirstCommand;
    if (Command.Kind == ckCloseBy) {
      Segment.Kind = 0;
    } else {
      Segment.Kind = 1;
      Segment.Bulge = Command.Bulge;
    }
    break;
  }
  Segment.A = FPrevPoint;

  if (SamePoints(Segment.A, Segment.B)) {
    if (CheckOptions.SamePoints) {
      TGCheckingError& error = AddError(FErrors, FMaxErrors, ekSamePoints);
      error.SetPoint(FPrevPoint);
      error.SetCommandIndex(FIndex);
    }
    return false;
  }
  // Not at least the distance: below it, or not comparable because of a NaN.
  if (CheckOptions.NearPoints && !SurelyApart(Segment.A, Segment.B, FNearDistance) &&
      !(DPointDistance(Segment.A, Segment.B) >= FNearDistance))
    AddNearPoints(Segment);

  FPrevPoint = Segment.B;
  FStartCommand = FPrevCommand;
  FEndCommand = end;
  FPrevCommand = end;
  FStarted = true;
  return true;
}

void TGComplexCheckEnumerater::AddNearPoints(const TGSegment& Segment) {
  auto* last = FErrors.Count() > 0 ? static_cast<TGCheckingError*>(FErrors.Last()) : nullptr;
  if (last != nullptr && last->Kind() == ekNearPoints &&
      last->CommandIndex() + last->PointList().Count() - 1 == FIndex) {
    last->PointList().Add(Segment.B);
    return;
  }
  TGCheckingError& error = AddError(FErrors, FMaxErrors, ekNearPoints);
  error.SetPoint(FPrevPoint);
  error.SetCommandIndex(FIndex);
  error.PointList().Add(Segment.A);
  error.PointList().Add(Segment.B);
}

// ---------------------------------------------------------------------------------------------
// TCheckObjectGraph

TCheckObjectGraph::TCheckObjectGraph(TList& Errors, double NearDistance, int32_t MaxErrors)
    : FErrors(&Errors), FNearDistance(NearDistance), FMaxErrors(MaxErrors) {}

TCheckObjectGraph::~TCheckObjectGraph() {
  ScratchGive(FVertices.ReleaseBlock());
  ScratchGive(FEdges.ReleaseBlock());
  ScratchGive(FEdgeBounds.ReleaseBlock());
}

void TCheckObjectGraph::Clear() {
  for (TRecList* list : std::initializer_list<TRecList*>{&FVertices, &FEdges, &FEdgeBounds})
    ClearKeeping(*list);
  FPointCount = 0;
  FVertexIndex.Clear();
  FVertexIndexStale = false;
  FEdgeIndex.Clear();
  FEdgeIndexBuilt = false;
  ScratchClear(FVertexEdges);
  FVerticesWithoutEdges = 0;
  FHubs = 0;
  FNaNBox = false;
  FLastPoint = TDPoint{};
  FLastVertex = -1;
  ScratchClear(FHashed);
  ScratchClear(FMarks);
  FFirstEqual.Clear();
  FQuiet.Clear();
  ScratchClear(FHubVertices);
  FHubPairs.Clear();
  FBoxIndex.Clear();
  ScratchClear(FPairs);
  ScratchClear(FLater);
}

void TCheckObjectGraph::Reset(TList& Errors, double NearDistance, int32_t MaxErrors) {
  Clear();
  FErrors = &Errors;
  FNearDistance = NearDistance;
  FMaxErrors = MaxErrors;
}

void TCheckObjectGraph::Check(const TContour& Contour, const TR7Style& Style) {
  // Every failure of the check is one of the run-time library's exceptions, which the check
  // run's handlers know; each error is whole when it goes into the list.
  try {
    CheckContour(Contour, Style);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::length_error&) {
    OutOfMemory();
  }
}

void TCheckObjectGraph::CheckContour(const TContour& Contour, const TR7Style& Style) {
  const int32_t count = Contour.Count();
  if (count == 1) {
    CheckOneCommand(Contour, Style);
    return;
  }

  // One pass over the commands for all that the walk needs to know first: the bounds (an arc's
  // own are left to the contour), the vertex count, the part types and the points' hashes.
  TDRect bounds{};
  bool found = false;
  bool arcs = false;
  int32_t points = 0;
  TPartTypes parts;
  // On a graph without vertices yet, each vertex is the point of the first command that carries
  // it, found for all commands at once from the hashes; a graph that has some looks each up.
  const bool fresh = FVertices.Count() == 0;
  FHashed.clear();
  if (fresh)
    FHashed.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TComplexCommand command;
    Contour.GetCommand(i, command);
    parts.Add(command.Kind);
    arcs = arcs || command.Kind == ckArcTo || command.Kind == ckArcCloseBy;
    if (!CarriesPoint(command.Kind))
      continue;
    ++points;
    const TDPoint& p = command.Point;
    if (std::isnan(p.X) || std::isnan(p.Y))
      continue;
    if (found) {
      DRectIncludePoint(bounds, p);
    } else {
      bounds = TDRect{p.X, p.Y, p.X, p.Y};
      found = true;
    }
    if (fresh)
      FHashed.push_back(THashedItem{DPointHash(p), i});
  }
  if (arcs)
    found = Contour.GetBounds(bounds);
  if (!found)
    throw Exception(Cp1251("Пустой контур"));
  const double size = std::max(bounds.XMax - bounds.XMin, bounds.YMax - bounds.YMin);
  if (size < SmallContourSize) {
    if (CheckOptions.SmallObject)
      AddError(*FErrors, FMaxErrors, ekSmallObject).SetCommandIndex(0);
    // Its vertices still count, so that a tiny shape is not also reported as short of them.
    FPointCount = points;
    return;
  }
  GeometTolerance = size * ContourToleranceFactor;

  // The copies of the parts are made only for the error; a contour whose parts agree needs none.
  // A leading arc gains a move to its own point in its part, so its part computes an arc the
  // contour never did, which may fail: such a contour is split as it stands.
  if (CheckOptions.DifferentSegments && (StartsWithArc(Contour) || parts.Differ()))
    CheckDifferentSegments(Contour);

  // Every command adds at most one vertex and one edge.
  Reserve(FVertices, count);
  Reserve(FEdges, count);
  Reserve(FEdgeBounds, count);
  FVertexEdges.reserve(FVertexEdges.size() + static_cast<size_t>(count));

  if (fresh) {
    FMarks.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      FMarks[static_cast<size_t>(i)] = i;
    FFirstEqual.Mark(
        FHashed,
        [&](int32_t i, int32_t j) {
          TComplexCommand a, b;
          Contour.GetCommand(i, a);
          Contour.GetCommand(j, b);
          return SamePoints(a.Point, b.Point);
        },
        FMarks);
    FVertexIndexStale = true;
  } else {
    FVertexIndex.Reserve(FVertices.Count() + count);
  }
  ScratchClear(FHashed);
  // A mark is the first command with the same point, or -1 - the vertex once it has one; a NaN
  // point equals nothing, not even itself, and is a new vertex every time.
  auto vertexOf = [&](int32_t command, const TDPoint& p) {
    if (!SamePoints(p, p))
      return AddVertex(p);
    int32_t& own = FMarks[static_cast<size_t>(command)];
    if (own < 0)
      return -1 - own;
    int32_t& first = FMarks[static_cast<size_t>(own)];
    if (first < 0) {
      own = first;
      return -1 - first;
    }
    const int32_t vertex = AddVertex(p);
    first = -1 - vertex;
    own = first;
    return vertex;
  };

  TGComplexCheckEnumerater walk(Contour, *FErrors, FNearDistance, FMaxErrors);
  TGSegment segment;
  for (int32_t i = 0; i < count; ++i) {
    TComplexCommand command;
    Contour.GetCommand(i, command);
    if (!walk.Next(command, segment))
      continue;
    const int32_t known = FVertices.Count();
    if (fresh) {
      const int32_t v1 = vertexOf(walk.StartCommand(), segment.A);
      AddEdge(segment, v1, vertexOf(walk.EndCommand(), segment.B), known);
    } else {
      const int32_t v1 = VertexIndex(segment.A);
      AddEdge(segment, v1, VertexIndex(segment.B), known);
    }
  }
  FPointCount = walk.PointCount();

  // The crossing test runs only when the vertices are apart. With the switch off nothing
  // depends on the gate, so it is not evaluated.
  if (CheckOptions.SelfIntersect)
    FindCrossings(true);
}

void TCheckObjectGraph::CheckOneCommand(const TContour& Contour, const TR7Style& Style) {
  TComplexCommand command;
  Contour.GetCommand(0, command);
  if (IsCloseKind(command.Kind) && CheckOptions.FirstCommandIsCloseBy) {
    AddError(*FErrors, FMaxErrors, ekFirstCommandIsCloseBy).SetCommandIndex(0);
  } else if (CheckOptions.OneCommand && CarriesPoint(command.Kind)) {
    // Kind 8 marks the command's point: a command without one records nothing.
    bool qualifies = false;
    const int32_t elements = Style.ElementCount();
    for (int32_t i = 0; i < elements && !qualifies; ++i) {
      TR7StyleElement element{};
      Style.GetElement(i, element);
      qualifies = element.Field84 == 2 && element.Field88 == 0;
    }
    if (!qualifies) {
      TGCheckingError& error = AddError(*FErrors, FMaxErrors, ekOneCommand);
      TDPoint p;
      GetPointOfComplexCommand(command, p);
      error.SetPoint(p);
      error.SetCommandIndex(0);
    }
  }
  FPointCount = 1;
}

void TCheckObjectGraph::CheckDifferentSegments(const TContour& Contour) {
  TList* parts = new TList;
  try {
    SplitContourParts(Contour, *parts);
    auto part = [parts](int32_t i) -> const TContour& {
      return *static_cast<const TContour*>(parts->Get(i));
    };
    if (parts->Count() > 1) {
      const TContourType first = GetContourType(part(0));
      for (int32_t i = 1; i < parts->Count(); ++i) {
        if (GetContourType(part(i)) == first)
          continue;
        auto error = std::make_unique<TGCheckingError>();
        error->SetKind(ekDifferentSegments);
        for (int32_t k = 0; k < parts->Count(); ++k) {
          std::unique_ptr<TErrorContour> copy(TErrorContour::CreateFromContour(part(k)));
          error->ContourList().Add(copy.get());
          copy.release();
        }
        AddError(*FErrors, FMaxErrors, std::move(error));
        break;
      }
    }
  } catch (...) {
    FreeListAndObjects(parts);
    throw;
  }
  FreeListAndObjects(parts);
}

int32_t TCheckObjectGraph::VertexIndex(const TDPoint& P) {
  if (FLastVertex >= 0 && SamePoints(P, FLastPoint))
    return FLastVertex;
  if (FVertexIndexStale) {
    FVertexIndex.Reserve(FVertices.Count());
    for (int32_t i = 0; i < FVertices.Count(); ++i) {
      const auto& p = *static_cast<const TDPoint*>(FVertices.TRecList::GetItem(i));
      if (SamePoints(p, p))
        FVertexIndex.Insert(DPointHash(p), i);
    }
    FVertexIndexStale = false;
  }
  return FindOrAddVertex(P, DPointHash(P));
}

int32_t TCheckObjectGraph::AddVertex(const TDPoint& P) {
  const int32_t index = FVertices.AppendRecord(P);
  FVertexEdges.emplace_back();
  ++FVerticesWithoutEdges;
  return index;
}

int32_t TCheckObjectGraph::FindOrAddVertex(const TDPoint& P, uint32_t Hash) {
  int32_t index = -1;
  FVertexIndex.Find(Hash, [&](int32_t i) {
    if (!SamePoints(P, *static_cast<const TDPoint*>(FVertices.TRecList::GetItem(i))))
      return false;
    index = i;
    return true;
  });
  if (index < 0) {
    index = AddVertex(P);
    // A NaN point is never found again, so it needs no entry.
    if (SamePoints(P, P))
      FVertexIndex.Insert(Hash, index);
  }
  FLastPoint = P;
  FLastVertex = index;
  return index;
}

int32_t TCheckObjectGraph::FindEdge(const TGConnectBrief& Brief) const {
  int32_t index = -1;
  FEdgeIndex.Find(ConnectBriefHash(Brief.V1, Brief.V2, Brief.Kind, Brief.Bulge), [&](int32_t i) {
    const auto& edge = *static_cast<const TGConnectBrief*>(FEdges.TRecList::GetItem(i));
    if (CompareConnectBriefsStrict(Brief, edge) != 0)
      return false;
    index = i;
    return true;
  });
  return index;
}

bool TCheckObjectGraph::HasEdge(const TGConnectBrief& Brief) {
  TGConnectBrief reversed;
  ReverseConnectBrief(Brief, reversed);
  const TVertexEdges& a = FVertexEdges[static_cast<size_t>(Brief.V1)];
  const TVertexEdges& b = FVertexEdges[static_cast<size_t>(Brief.V2)];
  const TVertexEdges& fewer = a.Count <= b.Count ? a : b;
  if (fewer.Count <= 2) {
    for (int32_t k = 0; k < fewer.Count; ++k) {
      const auto& edge =
          *static_cast<const TGConnectBrief*>(FEdges.TRecList::GetItem(fewer.Edge[k]));
      if (CompareConnectBriefsStrict(Brief, edge) == 0 ||
          CompareConnectBriefsStrict(reversed, edge) == 0)
        return true;
    }
    return false;
  }
  if (!FEdgeIndexBuilt) {
    FEdgeIndex.Reserve(FEdges.Count());
    for (int32_t i = 0; i < FEdges.Count(); ++i) {
      const auto& edge = *static_cast<const TGConnectBrief*>(FEdges.TRecList::GetItem(i));
      FEdgeIndex.Insert(ConnectBriefHash(edge.V1, edge.V2, edge.Kind, edge.Bulge), i);
    }
    FEdgeIndexBuilt = true;
  }
  return FindEdge(Brief) >= 0 || FindEdge(reversed) >= 0;
}

void TCheckObjectGraph::AddEdge(const TGSegment& Segment) {
  const int32_t known = FVertices.Count();
  const int32_t v1 = VertexIndex(Segment.A);
  AddEdge(Segment, v1, VertexIndex(Segment.B), known);
}

void TCheckObjectGraph::AddEdge(const TGSegment& Segment, int32_t V1, int32_t V2, int32_t Known) {
  const double bulge = Segment.Kind == 1 ? Segment.Bulge : 0.0;
  // An edge at a vertex just added is new: every edge already there ends at older vertices.
  if (V1 < Known && V2 < Known && HasEdge(TGConnectBrief{V1, V2, Segment.Kind, bulge})) {
    if (CheckOptions.EdgeIsUsedTwice)
      AddError(*FErrors, FMaxErrors, ekEdgeIsUsedTwice).SetSegments(0, Segment);
    return;
  }
  TGConnectBrief& brief = AppendBlank<TGConnectBrief>(FEdges);
  const int32_t index = FEdges.Count() - 1;
  brief.V1 = V1;
  brief.V2 = V2;
  brief.Kind = Segment.Kind;
  brief.Bulge = bulge;
  auto noteAt = [&](int32_t v) {
    TVertexEdges& at = FVertexEdges[static_cast<size_t>(v)];
    if (at.Count == 0)
      --FVerticesWithoutEdges;
    if (at.Count < 2)
      at.Edge[at.Count] = index;
    if (++at.Count == THubPairs::MinEdges)
      ++FHubs;
  };
  noteAt(V1);
  if (V2 != V1)
    noteAt(V2);
  if (FEdgeIndexBuilt)
    FEdgeIndex.InsertLater(ConnectBriefHash(V1, V2, Segment.Kind, bulge), index);
  TDRect& box = AppendBlank<TDRect>(FEdgeBounds);
  if (Segment.Kind == 0) {
    // The sides are the ends' coordinates.
    StraightBounds(Segment, box);
    FNaNBox = FNaNBox || std::isnan(Segment.A.X) || std::isnan(Segment.A.Y) ||
              std::isnan(Segment.B.X) || std::isnan(Segment.B.Y);
  } else {
    GSegmentBounds(Segment, box);
    FNaNBox = FNaNBox || std::isnan(box.XMin) || std::isnan(box.YMin) || std::isnan(box.XMax) ||
              std::isnan(box.YMax);
  }
}

bool TCheckObjectGraph::VerticesApart() const {
  if (FVertices.Count() < 2)
    return true;
  const auto* points = static_cast<const TDPoint*>(FVertices.TRecList::GetItem(0));
  return !PointsCloserThan(std::span(points, static_cast<size_t>(FVertices.Count())),
                           GeometTolerance);
}

void TCheckObjectGraph::EdgeToSegment(const TGConnectBrief& Brief, TGSegment& Segment) const {
  FVertices.GetItem(Brief.V1, Segment.A);
  FVertices.GetItem(Brief.V2, Segment.B);
  Segment.Kind = Brief.Kind;
  if (Brief.Kind == 1)
    Segment.Bulge = Brief.Bulge;
}

void TCheckObjectGraph::CheckSelfIntersect() {
  if (CheckOptions.SelfIntersect)
    FindSelfIntersections();
}

void TCheckObjectGraph::FindSelfIntersections() {
  FindCrossings(false);
}

void TCheckObjectGraph::FindCrossings(bool Gate) {
  const double tol = GeometTolerance;
  // A tolerance that is not finite grows boxes into NaN, which the index leaves out while the
  // plain scan may still find them meeting: only the scan tells. Any two finite vertices then
  // close the gate, so a contour of points that are nearly all infinite or NaN is the only one
  // that reaches it.
  if (!std::isfinite(tol)) {
    // A NaN tolerance grows every box into NaN, and nothing meets.
    if (!std::isnan(tol) && (!Gate || VerticesApart()))
      ScanAllPairs();
    return;
  }
  const bool vouch = Gate && PairsVouch();
  if (Gate && !vouch && !VerticesApart())
    return;
  if (FEdges.Count() < 1)
    return;

  FQuiet.Init(VertexSpan(), EdgeSpan(), tol);
  FHubPairs.Clear();
  if (FHubs > 0) {
    FHubVertices.clear();
    int64_t hubPairs = 0;
    for (size_t v = 0; v < FVertexEdges.size(); ++v) {
      const int64_t count = FVertexEdges[v].Count;
      if (count >= THubPairs::MinEdges) {
        FHubVertices.push_back(static_cast<int32_t>(v));
        hubPairs += count * (count - 1) / 2;
      }
    }
    if (hubPairs >= HubPairsPerEdge * FEdges.Count())
      FHubPairs.Init(FQuiet, VertexSpan(), EdgeSpan(), FHubVertices);
  }
  FBoxIndex.Build(EdgeBoxes(), 4 * tol, FHubPairs.Order());
  FQuiet.ReserveGroups(FBoxIndex.NodeCount());
  FPairs.clear();
  const size_t budget = HeldPairsPerEdge * static_cast<size_t>(FEdges.Count()) + MinHeldPairs;
  const bool held = FHubPairs.Any() ? JoinPairs<true>(budget) : JoinPairs<false>(budget);
  if (held) {
    if (vouch && PairVerticesNear())
      return;
    TestPairs(FPairs);
    return;
  }
  // Far more pairs than edges: they are found again edge by edge, in order, and never all held.
  ScratchClear(FPairs);
  if (vouch && !VerticesApart())
    return;
  StreamPairs();
}

bool TCheckObjectGraph::PairsVouch() const {
  // Every pair of vertices closer than the tolerance ends some pair of edges whose boxes, grown
  // by four tolerances (room enough for the rounding of the growth), meet and that the quiet
  // test cannot prove. The pairs can therefore tell whether the vertices are apart when every
  // vertex is at an edge and no box has a NaN; otherwise the grid decides, first, so that a
  // closed gate spares the pairs.
  return !FNaNBox && FVerticesWithoutEdges == 0;
}

template <bool Hubs> bool TCheckObjectGraph::JoinPairs(size_t Budget) {
  auto hold = [&](int32_t p, int32_t q) {
    if (FPairs.size() >= Budget)
      return false;
    FPairs.emplace_back(std::min(p, q), std::max(p, q));
    return true;
  };
  // A pair proven quiet records nothing, raises nothing, and has no vertices near each other.
  // The pairs at a hub are left to the hub's own search.
  bool complete = FBoxIndex.ForEachPair(
      [&](int32_t p, int32_t q) {
        FQuiet.Prefetch(std::max(p, q) + QuietLookahead);
        if constexpr (Hubs) {
          if (FHubPairs.Takes(p, q))
            return true;
        }
        return FQuiet.Quiet(p, q) || hold(p, q);
      },
      [&](int32_t p, int32_t group, std::span<const int32_t> members) {
        if constexpr (Hubs) {
          if (FHubPairs.TakesAll(p, members))
            return true;
        }
        return FQuiet.QuietWithGroup(p, group, members);
      },
      [&](int32_t a, std::span<const int32_t> membersA, int32_t b,
          std::span<const int32_t> membersB) {
        if constexpr (Hubs) {
          if (FHubPairs.TakesAll(membersA, membersB))
            return true;
        }
        return a != b && FQuiet.QuietSets(a, membersA, b, membersB);
      });
  if constexpr (Hubs)
    complete = complete && FHubPairs.ForEachPair(hold);
  if (complete)
    std::sort(FPairs.begin(), FPairs.end());
  return complete;
}

bool TCheckObjectGraph::PairVerticesNear() const {
  const double tol = GeometTolerance;
  const std::span vertices = VertexSpan();
  const std::span edges = EdgeSpan();
  auto near = [&](int32_t a, int32_t b) {
    if (a == b)
      return false;
    const TDPoint& p = vertices[static_cast<size_t>(a)];
    const TDPoint& q = vertices[static_cast<size_t>(b)];
    return !SurelyApart(p, q, tol) && DPointDistance(p, q) < tol;
  };
  for (size_t i = 0; i < edges.size(); ++i)
    if (!FQuiet.Covers(static_cast<int32_t>(i)) && near(edges[i].V1, edges[i].V2))
      return true;
  for (const auto& [i, j] : FPairs) {
    const TGConnectBrief& e1 = edges[static_cast<size_t>(i)];
    const TGConnectBrief& e2 = edges[static_cast<size_t>(j)];
    if (near(e1.V1, e2.V1) || near(e1.V1, e2.V2) || near(e1.V2, e2.V1) || near(e1.V2, e2.V2))
      return true;
  }
  return false;
}

void TCheckObjectGraph::StreamPairs() {
  TPairTester tester(*this);
  for (int32_t i = 0; i + 1 < FEdges.Count(); ++i) {
    FLater.clear();
    FBoxIndex.ForEachLaterMeeting(
        i,
        [&](int32_t j) {
          if (!FHubPairs.Takes(i, j) && !FQuiet.Quiet(i, j))
            FLater.push_back(j);
        },
        [&](int32_t p, int32_t group, std::span<const int32_t> members) {
          return FHubPairs.TakesAll(p, members) || FQuiet.QuietWithGroup(p, group, members);
        });
    FHubPairs.ForEachLater(i, [&](int32_t j) {
      FLater.push_back(j);
      return true;
    });
    std::sort(FLater.begin(), FLater.end());
    for (int32_t j : FLater)
      tester.Test(i, j);
  }
}

void TCheckObjectGraph::ScanAllPairs() {
  const double tol = GeometTolerance;
  const std::span boxes = EdgeBoxes();
  TPairTester tester(*this);
  for (int32_t i = 0; i + 1 < FEdges.Count(); ++i) {
    // A grown box with a NaN meets nothing: its row is skipped whole.
    TDRect grown = boxes[static_cast<size_t>(i)];
    DRectInflate(grown, tol, tol);
    if (std::isnan(grown.XMin) || std::isnan(grown.YMin) || std::isnan(grown.XMax) ||
        std::isnan(grown.YMax))
      continue;
    for (int32_t j = i + 1; j < FEdges.Count(); ++j)
      tester.Test(i, j);
  }
}

void TCheckObjectGraph::TestPairs(const TEdgePairs& Pairs) {
  TPairTester tester(*this);
  for (auto [i, j] : Pairs)
    tester.Test(i, j);
}

// The plain scan's step for one pair: tested when edge I's box grown by the tolerance meets
// edge J's box. Edge I is kept from one pair to the next, as pairs come I by I.
TCheckObjectGraph::TPairTester::TPairTester(TCheckObjectGraph& Graph) : FGraph(Graph) {}

void TCheckObjectGraph::TPairTester::Test(int32_t I, int32_t J) {
  const double tol = GeometTolerance;
  if (I != FCurrent) {
    FCurrent = I;
    FSi = TGSegment{};
    TGConnectBrief brief;
    FGraph.FEdges.GetItem(I, brief);
    FGraph.EdgeToSegment(brief, FSi);
    FGraph.FEdgeBounds.GetItem(I, FGrown);
    DRectInflate(FGrown, tol, tol);
  }
  TDRect bj;
  FGraph.FEdgeBounds.GetItem(J, bj);
  if (!TBoxIndex::Meets(FGrown, bj))
    return;
  TGSegment sj;
  TGConnectBrief brief;
  FGraph.FEdges.GetItem(J, brief);
  FGraph.EdgeToSegment(brief, sj);
  TDPoint p;
  if (IntersectGSegments(FSi, sj, p) && !(IsEndOf(FSi, p) && IsEndOf(sj, p))) {
    TGCheckingError& error = AddError(*FGraph.FErrors, FGraph.FMaxErrors, ekSelfIntersect);
    error.SetSegments(0, FSi);
    error.SetSegments(1, sj);
  }
}

std::span<const TDPoint> TCheckObjectGraph::VertexSpan() const {
  if (FVertices.Count() == 0)
    return {};
  return std::span(static_cast<const TDPoint*>(FVertices.TRecList::GetItem(0)),
                   static_cast<size_t>(FVertices.Count()));
}

std::span<const TGConnectBrief> TCheckObjectGraph::EdgeSpan() const {
  if (FEdges.Count() == 0)
    return {};
  return std::span(static_cast<const TGConnectBrief*>(FEdges.TRecList::GetItem(0)),
                   static_cast<size_t>(FEdges.Count()));
}

std::span<const TDRect> TCheckObjectGraph::EdgeBoxes() const {
  if (FEdgeBounds.Count() == 0)
    return {};
  return std::span(static_cast<const TDRect*>(FEdgeBounds.TRecList::GetItem(0)),
                   static_cast<size_t>(FEdgeBounds.Count()));
}
