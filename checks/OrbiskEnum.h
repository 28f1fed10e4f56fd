// The check of one map object into the result tree: every geometry shape's contour through the
// check graph and the style's vertex limits, then one error about the object's shapes as a
// whole. Each error becomes a child node of the object's node.
#pragma once

#include "Libraries/DiZor/xTreeView.h"
#include "addon/MObjEnum.h"
#include "checks/CheckObjectGraph.h"

#include <cstdint>

// The images of the result tree's nodes, in the order of its image list.
constexpr int32_t ErrorIcon = 0;
constexpr int32_t WarningIcon = 1;
constexpr int32_t MapIcon = 2;
constexpr int32_t LayerIcon = 3;
constexpr int32_t ObjectIcon = 4;

// The data of an object node.
class TIdClass : public TObject {
public:
  // The id is cut to its first 15 characters.
  explicit TIdClass(const TR7ID& Id) : FId(Id) {}
  explicit TIdClass(const AnsiString& Id) : FId(TR7ID::From(Id)) {}

  const TR7ID& Id() const { return FId; }

private:
  TR7ID FId;
};

// The data of a point node under a near-points error.
class TDPointClass : public TObject {
public:
  explicit TDPointClass(const TDPoint& Point) : FPoint(Point) {}

  const TDPoint& Point() const { return FPoint; }

private:
  TDPoint FPoint;
};

// "Точка " and the number (code page 1251).
AnsiString PointNodeText(int32_t Number);
// The icon of an error node of the kind.
int32_t ErrorKindIcon(TGCheckingErrorKind Kind);

// One object, once: made with a one-id list, run, freed. Nothing is caught here: a failure of
// the host or of a check ends the object's check, the errors of earlier shapes staying in the
// tree.
class TOrbiskEnum : public TTMObjectShapeDefineGeometryEnum {
public:
  // TreeView and ParentNode (the object's node) are not owned.
  TOrbiskEnum(TR7CustomAddon* AddOn, const TR7IDsList& IDs, TXTreeView* TreeView,
              TTreeNode* ParentNode, double NearDistance);

  // The error node, then its point or part nodes; the tree owns Error from here on.
  void AddError(TGCheckingError* Error);
  // A child of the object's node with Error as its data and Icon as both its images.
  TTreeNode* AddErrorNode(TGCheckingError* Error, const AnsiString& Text, int32_t Icon);

  bool HasNonEmptyShape() const { return FHasNonEmptyShape; }
  bool HasEmptyShape() const { return FHasEmptyShape; }
  int32_t GeometryShapeCount() const { return FGeometryShapeCount; }

protected:
  void ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) override;
  void EndObject() override;

private:
  TXTreeView* FTreeView;
  TTreeNode* FParentNode;
  double FNearDistance;
  bool FHasNonEmptyShape = false;
  bool FHasEmptyShape = false;
  int32_t FGeometryShapeCount = 0;
};
