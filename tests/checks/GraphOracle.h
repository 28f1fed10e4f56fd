// The contour check graph written as plainly as possible: plain lists scanned from the start,
// every pair of vertices and every pair of edges compared. It is the reference the indexed graph
// of checks/CheckObjectGraph is tested and measured against; it never goes into the product.
#pragma once

#include "addon/R7Addon.h"
#include "checks/CheckObjectGraph.h"
#include "checks/ILists.h"

#include <cstdint>

class TOracleCheckGraph : public TObject {
public:
  // Errors stays the caller's, with the errors appended to it.
  TOracleCheckGraph(TList& Errors, double NearDistance, int32_t MaxErrors = MaxContourErrors);

  void Check(const TContour& Contour, const TR7Style& Style);
  int32_t PointCount() const { return FPointCount; }

  const TTDPointList& Vertices() const { return FVertices; }
  const TGConnectBriefListStrict& Edges() const { return FEdges; }

private:
  void CheckContour(const TContour& Contour, const TR7Style& Style);
  int32_t VertexIndex(const TDPoint& P);
  void AddEdge(const TGSegment& Segment);
  bool VerticesApart() const;
  void EdgeToSegment(const TGConnectBrief& Brief, TGSegment& Segment) const;
  void FindSelfIntersections();

  TGConnectBriefListStrict FEdges;
  TTDPointList FVertices;
  TTDRectList FEdgeBounds;
  TList& FErrors;
  double FNearDistance;
  int32_t FMaxErrors;
  int32_t FPointCount = 0;
};
