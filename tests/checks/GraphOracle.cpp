/*
 * Checks a contour by walking its commands into segments, merging these into vertices and edges,
 * and appending an error to the caller's list for each problem found. Contours of one command and
 * very small ones are settled early and never reach the graph. For the rest, GeometTolerance is
 * set from the contour's size first, then the parts are compared, the walk feeds AddEdge, and the
 * finished edges are tested in pairs. Edges refer to vertices by index, and edge bounds sit at the
 * same index as their edge.
 */
#include "tests/checks/GraphOracle.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

bool IsClose(TCommandKind kind) {
  return kind == ckCloseBy || kind == ckArcCloseBy;
}

bool CarriesPoint(TCommandKind kind) {
  return kind == ckMoveTo || kind == ckLineTo || kind == ckArcTo;
}

// Puts the error in the list and hands over ownership. The limit is tested first, so with
// maxErrors 3 the fourth call throws. Ownership is released only after Add has returned, so a
// throw on either line still frees the error.
TGCheckingError& NewError(TList& errors, int32_t maxErrors,
                          std::unique_ptr<TGCheckingError> error) {
  if (errors.Count() >= maxErrors)
    throw EOutOfMemory("Out of memory");
  errors.Add(error.get());
  return *error.release();
}

// The returned reference lets the caller fill in the remaining fields once the error is already in
// the list.
TGCheckingError& NewError(TList& errors, int32_t maxErrors, TGCheckingErrorKind kind) {
  auto error = std::make_unique<TGCheckingError>();
  error->SetKind(kind);
  return NewError(errors, maxErrors, std::move(error));
}

// The command walk: one command at a time, a segment for each command that makes one.
class TOracleWalk {
public:
  TOracleWalk(const TContour& contour, TList& errors, double nearDistance, int32_t maxErrors)
      : FContour(contour), FErrors(errors), FNearDistance(nearDistance), FMaxErrors(maxErrors) {}

  // Skips commands that make no segment. FIndex moves on only after ProcessCommand, which records
  // it as the command index in errors.
  bool Next(TGSegment& segment) {
    while (FIndex < FContour.Count()) {
      TComplexCommand command;
      FContour.GetCommand(FIndex, command);
      const bool made = ProcessCommand(command, segment);
      ++FIndex;
      if (made)
        return true;
    }
    return false;
  }

  int32_t PointCount() const { return FPointCount; }

private:
  bool ProcessCommand(const TComplexCommand& command, TGSegment& segment) {
    const bool carriesPoint = CarriesPoint(command.Kind);
    // Counted before any early return, so a point dropped later as a duplicate still counts.
    if (carriesPoint)
      ++FPointCount;
    // A command without geometry makes no segment and changes nothing.
    if (command.Kind == ckNone)
      return false;

    // Ring start. A close cannot start a ring: it records its error, and the next command
    // with a point starts the ring instead.
    if (command.Kind == ckMoveTo || FIndex == 0 || !FStarted) {
      if (IsClose(command.Kind)) {
        if (CheckOptions.FirstCommandIsCloseBy)
          NewError(FErrors, FMaxErrors, ekFirstCommandIsCloseBy).SetCommandIndex(FIndex);
        return false;
      }
      FFirstPoint = command.Point;
      FPrevPoint = command.Point;
      FStarted = true;
      return false;
    }

    switch (command.Kind) {
    case ckLineTo:
      FAfterClose = false;
      segment.B = command.Point;
      // Bulge is not written for a straight segment and may still hold the value of an earlier
      // arc, so it may be read only when Kind is 1.
      segment.Kind = 0;
      break;
    case ckArcTo:
      FAfterClose = false;
      segment.B = command.Point;
      segment.Kind = 1;
      segment.Bulge = command.Bulge;
      break;
    default: // the two closes
      if (FAfterClose) {
        if (CheckOptions.TwoCloseByNeighbours) {
          TGCheckingError& error = NewError(FErrors, FMaxErrors, ekTwoCloseByNeighbours);
          error.SetPoint(FPrevPoint);
          error.SetCommandIndex(FIndex);
        }
        return false;
      }
      FAfterClose = true;
      // A close runs back to the start of the ring. After (0,0), (4,0), (0,3) it makes the segment
      // from (0,3) to (0,0).
      segment.B = FFirstPoint;
      if (command.Kind == ckCloseBy) {
        segment.Kind = 0;
      } else {
        segment.Kind = 1;
        segment.Bulge = command.Bulge;
      }
      break;
    }
    segment.A = FPrevPoint;

    // FPrevPoint stays where it was, so the next segment starts from the point kept earlier. A
    // ring whose last line already returns to its start lands here at the close.
    if (DPointsEqual(segment.A, segment.B)) {
      if (CheckOptions.SamePoints) {
        TGCheckingError& error = NewError(FErrors, FMaxErrors, ekSamePoints);
        error.SetPoint(FPrevPoint);
        error.SetCommandIndex(FIndex);
      }
      return false;
    }

    // Written as a negated comparison so that a distance that is not a number also counts as near.
    if (CheckOptions.NearPoints && !(DPointDistance(segment.A, segment.B) >= FNearDistance)) {
      TGCheckingError* last =
          FErrors.Count() > 0 ? static_cast<TGCheckingError*>(FErrors.Last()) : nullptr;
      // Extends a run of near points instead of starting a new error. An error at command 5 with
      // two points expects command 6 next (5 + 2 - 1), and with three points command 7. An error
      // of another kind in between ends the run.
      if (last != nullptr && last->Kind() == ekNearPoints &&
          last->CommandIndex() + last->PointList().Count() - 1 == FIndex) {
        // The run already ends with segment.A, so only the new end is added.
        last->PointList().Add(segment.B);
      } else {
        TGCheckingError& error = NewError(FErrors, FMaxErrors, ekNearPoints);
        error.SetPoint(FPrevPoint);
        error.SetCommandIndex(FIndex);
        error.PointList().Add(segment.A);
        error.PointList().Add(segment.B);
      }
    }

    FPrevPoint = segment.B;
    FStarted = true;
    return true;
  }

  const TContour& FContour;
  int32_t FIndex = 0;
  bool FAfterClose = false;
  TDPoint FFirstPoint;
  TDPoint FPrevPoint;
  TList& FErrors;
  int32_t FPointCount = 0;
  bool FStarted = false;
  double FNearDistance;
  int32_t FMaxErrors;
};

} // namespace

TOracleCheckGraph::TOracleCheckGraph(TList& Errors, double NearDistance, int32_t MaxErrors)
    : FErrors(Errors), FNearDistance(NearDistance), FMaxErrors(MaxErrors) {}

// Turns allocation failures, including a container asked to exceed its maximum size, into
// EOutOfMemory. Errors recorded before the failure stay in the list.
void TOracleCheckGraph::Check(const TContour& Contour, const TR7Style& Style) {
  try {
    CheckContour(Contour, Style);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
}

void TOracleCheckGraph::CheckContour(const TContour& Contour, const TR7Style& Style) {
  if (Contour.Count() == 1) {
    TComplexCommand command;
    Contour.GetCommand(0, command);
    if (IsClose(command.Kind) && CheckOptions.FirstCommandIsCloseBy) {
      NewError(FErrors, FMaxErrors, ekFirstCommandIsCloseBy).SetCommandIndex(0);
    } else if (CheckOptions.OneCommand && CarriesPoint(command.Kind)) {
      bool qualifies = false;
      const int32_t count = Style.ElementCount();
      for (int32_t i = 0; i < count && !qualifies; ++i) {
        TR7StyleElement element{};
        Style.GetElement(i, element);
        qualifies = element.Field84 == 2 && element.Field88 == 0;
      }
      // A style without elements never qualifies, so a single point drawn with it is an error.
      if (!qualifies) {
        TGCheckingError& error = NewError(FErrors, FMaxErrors, ekOneCommand);
        error.SetPoint(command.Point);
        error.SetCommandIndex(0);
      }
    }
    // Set to 1 whatever the command is, even a close.
    FPointCount = 1;
    return;
  }

  TDRect bounds;
  if (!Contour.GetBounds(bounds))
    throw Exception(Cp1251("Пустой контур"));
  const double size = std::max(bounds.XMax - bounds.XMin, bounds.YMax - bounds.YMin);
  if (size < 1e-8) {
    if (CheckOptions.SmallObject)
      NewError(FErrors, FMaxErrors, ekSmallObject).SetCommandIndex(0);
    // The walk will not run for this contour, so its points are counted here.
    FPointCount = 0;
    for (int32_t i = 0; i < Contour.Count(); ++i) {
      TComplexCommand command;
      Contour.GetCommand(i, command);
      if (CarriesPoint(command.Kind))
        ++FPointCount;
    }
    return;
  }
  // A contour 1000 across gets a tolerance of 1e-6. This is a global that the vertex and
  // intersection tests below read, so it has to be set before them, and it keeps its value after
  // the check.
  GeometTolerance = size * 1e-9;

  if (CheckOptions.DifferentSegments) {
    TList* parts = new TList;
    try {
      SplitContourParts(Contour, *parts);
      if (parts->Count() > 1) {
        // Each part is compared with the first. For area, area, linear the third differs, and one
        // error receives copies of all three parts. The break keeps it to a single error per
        // contour.
        const TContourType first = GetContourType(*static_cast<TContour*>(parts->Get(0)));
        for (int32_t i = 1; i < parts->Count(); ++i) {
          if (GetContourType(*static_cast<TContour*>(parts->Get(i))) == first)
            continue;
          auto error = std::make_unique<TGCheckingError>();
          error->SetKind(ekDifferentSegments);
          for (int32_t k = 0; k < parts->Count(); ++k) {
            std::unique_ptr<TErrorContour> part(
                TErrorContour::CreateFromContour(*static_cast<TContour*>(parts->Get(k))));
            // Released only after Add succeeds, so a throw leaves the part with exactly one owner.
            error->ContourList().Add(part.get());
            part.release();
          }
          NewError(FErrors, FMaxErrors, std::move(error));
          break;
        }
      }
    } catch (...) {
      // The list and its parts are freed on this path too, for instance when NewError reaches the
      // limit.
      FreeListAndObjects(parts);
      throw;
    }
    FreeListAndObjects(parts);
  }

  TOracleWalk walk(Contour, FErrors, FNearDistance, FMaxErrors);
  TGSegment segment;
  while (walk.Next(segment))
    AddEdge(segment);
  FPointCount = walk.PointCount();

  // Vertices closer together than the tolerance rule out the intersection search for the whole
  // contour.
  if (VerticesApart() && CheckOptions.SelfIntersect)
    FindSelfIntersections();
}

// Vertices are only ever appended, so an index stored in an edge stays valid.
int32_t TOracleCheckGraph::VertexIndex(const TDPoint& P) {
  const int32_t index = FVertices.IndexOf(P);
  return index >= 0 ? index : FVertices.Add(P);
}

void TOracleCheckGraph::AddEdge(const TGSegment& Segment) {
  TGConnectBrief brief;
  brief.V1 = VertexIndex(Segment.A);
  brief.V2 = VertexIndex(Segment.B);
  brief.Kind = Segment.Kind;
  if (Segment.Kind == 1)
    brief.Bulge = Segment.Bulge;
  TGConnectBrief reversed;
  ReverseConnectBrief(brief, reversed);
  // An edge walked backwards is the same edge: 0 to 1 followed by 1 to 0 is a repeat. Repeats are
  // not stored, even with the switch off, so the pair search never meets an edge and its twin.
  if (FEdges.IndexOf(brief) >= 0 || FEdges.IndexOf(reversed) >= 0) {
    if (CheckOptions.EdgeIsUsedTwice)
      NewError(FErrors, FMaxErrors, ekEdgeIsUsedTwice).SetSegments(0, Segment);
    return;
  }
  FEdges.Add(brief);
  TDRect bounds;
  GSegmentBounds(Segment, bounds);
  // Has to be added together with the edge, since FindSelfIntersections reads both lists with one
  // index.
  FEdgeBounds.Add(bounds);
}

bool TOracleCheckGraph::VerticesApart() const {
  for (int32_t i = 0; i < FVertices.Count(); ++i)
    for (int32_t j = i + 1; j < FVertices.Count(); ++j) {
      TDPoint a, b;
      FVertices.GetItem(i, a);
      FVertices.GetItem(j, b);
      if (DPointDistance(a, b) < GeometTolerance)
        return false;
    }
  return true;
}

// Takes the ends from the vertex list, so edges that share a vertex index get identical
// coordinates there.
void TOracleCheckGraph::EdgeToSegment(const TGConnectBrief& Brief, TGSegment& Segment) const {
  FVertices.GetItem(Brief.V1, Segment.A);
  FVertices.GetItem(Brief.V2, Segment.B);
  Segment.Kind = Brief.Kind;
  if (Brief.Kind == 1)
    Segment.Bulge = Brief.Bulge;
}

void TOracleCheckGraph::FindSelfIntersections() {
  auto isEnd = [](const TGSegment& s, const TDPoint& p) {
    return DPointsEqual(p, s.A) || DPointsEqual(p, s.B);
  };
  for (int32_t i = 0; i < FEdges.Count() - 1; ++i) {
    TDRect bi;
    FEdgeBounds.GetItem(i, bi);
    // Widening one box of the pair is enough to keep edges that are apart by no more than the
    // tolerance.
    DRectInflate(bi, GeometTolerance, GeometTolerance);
    TGConnectBrief brief;
    FEdges.GetItem(i, brief);
    TGSegment si;
    EdgeToSegment(brief, si);
    for (int32_t j = i + 1; j < FEdges.Count(); ++j) {
      TDRect bj;
      FEdgeBounds.GetItem(j, bj);
      if (!DRectsIntersect(bi, bj))
        continue;
      FEdges.GetItem(j, brief);
      TGSegment sj;
      EdgeToSegment(brief, sj);
      TDPoint p;
      // A point that is an end of both edges is an ordinary joint. An end of one edge touching the
      // middle of the other still counts: (2,0) for the edges (0,0)-(4,0) and (2,0)-(2,3).
      if (IntersectGSegments(si, sj, p) && !(isEnd(si, p) && isEnd(sj, p))) {
        TGCheckingError& error = NewError(FErrors, FMaxErrors, ekSelfIntersect);
        error.SetSegments(0, si);
        error.SetSegments(1, sj);
      }
    }
  }
}
