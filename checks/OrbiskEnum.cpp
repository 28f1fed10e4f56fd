#include "checks/OrbiskEnum.h"

#include "Libraries/DiZor/VuDirUvize.h"

#include <memory>
#include <optional>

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

// The storage of one shape's check, kept on the thread from shape to shape: a layer of many small
// shapes then takes no fresh memory for each. Between shapes it holds only blocks below
// ScratchMinBlock, which go back to the system directly, so that its end does not depend on that
// of the thread's kept blocks.
struct TShapeCheckSpace {
  // The shape's commands, and its errors until they go to the tree.
  std::optional<TContour> Contour{std::in_place};
  TList Errors;
  TCheckObjectGraph Graph{Errors, 0};
  bool InUse = false;

  // Empty for the next shape, the errors freed; what a huge shape took goes back.
  void Clear() {
    FreeListObjects(&Errors);
    if (static_cast<size_t>(Errors.Capacity()) * sizeof(void*) >= ScratchMinBlock)
      Errors.Clear();
    Graph.Clear();
    if (static_cast<size_t>(Contour->Count()) * sizeof(TContourCommand) >= ScratchMinBlock)
      Contour.emplace();
    else
      Contour->Clear();
  }
};

// The thread's space for the check of one shape, emptied on every way out; a check that begins
// while it is in use (the host calling back into the module) gets one of its own.
class TShapeCheckLease {
public:
  TShapeCheckLease() {
    thread_local TShapeCheckSpace kept;
    if (kept.InUse) {
      FOwn = std::make_unique<TShapeCheckSpace>();
      FSpace = FOwn.get();
    } else {
      FSpace = &kept;
    }
    FSpace->InUse = true;
  }
  ~TShapeCheckLease() {
    FSpace->Clear();
    FSpace->InUse = false;
  }
  TShapeCheckLease(const TShapeCheckLease&) = delete;
  TShapeCheckLease& operator=(const TShapeCheckLease&) = delete;

  TShapeCheckSpace& Space() const { return *FSpace; }

private:
  std::unique_ptr<TShapeCheckSpace> FOwn;
  TShapeCheckSpace* FSpace;
};

// The caller owns the result; until the return the smart pointer frees it if SetKind throws.
TGCheckingError* NewError(TGCheckingErrorKind kind) {
  auto error = std::make_unique<TGCheckingError>();
  error->SetKind(kind);
  return error.release();
}

} // namespace

void TOrbiskEnum::ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) {
  ++FGeometryShapeCount;
  const TShapeCheckLease lease;
  TShapeCheckSpace& space = lease.Space();
  TContour& contour = *space.Contour;
  R7ContourToContour(Contour, contour);
  if (contour.Count() == 0) {
    FHasEmptyShape = true;
    return;
  }
  FHasNonEmptyShape = true;
  TList& errors = space.Errors;
  TCheckObjectGraph& graph = space.Graph;
  graph.Reset(errors, FNearDistance);
  graph.Check(contour, Style);
  const int32_t vertices = graph.PointCount();
  if (CheckOptions.VertexMinExceed && vertices < MinVertices())
    errors.Add(NewError(ekVertexMinExceed));
  if (CheckOptions.VertexMaxExceed && MaxVertices() != 0 && vertices > MaxVertices())
    errors.Add(NewError(ekVertexMaxExceed));
  for (int32_t i = 0; i < errors.Count(); ++i) {
    std::unique_ptr<TGCheckingError> copy(
        TGCheckingError::CreateCopy(*static_cast<TGCheckingError*>(errors.Get(i))));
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
