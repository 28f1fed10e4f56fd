/*
 * Turns what is found in one map object into nodes of the result tree. Styled shapes arrive one by
 * one in ProcessStyledShape, which gathers a shape's errors in a local list and passes copies to
 * AddError, while two flags and a count remember what sort of shapes were met. EndObject reads
 * these to add at most one error for the whole object, so it has to run after the last shape.
 */
#include "checks/OrbiskEnum.h"

#include "Libraries/DiZor/VuDirUvize.h"

#include <memory>

AnsiString PointNodeText(int32_t Number) {
  return Cp1251("Точка ") + std::to_string(Number);
}

// Any severity other than esWarning gets the error icon.
int32_t ErrorKindIcon(TGCheckingErrorKind Kind) {
  return GetCheckingErrorKindInfo(Kind).Severity == esWarning ? WarningIcon : ErrorIcon;
}

TOrbiskEnum::TOrbiskEnum(TR7CustomAddon* AddOn, const TR7IDsList& IDs, TXTreeView* TreeView,
                         TTreeNode* ParentNode, double NearDistance)
    : TTMObjectShapeDefineGeometryEnum(AddOn, IDs), FTreeView(TreeView), FParentNode(ParentNode),
      FNearDistance(NearDistance) {}

namespace {

// The shape's errors until they go to the tree: freed with them on every way out.
struct TErrorListHolder {
  TList List;
  ~TErrorListHolder() { FreeListObjects(&List); }
};

// The caller owns the result; until the return the smart pointer frees it if SetKind throws.
TGCheckingError* NewError(TGCheckingErrorKind kind) {
  auto error = std::make_unique<TGCheckingError>();
  error->SetKind(kind);
  return error.release();
}

} // namespace

void TOrbiskEnum::ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) {
  // Counted before the contour is looked at, so an empty shape counts as a geometry shape too.
  ++FGeometryShapeCount;
  TContour contour;
  R7ContourToContour(Contour, contour);
  if (contour.Count() == 0) {
    FHasEmptyShape = true;
    return;
  }
  FHasNonEmptyShape = true;
  TErrorListHolder errors;
  {
    TCheckObjectGraph graph(errors.List, FNearDistance);
    graph.Check(contour, Style);
    const int32_t vertices = graph.PointCount();
    if (CheckOptions.VertexMinExceed && vertices < MinVertices())
      errors.List.Add(NewError(ekVertexMinExceed));
    // A maximum of 0 means no upper limit. The limits themselves are allowed: with 3 and 5, shapes
    // of 3 or 5 points pass, while 2 or 6 give an error.
    if (CheckOptions.VertexMaxExceed && MaxVertices() != 0 && vertices > MaxVertices())
      errors.List.Add(NewError(ekVertexMaxExceed));
  }
  for (int32_t i = 0; i < errors.List.Count(); ++i) {
    // The holder frees the originals on return, so the tree must get copies, each marked with its
    // shape's index.
    std::unique_ptr<TGCheckingError> copy(
        TGCheckingError::CreateCopy(*static_cast<TGCheckingError*>(errors.List.Get(i))));
    copy->SetShapeIndex(ShapeIndex());
    AddError(copy.release());
  }
}

void TOrbiskEnum::EndObject() {
  TGCheckingErrorKind kind{};
  bool record = false;
  // The first case that holds decides even when its option is off; a later case is not tried
  // instead. One empty shape among three filled ones gives ekEmptyShapes, and ekAllShapesAreEmpty
  // needs every shape that reached ProcessStyledShape to be empty.
  if (ShapeIndex() == 0) {
    kind = ekNoShapes;
    record = CheckOptions.NoShapes;
  } else if (FHasEmptyShape) {
    kind = FHasNonEmptyShape ? ekEmptyShapes : ekAllShapesAreEmpty;
    record = FHasNonEmptyShape ? CheckOptions.EmptyShapes : CheckOptions.AllShapesAreEmpty;
  } else if (FGeometryShapeCount == 0) {
    kind = ekNoGeometryShapes;
    record = CheckOptions.NoGeometryShapes;
  }
  if (record)
    AddError(NewError(kind));
}

void TOrbiskEnum::AddError(TGCheckingError* Error) {
  // The node owns the error from the moment it is made; until then this does.
  std::unique_ptr<TGCheckingError> owned(Error);
  const TGCheckingErrorKind kind = Error->Kind();
  TTreeNode* node = AddErrorNode(Error, GetCheckingErrorKindInfo(kind).Text, ErrorKindIcon(kind));
  owned.release();
  TTreeNodes* items = FTreeView->Items();
  if (kind == ekNearPoints) {
    for (int32_t i = 0; i < Error->PointList().Count(); ++i) {
      TDPoint point;
      Error->PointList().GetItem(i, point);
      auto data = std::make_unique<TDPointClass>(point);
      TTreeNode* child = items->AddChildObject(node, PointNodeText(i + 1), data.get());
      data.release();
      child->SetImageIndex(WarningIcon);
      child->SetSelectedIndex(WarningIcon);
    }
  } else if (kind == ekDifferentSegments) {
    const TErrorContourList& parts = Error->ContourList();
    for (int32_t i = 0; i < parts.Count(); ++i) {
      TErrorContour* part = parts.GetItem(i);
      // The part goes in as the error's list holds it, with no copy made, unlike the points above,
      // which get data objects of their own.
      TTreeNode* child = items->AddChildObject(node, ContourTypeText(part->ContourType()), part);
      child->SetImageIndex(ErrorIcon);
      child->SetSelectedIndex(ErrorIcon);
    }
  }
}

TTreeNode* TOrbiskEnum::AddErrorNode(TGCheckingError* Error, const AnsiString& Text, int32_t Icon) {
  TTreeNode* node = FTreeView->Items()->AddChildObject(FParentNode, Text, Error);
  node->SetImageIndex(Icon);
  node->SetSelectedIndex(Icon);
  return node;
}
