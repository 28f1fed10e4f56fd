// The checking-error model: the fifteen kinds with their texts, severities and switches, the
// error object, and the copies of contour parts that a parts error carries.
#pragma once

#include "Libraries/DiZor/Contours.h"
#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/Intersect.h"
#include "Libraries/DiZor/ObjLists.h"
#include "checks/ILists.h"
#include "platform/rtl/System.h"

#include <cstdint>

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
