/*
 * Fills a tree of maps, layers, objects and errors from a check run and lets the user locate and
 * fix what it shows. A run enters at the level chosen in the parameter dialog and descends to
 * CheckObjects, which gives each object its own walk. Selecting a node rebuilds the markers of
 * FEditor through UpdateControls. Fixes work on copied targets and read the object afresh before
 * they write. Busy brackets the long operations, so that a close request waits until they have
 * unwound, and FObjectNodes ties object ids to their nodes for the host's notifications.
 */
#include "app/OrbiskFrm.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "addon/MObjEnum.h"
#include "addon/R7AddonImp.h"
#include "app/FormLayout.h"
#include "app/OrbiskOptionsFrm.h"
#include "app/OrbiskParamFrm.h"
#include "platform/rtl/ModuleInstance.h"
#include "platform/winapi/Messages.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

TOrbiskForm* OrbiskForm = nullptr;

AnsiString FormatCounter(int32_t I, int32_t N) {
  return std::to_string(I) + "/" + std::to_string(N);
}

// All four zeros stand for no area: RunCheck starts from such a rectangle and fills it when just
// the visible area is wanted, and CheckLayer then chooses its way of listing objects by this test.
bool IsRectSet(const TR7Rect& Rect) {
  return Rect.X1 != 0.0 || Rect.Y1 != 0.0 || Rect.X2 != 0.0 || Rect.Y2 != 0.0;
}

TFixTarget FixTargetOf(const AnsiString& Id, const TGCheckingError& Error) {
  return TFixTarget{Id, Error.Kind(), Error.ShapeIndex(), Error.CommandIndex(), Error.Point()};
}

namespace {

// Runs Body, then Finish on every way out. When Body raised, a failure of Finish is dropped: the
// body's own failure is the one the user sees.
template <class Body, class Finish> void WithFinish(Body&& body, Finish&& finish) {
  try {
    body();
  } catch (...) {
    try {
      finish();
    } catch (...) {
    }
    throw;
  }
  // Outside the try block, so a failure here reaches the caller without Finish running a second
  // time.
  finish();
}

// Every fix of all errors closes its host batch after this many fixes, counted from 0.
constexpr int32_t FixBatchSize = 500;

const char* const InternalErrorText = "Внутренняя ошибка";
const char* const DeletionErrorText = "Внутренняя ошибка при удалении элемента из дерева";

TSpeedButton* MakeButton(TOrbiskForm* form, const char* name, int32_t left, int32_t top,
                         int32_t width, const char* hint, const char* glyph) {
  auto* button = new TSpeedButton(form);
  button->SetName(name);
  button->SetParent(form->ToolBar);
  button->SetBounds(left, top, width, 22);
  button->SetHint(Cp1251(hint));
  button->SetShowHint(true);
  button->SetFlat(true);
  button->Glyph()->LoadFromResourceName(HInstance(), glyph);
  return button;
}

// The fix's hint of the kinds that have one; nil for the others.
const char* FixHint(int32_t kind) {
  switch (kind) {
  case ekNoShapes:
  case ekAllShapesAreEmpty:
    return "Удалить объект";
  case ekEmptyShapes:
    return "Удалить пустые формы";
  case ekSamePoints:
    return "Удалить лишнюю точку";
  case ekTwoCloseByNeighbours:
    return "Удалить лишнюю команду";
  default:
    return nullptr;
  }
}

bool IsClose(const TR7ContourCommand& cmd) {
  return cmd.Kind == R7CmdClose || cmd.Kind == R7CmdArcClose;
}

// Whether the walk of the checks, over the contour as it is now, records the error of Kind at
// command Index with Point: the fix acts only on an error that still describes the shape. The walk
// records the other kinds not at all meanwhile, whatever the options say.
bool WalkStillRecords(const TR7Contour& hostContour, int32_t kind, int32_t index,
                      const TDPoint& point) {
  TContour contour;
  R7ContourToContour(hostContour, contour);
  if (index < 0 || index >= contour.Count())
    return false;
  // CheckOptions is shared by the whole checker, so it is put back by a destructor: an exception
  // out of the walk must not leave the user with one kind switched on.
  struct TOptionsBack {
    TCheckOptions Saved = CheckOptions;
    ~TOptionsBack() { CheckOptions = Saved; }
  } back;
  for (int32_t k = 1; k <= CheckingErrorKindCount; ++k)
    CheckOptions.*GetCheckingErrorKindInfo(static_cast<TGCheckingErrorKind>(k)).Switch = false;
  CheckOptions.*GetCheckingErrorKindInfo(static_cast<TGCheckingErrorKind>(kind)).Switch = true;

  struct TErrors {
    TList List;
    ~TErrors() { FreeListObjects(&List); }
  } errors;
  TGComplexCheckEnumerater walk(contour, errors.List, 0.0);
  TGSegment segment;
  while (walk.Next(segment)) {
  }
  for (int32_t i = 0; i < errors.List.Count(); ++i) {
    // The first error recorded at this command decides. The points are compared exactly: an
    // unchanged contour goes through the same conversion and gives the same numbers, while a
    // command moved since the run gives others, and the fix is then skipped.
    const auto* error = static_cast<const TGCheckingError*>(errors.List.Get(i));
    if (error->CommandIndex() == index)
      return error->Point().X == point.X && error->Point().Y == point.Y;
  }
  return false;
}

// Whether the object's shapes still make the error of kind 1 (no shape) or 3 (geometry shapes,
// all empty), as the object check reads them.
bool ShapesStillMake(const TR7CustomAddon& addOn, const TR7ShapeList& shapes, int32_t kind) {
  const int32_t count = shapes.Count();
  // An empty list answers for both kinds: a count of 0 is true for ekNoShapes and false for
  // ekAllShapesAreEmpty. With two shapes ekNoShapes is false at once, without a look at their
  // styles.
  if (kind == ekNoShapes || count == 0)
    return kind == ekNoShapes && count == 0;
  bool emptyGeometry = false;
  for (int32_t i = 0; i < count; ++i) {
    TR7ID styleId;
    shapes.GetStyleId(i, styleId);
    TR7Style style;
    addOn.GISDatabase().GetStyle(styleId, style);
    TR7StyleInfo info{};
    style.GetInfo(info);
    if ((info.Flags & 1) == 0)
      continue;
    TR7Contour contour;
    shapes.GetContour(i, contour);
    // One geometry shape with a command is enough to refuse. Shapes whose style lacks the flag
    // were passed over above, so an object made just of those ends with emptyGeometry false and is
    // not reported as empty either.
    if (contour.CommandCount() != 0)
      return false;
    emptyGeometry = true;
  }
  return emptyGeometry;
}

// The pair of pairs in which the run's levels (0 maps, 1 layers, 2 objects) show: a dialog of
// fewer pairs shows the innermost levels.
int32_t RunPair(const TCheckingProgressForm* progress, int32_t level) {
  const int32_t pairs =
      progress->BarCount() == 1 || progress->BarCount() == 2 ? progress->BarCount() : 3;
  // With two pairs level 1 gives 1 - (3 - 2) = 0 and level 2 gives 1; with one pair level 2 gives
  // 0. Level 0 belongs to the three-pair dialog alone, since fewer pairs would make the result
  // negative.
  return level - (3 - pairs);
}

void ShowLevel(TCheckingProgressForm* progress, int32_t level, int32_t position,
               const AnsiString& text) {
  progress->SetPosition(RunPair(progress, level), position);
  progress->SetText(RunPair(progress, level), text);
}

} // namespace

// --- The window ---

TOrbiskForm::TOrbiskForm(TComponent* AOwner, TR7CustomAddon* AddOn)
    : TDllForm(AOwner), FAddOn(AddOn) {
  SetName("OrbiskForm");
  SetCaption(Cp1251("Проверка объектов"));
  SetClientWidth(293);
  SetClientHeight(376);
  SetPosition(poScreenCenter);
  Font()->Name = "MS Sans Serif";
  Font()->Height = -11;
  SetShowHint(true);

  TreeView = new TXTreeView(this);
  TreeView->SetName("TreeView");
  ImageList = new TImageList(this);
  ImageList->SetName("ImageList");
  PopupMenu = new TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  SelectObjectMenuItem = new TMenuItem(this);
  SelectObjectMenuItem->SetName("SelectObjectMenuItem");
  SelectObjectMenuItem->SetCaption(Cp1251("Показать, где ?"));
  SelectObjectMenuItem->SetDefault(true);
  SelectObjectMenuItem->SetShortCut(static_cast<TShortCut>(VK_RETURN));
  SelectObjectMenuItem->OnClick = [this](TObject* sender) { SelectObjectMenuItemClick(sender); };
  PopupMenu->Items()->Add(SelectObjectMenuItem);

  ToolBar = new TPanel(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetBounds(0, 0, 293, 24);
  ToolBar->SetBevelOuter(bvNone);
  StartChecking = MakeButton(this, "StartChecking", 1, 1, 23, "Тестировать", "GLYPH_STARTCHECKING");
  Locate = MakeButton(this, "Locate", 25, 1, 23, "Позиционировать", "GLYPH_LOCATE");
  FixUp = MakeButton(this, "FixUp", 54, 2, 23, "Исправить", "GLYPH_FIXUP");
  SetOptions = MakeButton(this, "SetOptions", 106, 1, 23, "Свойства", "GLYPH_SETOPTIONS");
  AllFixUp =
      MakeButton(this, "AllFixUp", 77, 2, 24, "Исправить все ошибки этого вида", "GLYPH_ALLFIXUP");
  StartChecking->OnClick = [this](TObject* sender) { StartCheckingClick(sender); };
  Locate->OnClick = [this](TObject* sender) { LocateClick(sender); };
  FixUp->OnClick = [this](TObject* sender) { FixUpClick(sender); };
  SetOptions->OnClick = [this](TObject* sender) { SetOptionsClick(sender); };
  AllFixUp->OnClick = [this](TObject* sender) { AllFixUpClick(sender); };

  TreeView->SetParent(this);
  TreeView->SetAlign(alClient);
  TreeView->SetBounds(0, 24, 293, 352);
  TreeView->SetReadOnly(true);
  TreeView->SetHideSelection(false);
  TreeView->SetIndent(19);
  TreeView->SetImages(ImageList);
  TreeView->SetPopupMenu(PopupMenu);
  TreeView->OnChange = [this](TObject* sender, TTreeNode* node) { TreeViewChange(sender, node); };
  TreeView->OnDeletion = [this](TObject* sender, TTreeNode* node) {
    TreeViewDeletion(sender, node);
  };

  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  FObjectNodes = new TStringList;
  // Find needs the sorted order, and dupError makes Add raise on an id that the list takes for one
  // it already holds. The object stored with each id is its tree node, not owned by the list.
  FObjectNodes->SetSorted(true);
  FObjectNodes->SetDuplicates(dupError);
  // Comes last, as OnCreate runs FormCreate, which already uses the image list and the buttons.
  DoCreate();
}

TOrbiskForm::~TOrbiskForm() {
  // The nodes go now, while ObjectNodes exists; no selection change reaches the host meanwhile.
  TreeView->OnChange = nullptr;
  try {
    TreeView->Items()->Clear();
  } catch (...) {
  }
  // The tree itself lives until the base destructors run, when FObjectNodes is gone, so the
  // handler that uses that list is taken off here.
  TreeView->OnDeletion = nullptr;
  if (FEditor != nullptr) {
    // The window goes whatever the host answers. The markers come off while the host can still
    // draw them, and the editor forgets the add-on, which may go before the host lets go of it.
    try {
      if (HostReady() && FEditor->Connection() == FAddOn->Connection()) {
        FAddOn->MapView().RemoveEditor(FEditor->Imp());
        FEditor->Clear();
      }
    } catch (...) {
    }
    DropEditor();
  }
  delete FObjectNodes;
  FObjectNodes = nullptr;
  if (OrbiskForm == this)
    OrbiskForm = nullptr;
}

void TOrbiskForm::FormCreate(TObject*) {
  ImageList->ResourceLoad(HInstance(), "ImageList_ErrorTree", clSilver);
  FixUp->SetEnabled(false);
  Locate->SetEnabled(false);
}

void TOrbiskForm::FormShow(TObject*) {
  EnsureEditor();
}

void TOrbiskForm::EnsureEditor() {
  // An editor of an earlier connection is attached to a view that has gone with its host.
  if (FEditor != nullptr && FEditor->Connection() != FAddOn->Connection())
    DropEditor();
  if (FEditor != nullptr || !HostReady())
    return;
  // The editor is born with one reference on its Imp. If the host refuses it, releasing that
  // reference is what frees it; a plain delete would go round the count. FEditor is set after the
  // attachment, so a set FEditor has been accepted by a view.
  auto* editor = new TCheckingEditor(FAddOn);
  try {
    FAddOn->MapView().AddEditor(editor->Imp());
  } catch (...) {
    editor->Imp()->Release();
    throw;
  }
  FEditor = editor;
}

void TOrbiskForm::DropEditor() {
  // The field is emptied first because the release below may free the editor at once, and nothing
  // called meanwhile should find it through FEditor.
  TCheckingEditor* editor = FEditor;
  FEditor = nullptr;
  FHasHighlight = false;
  // No host to draw on: the markers are only forgotten.
  editor->Detach();
  editor->Imp()->Release();
}

// Lets go of the editor while its host is there. The view gives it up before the window does, and
// an editor whose connection has ended goes through DropEditor instead, as its view can no longer
// be asked for anything.
void TOrbiskForm::ReleaseEditor() {
  TCheckingEditor* editor = FEditor;
  if (editor == nullptr)
    return;
  if (!HostReady() || editor->Connection() != FAddOn->Connection()) {
    DropEditor();
    return;
  }
  // A refusal leaves the editor attached and held.
  FAddOn->MapView().RemoveEditor(editor->Imp());
  FEditor = nullptr;
  FHasHighlight = false;
  // No Clear is needed before this: when it is the last reference, the editor's destructor draws
  // the markers once more and so takes them off the view.
  editor->Imp()->Release();
}

void TOrbiskForm::FormClose(TObject*, TCloseAction& Action) {
  // A close in the middle of an operation would free the form under the code still running in it.
  // The wish is noted instead: CheckStop turns it into an abort, and EndBusy posts the close again
  // once the depth is back to 0.
  if (FBusyDepth > 0) {
    FCloseRequested = true;
    Action = caNone;
    return;
  }
  ReleaseEditor();
  Action = caFree;
}

// Runs for every node that leaves the tree and frees the node's data, whichever way the node goes.
// The data of a TErrorContour node is left alone here, so this handler must not be taken as its
// owner.
void TOrbiskForm::TreeViewDeletion(TObject*, TTreeNode* Node) {
  TObject* data = Node->Data();
  if (dynamic_cast<TErrorContour*>(data) != nullptr)
    return;
  // The id leaves the list together with its node. Otherwise the list would keep a pointer to a
  // freed node, and the next notification for that object would follow it.
  if (auto* id = dynamic_cast<TIdClass*>(data)) {
    int32_t index;
    if (!FObjectNodes->Find(id->Id().Text(), index))
      throw Exception(Cp1251(DeletionErrorText));
    FObjectNodes->Delete(index);
  }
  Node->SetData(nullptr);
  delete data;
}

// Climbs from the node itself towards the root, so an object's own node, its errors and whatever
// hangs under them all lead to the same id. Map and layer nodes carry no data and give nil.
TIdClass* TOrbiskForm::FindObjectId(TTreeNode* Node) const {
  for (; Node != nullptr; Node = Node->Parent())
    if (auto* id = dynamic_cast<TIdClass*>(Node->Data()))
      return id;
  return nullptr;
}

// Kinds count from 1, so 0 means a node that is no error. AllFixUpClick passes that 0 on, and it
// matches nothing when the errors are collected.
int32_t TOrbiskForm::GetErrorKind(TTreeNode* Node) const {
  if (Node == nullptr)
    return 0;
  auto* error = dynamic_cast<TGCheckingError*>(Node->Data());
  return error != nullptr ? error->Kind() : 0;
}

// --- Selection and highlight ---

void TOrbiskForm::TreeViewChange(TObject*, TTreeNode*) {
  UpdateControls();
}

// Rebuilds the buttons and markers from the selected node alone. An update turned away by
// FUpdating is forgotten, so whoever sets that flag must call this again afterwards; one turned
// away by FControlsDeferred is remembered in FControlsStale and made up for later.
void TOrbiskForm::UpdateControls() {
  if (FUpdating || !HostReady())
    return;
  if (FControlsDeferred > 0) {
    FControlsStale = true;
    return;
  }
  // The markers need an editor attached to this host's view. A window left open across a
  // Disconnect meets a later host here first (showing a visible window shows nothing anew).
  if (FEditor != nullptr && FEditor->Connection() != FAddOn->Connection())
    EnsureEditor();
  if (FEditor == nullptr)
    return;
  // Everything is switched off first and the old markers come off, so the branches below just add
  // what the new node allows. An empty tree or no selection simply stays in this state.
  FixUp->SetEnabled(false);
  AllFixUp->SetEnabled(false);
  FixUp->SetHint(Cp1251("Исправить"));
  Locate->SetEnabled(false);
  FEditor->Clear();
  FHasHighlight = false;
  SelectObjectMenuItem->SetEnabled(false);
  FAddOn->MapView().ActionA();

  TTreeNode* node = TreeView->Selected();
  if (TreeView->Items()->Count() > 0 && node != nullptr) {
    TIdClass* object = FindObjectId(node);
    Locate->SetEnabled(object != nullptr);
    SelectObjectMenuItem->SetEnabled(object != nullptr);
    SelectNodeObject(node);
    const TR7ID id = object != nullptr ? object->Id() : TR7ID{};
    TObject* data = node->Data();
    if (auto* error = dynamic_cast<TGCheckingError*>(data)) {
      // Stays true for the kinds that add markers. The others skip SetHighlightedObject, so no
      // object counts as highlighted when there is nothing of it on the view.
      bool markers = true;
      switch (error->Kind()) {
      case ekOneCommand:
      case ekSamePoints:
      case ekTwoCloseByNeighbours:
        HighlightPoint(error->Point());
        break;
      case ekSelfIntersect:
        HighlightSegment(error->Segments(0));
        HighlightSegment(error->Segments(1));
        break;
      case ekNearPoints:
        for (int32_t i = 0; i < error->PointList().Count(); ++i) {
          TDPoint p;
          error->PointList().GetItem(i, p);
          HighlightPoint(p);
        }
        break;
      case ekEdgeIsUsedTwice:
        HighlightSegment(error->Segments(0));
        break;
      case ekDifferentSegments:
        Locate->SetEnabled(false);
        for (int32_t i = 0; i < error->ContourList().Count(); ++i)
          HighlightContour(error->ContourList().GetItem(i)->Contour());
        break;
      default:
        markers = false;
        break;
      }
      if (markers)
        SetHighlightedObject(id);
      // The hint also decides whether a fix is offered: a kind that gets a text in FixHint enables
      // the button, so a new fix needs its case both there and in FixError.
      if (const char* hint = FixHint(error->Kind())) {
        FixUp->SetEnabled(true);
        FixUp->SetHint(Cp1251(hint));
      }
    } else if (auto* point = dynamic_cast<TDPointClass*>(data)) {
      Locate->SetEnabled(false);
      HighlightPoint(point->Point());
      SetHighlightedObject(id);
    } else if (auto* part = dynamic_cast<TErrorContour*>(data)) {
      HighlightContour(part->Contour());
      SetHighlightedObject(id);
    }
  }
  // Fixing all works on the kind of the selected error, so it is possible exactly when the single
  // fix is.
  AllFixUp->SetEnabled(FixUp->Enabled());
}

// Called after the markers have been added, since its Draw is the one that puts them on the view
// and the next Clear takes them off again. The id is kept so that ObjectDeleted can tell whether
// the markers belong to the object that went.
void TOrbiskForm::SetHighlightedObject(const TR7ID& Id) {
  FHasHighlight = true;
  FHighlightedId = TR7ID::From(Id.Text());
  FEditor->Draw();
}

// A contour of a single move is enough: the editor draws a marker of one command as a circle.
void TOrbiskForm::HighlightPoint(const TDPoint& P) {
  TR7Contour contour;
  FAddOn->MapObjects().NewContour(contour);
  TR7Point point;
  DPointToR7Point(P, point);
  TR7ContourCommand cmd{};
  R7MoveTo(point, cmd);
  contour.AddCommand(cmd);
  FEditor->AddContour(contour.Intf());
}

void TOrbiskForm::HighlightSegment(const TGSegment& S) {
  TR7Contour contour;
  FAddOn->MapObjects().NewContour(contour);
  TR7Point a, b;
  DPointToR7Point(S.A, a);
  DPointToR7Point(S.B, b);
  TR7ContourCommand cmd{};
  R7MoveTo(a, cmd);
  contour.AddCommand(cmd);
  // Emptied before the second command, because the builders leave the bytes of other kinds alone
  // and the move's would otherwise stay in the record.
  cmd = TR7ContourCommand{};
  if (S.Kind == 0)
    R7LineTo(b, cmd);
  else
    R7ArcTo(b, S.Bulge, cmd);
  contour.AddCommand(cmd);
  FEditor->AddContour(contour.Intf());
}

void TOrbiskForm::HighlightContour(const TContour& C) {
  // A contour of one command has no line to draw, so its point is shown instead. A lone command of
  // another kind, such as a close, gives no marker.
  if (C.Count() == 1) {
    TComplexCommand cmd;
    C.GetCommand(0, cmd);
    if (cmd.Kind == ckMoveTo || cmd.Kind == ckLineTo || cmd.Kind == ckArcTo)
      HighlightPoint(cmd.Point);
    return;
  }
  TR7Contour contour;
  FAddOn->MapObjects().NewContour(contour);
  ContourToR7Contour(C, contour);
  FEditor->AddContour(contour.Intf());
}

// The host is asked first, so moving between the errors of one object does not select it again and
// again.
void TOrbiskForm::SelectNodeObject(TTreeNode* Node) {
  TIdClass* object = FindObjectId(Node);
  if (object != nullptr && !FAddOn->MapView().IsSelected(object->Id()))
    FAddOn->MapView().Select(object->Id());
}

// The parent is read before the deletion, as the node is gone afterwards. When the last faulty
// object of a layer goes, the layer node follows, then its map, up to the first ancestor that
// still has a child.
void TOrbiskForm::DeleteNodeAndEmptyParents(TTreeNode* Node) {
  TTreeNode* parent = Node->Parent();
  TreeView->Items()->Delete(Node);
  while (parent != nullptr && !parent->HasChildren()) {
    TTreeNode* next = parent->Parent();
    TreeView->Items()->Delete(parent);
    parent = next;
  }
}

// --- Operations that serve the queue ---

void TOrbiskForm::CheckStop(TCheckingProgressForm* Progress) {
  // The dialog's own check serves the queue, and a close or a Disconnect can arrive in that pass,
  // so both are tested after it. With a nil dialog no queue is served, but these two tests still
  // apply.
  TCheckingProgressForm::CheckStop(Progress);
  if (FCloseRequested || !HostReady())
    throw EAbort(Cp1251("Операция была прервана пользователем"));
}

// Counts nested work in FBusyDepth, which holds back a close. Operation also sets FRunning, which
// blocks a second run and makes notifications wait; a plain modal dialog passes false and leaves
// those free.
void TOrbiskForm::Busy(bool Operation, const std::function<void()>& Body) {
  ++FBusyDepth;
  if (Operation)
    FRunning = true;
  try {
    Body();
  } catch (...) {
    EndBusy(Operation);
    throw;
  }
  EndBusy(Operation);
}

void TOrbiskForm::WithControlsDeferred(const std::function<void()>& Body) {
  ++FControlsDeferred;
  // The count allows nesting: just the outermost call refreshes the controls, and only if a
  // refresh was asked for meanwhile. A hundred deleted nodes thus cost one rebuild of the markers,
  // also when the body raised.
  WithFinish(Body, [this] {
    if (--FControlsDeferred > 0 || !FControlsStale)
      return;
    FControlsStale = false;
    UpdateControls();
  });
}

void TOrbiskForm::EndBusy(bool Operation) {
  --FBusyDepth;
  if (Operation) {
    // Cleared before the replay below: with it still set, ObjectDeleted and ObjectChanged would
    // put each notification back into the queue instead of acting on it.
    FRunning = false;
    FGoneIds.clear();
    // The notifications that came meanwhile, in their order. Their host no longer waits for an
    // answer, so a failure goes to the user.
    std::vector<TPendingNotification> pending;
    // Moved out first, so FPending is already empty if the replay fails and no notification is
    // applied twice.
    pending.swap(FPending);
    try {
      WithControlsDeferred([&] {
        for (const TPendingNotification& n : pending) {
          try {
            if (n.Event == 128)
              ObjectDeleted(n.Id);
            else
              ObjectChanged(n.Id);
          } catch (...) {
            HandleApplicationException(this);
          }
        }
      });
    } catch (...) {
      HandleApplicationException(this);
    }
  }
  if (FBusyDepth == 0 && FCloseRequested) {
    FCloseRequested = false;
    // Posted, not called: the message is handled when the present handlers have returned, so the
    // form is not freed beneath them. FormClose then finds a depth of 0 and lets the window go.
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  }
}

// --- Check run ---

void TOrbiskForm::StartCheckingClick(TObject*) {
  if (FRunning || !HostReady())
    return;
  Busy(true, [this] { RunCheck(); });
}

void TOrbiskForm::RunCheck() {
  TR7IDsList selection;
  // Read before the dialog opens, because the dialog is told whether there is a selection. The
  // same list is checked later, so what the user selects meanwhile does not count.
  FAddOn->MapView().GetSelection(selection);
  std::unique_ptr<TOrbiskParamForm> params(
      new TOrbiskParamForm(Application, selection.Count() > 0));
  // A close or a Disconnect while the dialog was up ends the run before it starts.
  if (params->ShowModal() != mrOk || FCloseRequested || !HostReady())
    return;

  FixUp->SetEnabled(false);
  Locate->SetEnabled(false);
  TreeView->Items()->BeginUpdate();
  auto finish = [this] {
    TreeView->Items()->EndUpdate();
    FUpdating = false;
  };
  try {
    // The flag keeps the deletions from refreshing the controls one by one. It is lowered for a
    // single UpdateControls, which takes the old markers off, and raised again for the run, in
    // which nodes come and go all the time.
    FUpdating = true;
    TreeView->Items()->Clear();
    FUpdating = false;
    UpdateControls();
    FUpdating = true;
    FNearDistance = params->GetNearDistance();
    TR7Rect rect{0, 0, 0, 0};
    if (params->IsVisibleAreaOnly())
      FAddOn->MapView().GetVisibleRect(rect);
    TR7ID id{};
    switch (params->GetSearchScope()) {
    case ssSelected:
      CheckObjects(nullptr, selection, nullptr);
      break;
    case ssLayer:
      FAddOn->MapProject().GetCurrentLayer(id);
      CheckLayer(nullptr, id, nullptr, rect);
      break;
    case ssMap:
      FAddOn->MapProject().GetCurrentMap(id);
      CheckMap(nullptr, id, nullptr, rect);
      break;
    case ssAll:
      CheckAllMaps(nullptr, rect);
      break;
    default:
      break;
    }
  } catch (...) {
    finish();
    // The run's own failure is the one the user sees.
    try {
      UpdateControls();
    } catch (...) {
    }
    throw;
  }
  finish();
  UpdateControls();
}

TTreeNode* TOrbiskForm::AddRunNode(TTreeNode* ParentNode, const AnsiString& Text, int32_t Icon,
                                   TObject* Data) {
  TTreeNode* node = TreeView->Items()->AddChildObject(ParentNode, Text, Data);
  node->SetImageIndex(Icon);
  node->SetSelectedIndex(Icon);
  return node;
}

// Runs a step that should hang results under Node and removes the node when it got none. After a
// failure or a stop the same test applies, so a layer whose first objects already showed errors
// stays in the tree with them.
void TOrbiskForm::FillOrDrop(TTreeNode* Node, const std::function<void()>& Fill) {
  try {
    Fill();
  } catch (...) {
    if (!Node->HasChildren())
      TreeView->Items()->Delete(Node);
    throw;
  }
  if (!Node->HasChildren())
    TreeView->Items()->Delete(Node);
}

void TOrbiskForm::CheckAllMaps(TTreeNode* ParentNode, const TR7Rect& Rect) {
  TR7IDsList maps;
  FAddOn->MapProject().GetMaps(maps);
  const int32_t n = maps.Count();
  if (n == 0)
    return;
  // Held by this method, with a Tag of 0, so the calls below use the dialog without counting it
  // and cannot free it.
  std::unique_ptr<TCheckingProgressForm> progress(new TCheckingProgressForm(Application, 3));
  progress->Show();
  progress->SetMax(0, n);
  for (int32_t i = 0; i < n; ++i) {
    TR7ID id;
    maps.Item(i, id);
    AnsiString name;
    GetMapName(FAddOn, id, Cp1251("Карта"), name);
    ShowLevel(progress.get(), 0, i, Cp1251("Карта ") + FormatCounter(i + 1, n) + " '" + name + "'");
    CheckStop(progress.get());
    TTreeNode* node = AddRunNode(ParentNode, name, MapIcon, nullptr);
    FillOrDrop(node, [&] { CheckMap(node, id, progress.get(), Rect); });
  }
}

void TOrbiskForm::CheckMap(TTreeNode* ParentNode, const TR7ID& MapId,
                           TCheckingProgressForm* Progress, const TR7Rect& Rect) {
  TR7IDsList layers;
  FAddOn->MapProject().GetLayers(MapId, layers);
  const int32_t n = layers.Count();
  if (n == 0)
    return;
  // Started from the dialog's map scope there is no progress yet, so a dialog of two pairs is
  // made, for layers and objects. Under CheckAllMaps the three-pair dialog comes in and is used as
  // it is.
  Progress = AcquireProgress(Progress, 2);
  try {
    Progress->SetMax(RunPair(Progress, 1), n);
    for (int32_t i = 0; i < n; ++i) {
      TR7ID id;
      layers.Item(i, id);
      TR7LayerInfo info{};
      FAddOn->GISDatabase().GetLayerInfo(id, info);
      const AnsiString name = info.Name.Text();
      // The first letter is a Latin C.
      ShowLevel(Progress, 1, i, "C" + Cp1251("лой ") + FormatCounter(i + 1, n) + " '" + name + "'");
      CheckStop(Progress);
      TTreeNode* node = AddRunNode(ParentNode, name, LayerIcon, nullptr);
      FillOrDrop(node, [&] { CheckLayer(node, id, Progress, Rect); });
    }
    // Moves the bar to its end and empties the text after the last layer.
    ShowLevel(Progress, 1, n, "");
  } catch (...) {
    ReleaseProgress(Progress);
    throw;
  }
  ReleaseProgress(Progress);
}

void TOrbiskForm::CheckLayer(TTreeNode* ParentNode, const TR7ID& LayerId,
                             TCheckingProgressForm* Progress, const TR7Rect& Rect) {
  TR7IDsList ids;
  // A set area is answered by the host in one call. Without one the layer is walked id by id into
  // a list of the module's own, so the count is known for the progress bar and the enumeration is
  // over before any object is checked.
  if (IsRectSet(Rect)) {
    FAddOn->MapObjects().GetLayerObjectsInRect(LayerId, 0, Rect, 0, ids);
  } else {
    TR7IDsEnum objects;
    FAddOn->MapObjects().EnumLayerObjects(LayerId, objects);
    ids = TR7IDsList(new IR7IDsListImp);
    TR7ID id;
    while (objects.Next(id)) {
      ids.Add(id);
      CheckStop(Progress);
    }
  }
  CheckObjects(ParentNode, ids, Progress);
}

void TOrbiskForm::CheckObjects(TTreeNode* ParentNode, const TR7IDsList& IDs,
                               TCheckingProgressForm* Progress) {
  const int32_t n = IDs.Count();
  if (n == 0)
    return;
  // Once per run, not once per object; the progress text reuses one buffer.
  const AnsiString objectWord = Cp1251("Объект ");
  AnsiString progressText = objectWord;
  Progress = AcquireProgress(Progress, 1);
  try {
    // Numbers just the objects that stay. If the first two of three objects have no errors, the
    // third is shown with number 1, so the captions under one parent have no gaps.
    int32_t kept = 0;
    Progress->SetMax(RunPair(Progress, 2), n);
    for (int32_t i = 0; i < n; ++i) {
      TR7ID id;
      IDs.Item(i, id);
      progressText.resize(objectWord.size());
      progressText += FormatCounter(i + 1, n);
      ShowLevel(Progress, 2, i, progressText);
      CheckStop(Progress);
      // An id met before in this run, byte for byte, has been checked already. One that differs
      // from it only in letter case is another object that the id list cannot tell apart: its
      // entry is refused, which ends the run, before a node is added for it.
      int32_t index;
      if (FObjectNodes->Find(id.Text(), index)) {
        if (FObjectNodes->Get(index) == id.Text())
          continue;
        FObjectNodes->Add(id.Text());
      }
      // The pointer owns the id record until the node exists; from then on TreeViewDeletion frees
      // it with the node.
      auto data = std::make_unique<TIdClass>(id);
      TTreeNode* node =
          AddRunNode(ParentNode, objectWord + std::to_string(kept + 1), ObjectIcon, data.get());
      data.release();
      // Entered before the check, because removing the node looks the id up and raises when it is
      // missing. Deleting an object without errors below therefore also takes its id out of the
      // list.
      FObjectNodes->AddObject(id.Text(), node);
      CheckObject(node, id);
      if (node->HasChildren())
        ++kept;
      else
        TreeView->Items()->Delete(node);
    }
    ShowLevel(Progress, 2, n, "");
    CheckStop(Progress);
  } catch (...) {
    ReleaseProgress(Progress);
    throw;
  }
  ReleaseProgress(Progress);
}

// Checks one object through a list of a single id. The outcome is read from the tree: callers take
// a node without children as an object without errors.
void TOrbiskForm::CheckObject(TTreeNode* Node, const TR7ID& Id) {
  TR7IDsList ids(new IR7IDsListImp);
  ids.Add(Id);
  TOrbiskEnum walk(FAddOn, ids, TreeView, Node, FNearDistance);
  walk.Execute();
}

// Tag counts the users of a dialog made here. CheckMap makes one with 1, CheckObjects raises it to
// 2 and back to 1 for each layer, and the release in CheckMap brings it to 0 and frees it. A
// dialog with 0 belongs to someone else and is passed through uncounted.
TCheckingProgressForm* TOrbiskForm::AcquireProgress(TCheckingProgressForm* Progress,
                                                    int32_t BarCount) {
  if (Progress == nullptr) {
    std::unique_ptr<TCheckingProgressForm> made(new TCheckingProgressForm(Application, BarCount));
    made->SetTag(1);
    made->Show();
    return made.release();
  }
  if (Progress->Tag() > 0)
    Progress->SetTag(Progress->Tag() + 1);
  return Progress;
}

void TOrbiskForm::ReleaseProgress(TCheckingProgressForm*& Progress) {
  if (Progress == nullptr || Progress->Tag() <= 0)
    return;
  Progress->SetTag(Progress->Tag() - 1);
  if (Progress->Tag() == 0) {
    delete Progress;
    Progress = nullptr;
  }
}

// --- Notifications ---

void TOrbiskForm::ObjectDeleted(const TR7ID& Id) {
  // Noted in either kind of operation, at once, so that FixAll skips the remaining targets of an
  // object that has gone.
  if (FRunning)
    FGoneIds.insert(Id.Text());
  // During a check the tree is being built and its nodes are in use further up the call stack, so
  // the deletion waits for EndBusy. While all errors are being fixed it is applied at once, as the
  // fixes hold copies and no nodes.
  if (FRunning && !FFixingAll) {
    FPending.push_back(TPendingNotification{128, Id});
    return;
  }
  int32_t index;
  if (!FObjectNodes->Find(Id.Text(), index))
    return;
  DeleteNodeAndEmptyParents(static_cast<TTreeNode*>(FObjectNodes->GetObject(index)));
  // The nodes may have gone without the selection passing through UpdateControls, so the markers
  // of the deleted object are cleared here as well.
  if (FHasHighlight && Id.Text() == FHighlightedId.Text() && FEditor != nullptr)
    FEditor->Clear();
}

void TOrbiskForm::ObjectChanged(const TR7ID& Id) {
  if (FRunning && !FFixingAll) {
    FPending.push_back(TPendingNotification{256, Id});
    return;
  }
  int32_t index;
  // A replayed notification may come after the host has gone, and checking needs the host. Objects
  // without a node are passed over: a change does not bring new objects into the tree.
  if (!HostReady() || !FObjectNodes->Find(Id.Text(), index))
    return;
  auto* node = static_cast<TTreeNode*>(FObjectNodes->GetObject(index));
  // The old errors go and the object is checked again into the same node, which keeps its caption,
  // its place and its entry in FObjectNodes.
  while (TTreeNode* child = node->GetFirstChild())
    TreeView->Items()->Delete(child);
  CheckObject(node, Id);
  // No errors left: the object's node goes, with any parents it leaves empty. Otherwise a
  // selection resting on the object itself moves to its first error.
  if (!node->HasChildren())
    DeleteNodeAndEmptyParents(node);
  else if (TreeView->Selected() == node)
    TreeView->SetSelected(node->GetFirstChild());
}

// --- Locate ---

void TOrbiskForm::LocateClick(TObject*) {
  TTreeNode* node = TreeView->Selected();
  if (node == nullptr || !HostReady())
    return;
  auto* error = dynamic_cast<TGCheckingError*>(node->Data());
  const int32_t kind = error != nullptr ? error->Kind() : 0;
  TDRect r;
  // Errors at one point keep the present scale and just move the view; errors with an extent
  // collect it in r and are shown with room around them.
  switch (kind) {
  case ekOneCommand:
  case ekSamePoints:
  case ekTwoCloseByNeighbours: {
    TR7Point p;
    DPointToR7Point(error->Point(), p);
    CenterOnPoint(p);
    return;
  }
  case ekSelfIntersect: {
    TDRect second;
    GSegmentBounds(error->Segments(0), r);
    GSegmentBounds(error->Segments(1), second);
    DRectUnion(r, second);
    break;
  }
  case ekNearPoints: {
    TDPoint p;
    error->PointList().GetItem(0, p);
    DRectOfPoints(r, std::span<const TDPoint>(&p, 1));
    for (int32_t i = 1; i < error->PointList().Count(); ++i) {
      error->PointList().GetItem(i, p);
      DRectIncludePoint(r, p);
    }
    break;
  }
  case ekEdgeIsUsedTwice:
    GSegmentBounds(error->Segments(0), r);
    break;
  // Kinds without a place of their own, and nodes that are no errors, show the whole object they
  // belong to. A map or layer node has no object above it, and the view stays where it is.
  default:
    LocateNodeObject(node);
    return;
  }
  ShowRect(TR7Rect{r.XMin, r.YMin, r.XMax, r.YMax});
}

void TOrbiskForm::SelectObjectMenuItemClick(TObject* Sender) {
  LocateClick(Sender);
}

// Keeps the visible size. With (0, 0, 200, 100) on view and P at (50, 50) the new area is (-50, 0,
// 150, 100).
void TOrbiskForm::CenterOnPoint(const TR7Point& P) {
  TR7Rect v;
  FAddOn->MapView().GetVisibleRect(v);
  const double w = v.X2 - v.X1;
  const double h = v.Y2 - v.Y1;
  FAddOn->MapView().SetVisibleRect(TR7Rect{P.X - w / 2, P.Y - h / 2, P.X + w / 2, P.Y + h / 2});
}

// Shows twice the width and height around the same centre: (10, 10, 30, 20) has its centre at (20,
// 15) and becomes (0, 5, 40, 25).
void TOrbiskForm::ShowRect(const TR7Rect& R) {
  const double w = R.X2 - R.X1;
  const double h = R.Y2 - R.Y1;
  const double cx = R.X1 + w / 2;
  const double cy = R.Y1 + h / 2;
  FAddOn->MapView().SetVisibleRect(TR7Rect{cx - w, cy - h, cx + w, cy + h});
}

void TOrbiskForm::LocateObject(const TR7ID& Id) {
  TR7Rect r;
  FAddOn->MapObjects().GetObjectBounds(Id, r);
  ShowRect(r);
}

void TOrbiskForm::LocateNodeObject(TTreeNode* Node) {
  if (TIdClass* object = FindObjectId(Node))
    LocateObject(object->Id());
}

// --- Fix-ups ---

void TOrbiskForm::FixUpClick(TObject*) {
  if (HostReady())
    FixNode(TreeView->Selected());
}

void TOrbiskForm::FixNode(TTreeNode* Node) {
  if (Node == nullptr)
    return;
  if (auto* error = dynamic_cast<TGCheckingError*>(Node->Data()))
    FixErrorOfObject(FindObjectId(Node), *error);
}

void TOrbiskForm::FixErrorOfObject(const TIdClass* IdObject, const TGCheckingError& Error) {
  if (IdObject != nullptr)
    FixErrorById(IdObject->Id().Text(), Error);
}

void TOrbiskForm::FixErrorById(const AnsiString& Id, const TGCheckingError& Error) {
  // Copied before the first host call: the host's notifications may delete the error's node.
  FixError(FAddOn->MapObjects(), FixTargetOf(Id, Error));
}

void TOrbiskForm::FixError(const TR7MapObjects& MapObjects, const TFixTarget& Target) {
  const TR7ID id = TR7ID::From(Target.Id);
  switch (Target.Kind) {
  case ekNoShapes:
  case ekAllShapesAreEmpty: {
    TR7ShapeList shapes;
    MapObjects.GetShapes(id, shapes);
    // The tree may be older than the object. One that has been given a usable shape since the
    // check is kept.
    if (ShapesStillMake(*FAddOn, shapes, Target.Kind))
      MapObjects.DeleteObject(id);
    break;
  }
  case ekEmptyShapes: {
    TR7ShapeList shapes;
    MapObjects.GetShapes(id, shapes);
    bool deleted = false;
    // The index stands still after a deletion, since the next shape slides into its place, and the
    // count is read anew each time. Command counts of 0, 0 and 5 give two deletions at 0, then one
    // step and the end.
    for (int32_t i = 0; i < shapes.Count();) {
      TR7Contour contour;
      shapes.GetContour(i, contour);
      if (contour.CommandCount() == 0) {
        shapes.Delete(i);
        deleted = true;
      } else {
        ++i;
      }
    }
    // An object without empty shapes is not written back.
    if (deleted)
      MapObjects.SetShapes(id, shapes.Intf());
    break;
  }
  case ekSamePoints:
  case ekTwoCloseByNeighbours:
    DeleteContourCommand(MapObjects, Target);
    break;
  default:
    break;
  }
}

void TOrbiskForm::DeleteContourCommand(const TR7MapObjects& MapObjects, const TFixTarget& Target) {
  const TR7ID id = TR7ID::From(Target.Id);
  TR7ShapeList shapes;
  MapObjects.GetShapes(id, shapes);
  if (Target.ShapeIndex < 0 || Target.ShapeIndex >= shapes.Count())
    return;
  TR7Contour contour;
  shapes.GetContour(Target.ShapeIndex, contour);
  const int32_t k = Target.CommandIndex;
  // Also guards the index: a command outside the present contour is refused before anything is
  // read or deleted at k.
  if (!WalkStillRecords(contour, Target.Kind, k, Target.Point))
    return;
  TR7ContourCommand cmd{};
  contour.GetCommand(k, cmd);
  // Take a move, a line, a line back to the start and a close, with the error at the close, k = 3.
  // Command 2 becomes the close and command 3 goes, so the contour stays closed. Deleting the
  // close alone would leave it open.
  if (Target.Kind == ekSamePoints && IsClose(cmd)) {
    // The repeated point is the close's own end: the close moves one command earlier.
    TR7ContourCommand prev{};
    contour.GetCommand(k - 1, prev);
    TR7ContourCommand replacement{};
    if (prev.Kind == R7CmdLineTo) {
      replacement.Kind = R7CmdClose;
    } else if (prev.Kind == R7CmdArcTo) {
      replacement.Kind = R7CmdArcClose;
      // An arc back to the start keeps its curve by handing its bulge to the arc close.
      replacement.SetCloseBulge(prev.Bulge());
    } else {
      throw Exception(Cp1251(InternalErrorText));
    }
    contour.SetCommand(k - 1, replacement);
  }
  contour.DeleteCommand(k);
  // The contour is not put back into the list first, so this relies on GetContour having handed
  // out the list's own contour.
  MapObjects.SetShapes(id, shapes.Intf());
}

void TOrbiskForm::CollectErrors(int32_t Kind, std::vector<TFixTarget>& List) const {
  // Places in the list of each shape's command fixes.
  std::map<std::pair<AnsiString, int32_t>, std::vector<size_t>> shapes;
  for (TTreeNode* node = TreeView->Items()->GetFirstNode(); node != nullptr;
       node = node->GetNext()) {
    auto* error = dynamic_cast<TGCheckingError*>(node->Data());
    if (error == nullptr || error->Kind() != Kind)
      continue;
    TIdClass* object = FindObjectId(node);
    if (object == nullptr)
      continue;
    List.push_back(FixTargetOf(object->Id().Text(), *error));
    if (Kind == ekSamePoints || Kind == ekTwoCloseByNeighbours)
      shapes[{List.back().Id, List.back().ShapeIndex}].push_back(List.size() - 1);
  }
  for (auto& [shape, places] : shapes) {
    if (places.size() < 2)
      continue;
    std::vector<TFixTarget> targets;
    for (size_t place : places)
      targets.push_back(List[place]);
    // Higher commands first, because deleting a command shifts those after it: with errors at 3
    // and 7, fixing 3 first would move the other to 6 and its fix would no longer match. The
    // sorted targets go back into the same places, so other shapes keep theirs.
    std::stable_sort(targets.begin(), targets.end(), [](const TFixTarget& a, const TFixTarget& b) {
      return a.CommandIndex > b.CommandIndex;
    });
    for (size_t i = 0; i < places.size(); ++i)
      List[places[i]] = targets[i];
  }
}

void TOrbiskForm::AllFixUpClick(TObject*) {
  if (FRunning || !HostReady())
    return;
  // Taken before the work starts, as the selected node may be deleted by the first fix.
  const int32_t kind = GetErrorKind(TreeView->Selected());
  Busy(true, [this, kind] {
    FFixingAll = true;
    // FFixingAll lets the notifications caused by the fixes prune the tree at once instead of
    // queueing. It is dropped on every way out, after the deferred refresh, so a later check run
    // queues its notifications again.
    WithFinish([this, kind] { WithControlsDeferred([this, kind] { FixAll(kind); }); },
               [this] { FFixingAll = false; });
  });
}

void TOrbiskForm::FixAll(int32_t Kind) {
  // Held for the whole action.
  const TR7MapObjects objects = FAddOn->MapObjects();
  std::vector<TFixTarget> list;
  CollectErrors(Kind, list);
  if (list.empty())
    return;
  std::unique_ptr<TCheckingProgressForm> progress(new TCheckingProgressForm(Application, 1));
  progress->SetCaption(Cp1251("Исправление ошибок"));
  progress->Show();
  objects.BeginUpdate();
  // Tells finish whether a host batch is still to be closed, so that each BeginUpdate that
  // succeeded gets one EndUpdate, also after a stop in the middle.
  bool batchOpen = true;
  TreeView->Items()->BeginUpdate();
  auto finish = [&] {
    TreeView->Items()->EndUpdate();
    if (batchOpen) {
      batchOpen = false;
      objects.EndUpdate();
    }
  };
  WithFinish(
      [&] {
        const int32_t n = static_cast<int32_t>(list.size());
        progress->SetMax(0, n);
        for (int32_t i = 0; i < n; ++i) {
          progress->SetPosition(0, i);
          progress->SetText(0, FormatCounter(i + 1, n));
          CheckStop(progress.get());
          const TFixTarget& target = list[static_cast<size_t>(i)];
          if (FGoneIds.count(target.Id) == 0) {
            FixError(objects, target);
            // Remembered here as well, without waiting for the host's notification, so a second
            // target of the same object is skipped.
            if (target.Kind == ekNoShapes || target.Kind == ekAllShapesAreEmpty)
              FGoneIds.insert(target.Id);
          }
          // The batch closes at i = 500, after 501 targets, then at 1000, 1500 and so on. The flag
          // is lowered before EndUpdate: if that call or the next BeginUpdate raises, finish must
          // not close the batch again.
          if (i > 0 && i % FixBatchSize == 0) {
            batchOpen = false;
            objects.EndUpdate();
            objects.BeginUpdate();
            batchOpen = true;
          }
        }
      },
      finish);
}

void TOrbiskForm::SetOptionsClick(TObject*) {
  // Not counted as a running operation, so notifications still reach the tree while the options
  // are open; a close of the window waits for the dialog.
  Busy(false, [] {
    std::unique_ptr<TOrbiskOpionsForm> options(new TOrbiskOpionsForm(Application));
    options->ShowModal();
  });
}
