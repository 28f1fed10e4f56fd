// Running a check graph on a list of commands and reading back everything it recorded, so that
// the indexed graph and the plain-list reference can be compared field by field.
#pragma once

#include "checks/CheckObjectGraph.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "tests/checks/FakeStyle.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

inline TComplexCommand Command(TCommandKind kind, double x = 0, double y = 0, double bulge = 0) {
  return TComplexCommand{kind, TDPoint{x, y}, bulge};
}
inline TComplexCommand Move(double x, double y) {
  return Command(ckMoveTo, x, y);
}
inline TComplexCommand Line(double x, double y) {
  return Command(ckLineTo, x, y);
}
inline TComplexCommand Arc(double x, double y, double bulge) {
  return Command(ckArcTo, x, y, bulge);
}
inline TComplexCommand Close() {
  return Command(ckCloseBy);
}
inline TComplexCommand ArcClose(double bulge) {
  return Command(ckArcCloseBy, 0, 0, bulge);
}
inline TComplexCommand None() {
  return Command(ckNone);
}

// Equal bits: NaN equals NaN, and 0.0 differs from -0.0, so nothing slips through.
inline bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool SameBits(const TDPoint& a, const TDPoint& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y);
}
inline bool SameBits(const TGSegment& a, const TGSegment& b) {
  return SameBits(a.A, b.A) && SameBits(a.B, b.B) && a.Kind == b.Kind && SameBits(a.Bulge, b.Bulge);
}

// One recorded error with everything it holds.
struct TErrorRecord {
  TGCheckingErrorKind Kind{};
  int32_t CommandIndex = 0;
  int32_t ShapeIndex = 0;
  TDPoint Point;
  TGSegment Segments[2];
  std::vector<TDPoint> Points;
  std::vector<TContourType> PartTypes;
  std::vector<std::vector<TComplexCommand>> Parts;
};

// What one Check left behind.
struct TGraphRun {
  std::vector<TErrorRecord> Errors;
  int32_t PointCount = 0;
  std::optional<std::string> Raised;
  double Tolerance = 0;
  std::vector<TDPoint> Vertices;
  std::vector<TGConnectBrief> Edges;
};

inline TErrorRecord Record(const TGCheckingError& error) {
  TErrorRecord r;
  r.Kind = error.Kind();
  r.CommandIndex = error.CommandIndex();
  r.ShapeIndex = error.ShapeIndex();
  r.Point = error.Point();
  r.Segments[0] = error.Segments(0);
  r.Segments[1] = error.Segments(1);
  for (int32_t i = 0; i < error.PointList().Count(); ++i) {
    TDPoint p;
    error.PointList().GetItem(i, p);
    r.Points.push_back(p);
  }
  for (int32_t i = 0; i < error.ContourList().Count(); ++i) {
    const TErrorContour& part = *error.ContourList().GetItem(i);
    r.PartTypes.push_back(part.ContourType());
    std::vector<TComplexCommand> commands(static_cast<size_t>(part.Contour().Count()));
    for (int32_t k = 0; k < part.Contour().Count(); ++k)
      part.Contour().GetCommand(k, commands[static_cast<size_t>(k)]);
    r.Parts.push_back(commands);
  }
  return r;
}

// Runs Graph, aimed at Errors, on the commands; the errors are taken out of the list.
// GeometTolerance is set to -1 first, so that a run that does not set it shows.
template <class Graph>
TGraphRun RunGraphOn(Graph& graph, TList& errors, const std::vector<TComplexCommand>& commands,
                     TFakeStyle& style) {
  TContour contour;
  for (const TComplexCommand& cmd : commands)
    contour.Add(cmd);
  TGraphRun run;
  GeometTolerance = -1;
  {
    TR7Style wrapper(&style);
    try {
      graph.Check(contour, wrapper);
    } catch (const Exception& e) {
      run.Raised = e.Message;
    }
    run.PointCount = graph.PointCount();
    for (int32_t i = 0; i < graph.Vertices().Count(); ++i) {
      TDPoint p;
      graph.Vertices().GetItem(i, p);
      run.Vertices.push_back(p);
    }
    for (int32_t i = 0; i < graph.Edges().Count(); ++i) {
      TGConnectBrief b;
      graph.Edges().GetItem(i, b);
      run.Edges.push_back(b);
    }
  }
  run.Tolerance = GeometTolerance;
  for (int32_t i = 0; i < errors.Count(); ++i)
    run.Errors.push_back(Record(*static_cast<TGCheckingError*>(errors.Get(i))));
  FreeListObjects(&errors);
  return run;
}

// Runs Graph (TCheckObjectGraph or the reference), made for the run, on the commands.
template <class Graph>
TGraphRun RunGraph(const std::vector<TComplexCommand>& commands, double nearDistance,
                   TFakeStyle& style, int32_t maxErrors = MaxContourErrors) {
  TList errors;
  Graph graph(errors, nearDistance, maxErrors);
  return RunGraphOn(graph, errors, commands, style);
}
