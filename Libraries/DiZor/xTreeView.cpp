/*
 * Adds check boxes to a tree view by storing each node's check state as its state image index.
 * Clicks on the state picture and the space bar end in SetCheckState, which has SetNodeState
 * change the node and, in hierarchical mode, its descendants, then recomputes the ancestors from
 * their children. A handler can refuse a check or uncheck before it happens. The rest turns window
 * messages, drags and hints into events, with FCheckImages and FDragObject owned by the control.
 */
#include "Libraries/DiZor/xTreeView.h"

#include "platform/rtl/ModuleInstance.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Input.h"

namespace {

// The state image list: index 0 is never drawn, so states 1 to 3 index their pictures.
constexpr const char* kStatePictures[] = {"UNCHECKED", "UNCHECKED", "CHECKED", "INDETERMINATE"};

} // namespace

// Works upwards from Node, so each level reads child states already updated below it. Children
// checked and unchecked give indeterminate; no checked child gives unchecked, which also covers a
// node without children. The indexes are written directly, so ancestors raise no check events.
void UpdateParentCheckState(TTreeNode* node) {
  for (; node != nullptr; node = node->Parent()) {
    bool anyChecked = false;
    bool allChecked = true;
    bool indeterminate = false;
    for (TTreeNode* child = node->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      if (child->StateIndex() == csChecked) {
        anyChecked = true;
      } else if (child->StateIndex() == csIndeterminate) {
        indeterminate = true;
        break;
      } else {
        allChecked = false;
      }
    }
    node->SetStateIndex(indeterminate ? csIndeterminate
                        : !anyChecked ? csUnchecked
                        : allChecked  ? csChecked
                                      : csIndeterminate);
  }
}

void SetAllStateIndexes(TTreeNodes* items, int32_t value) {
  if (items->Count() == 0)
    return;
  items->BeginUpdate();
  for (TTreeNode* node = items->GetFirstNode(); node != nullptr; node = node->GetNext())
    node->SetStateIndex(value);
  items->EndUpdate();
}

// An index other than unchecked or checked, and a node of a tree without check boxes, reads as
// indeterminate.
TCheckState GetNodeCheckState(TTreeNode* node) {
  auto* tree = dynamic_cast<TXCustomTreeView*>(node->TreeView());
  if (tree == nullptr || tree->Checkboxes() == cbmNone)
    return csIndeterminate;
  const int32_t index = node->StateIndex();
  return index == csUnchecked || index == csChecked ? index : csIndeterminate;
}

TXCustomTreeView::TXCustomTreeView(TComponent* AOwner)
    : TCustomTreeView(AOwner), FCheckImages(new TImageList(nullptr)) {}

TXCustomTreeView::~TXCustomTreeView() {
  delete FDragObject;
  // Detached before the list is freed, so the tree holds no pointer to a deleted list.
  SetStateImages(nullptr);
  delete FCheckImages;
}

// Every mode change resets all marks, also between the two check box modes; setting the current
// mode again leaves them alone.
void TXCustomTreeView::SetCheckboxes(TCheckboxesMode value) {
  if (value == FCheckboxes)
    return;
  if (value != cbmNone) {
    // The list is filled anew, so a switch between the two modes keeps four pictures.
    FCheckImages->Clear();
    for (const char* name : kStatePictures)
      FCheckImages->ResourceLoad(HInstance(), name, clOlive);
    SetStateImages(FCheckImages);
    SetAllStateIndexes(Items(), csUnchecked);
  } else {
    SetAllStateIndexes(Items(), csNoCheckBox);
    SetStateImages(nullptr);
    FCheckImages->Clear();
  }
  FCheckboxes = value;
}

TCheckState TXCustomTreeView::GetCheckState(TTreeNode* node) const {
  if (node == nullptr || FCheckboxes == cbmNone)
    return csIndeterminate;
  return GetNodeCheckState(node);
}

void TXCustomTreeView::SetCheckState(TTreeNode* node, TCheckState state) {
  if (FCheckboxes == cbmNone)
    throw EAssertionFailed("Invalid use XTreeView, checkboxes disabled");
  if (node == nullptr)
    return;
  const bool hierarchical = FCheckboxes == cbmHierarchical;
  Items()->BeginUpdate();
  // Both exits call EndUpdate, so a throwing event handler cannot leave the tree locked in an
  // update.
  try {
    SetNodeState(node, state, hierarchical, true, true);
    if (hierarchical)
      UpdateParentCheckState(node->Parent());
  } catch (...) {
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
}

// Order per node: permission, OnNodeChecking, the new index, the children, then OnNodeChecked, so
// a parent's finishing event comes after those of its children. A refusal returns before anything
// changes and leaves the whole subtree untouched. Visible tells whether to repaint the row: true
// for the starting node, and for a child whether its parent is expanded.
void TXCustomTreeView::SetNodeState(TTreeNode* node, TCheckState state, bool recursive,
                                    bool doEvents, bool visible) {
  if (node == nullptr)
    return;
  // An indeterminate state is neither a check nor an uncheck, so it asks no permission and raises
  // no OnNodeChecking; OnNodeChecked still follows.
  if (state != csIndeterminate) {
    bool canCheck = true;
    DoNodeCanCheck(node, state == csChecked, canCheck);
    if (!canCheck)
      return;
    if (doEvents)
      DoNodeChecking(node, state == csChecked);
  }
  node->SetStateIndex(state);
  try {
    if (recursive) {
      const bool expanded = node->Expanded();
      for (TTreeNode* child = node->GetFirstChild(); child != nullptr;
           child = child->GetNextSibling())
        SetNodeState(child, state, true, doEvents, expanded);
    }
  } catch (...) {
    // The node already has its new state, so OnNodeChecked is raised even when a child's handler
    // throws.
    if (doEvents)
      DoNodeChecked(node);
    throw;
  }
  if (doEvents)
    DoNodeChecked(node);
  if (visible && HandleAllocated()) {
    const RECT row = node->DisplayRect(false);
    InvalidateRect(&row, true);
  }
}

void TXCustomTreeView::DoNodeCanCheck(TTreeNode* node, bool check, bool& canCheck) {
  canCheck = true;
  if (OnNodeCanCheck)
    OnNodeCanCheck(this, As<TXTreeNode>(node), check, canCheck);
}

void TXCustomTreeView::DoNodeChecking(TTreeNode* node, bool check) {
  if (OnNodeChecking)
    OnNodeChecking(this, As<TXTreeNode>(node), check);
}

void TXCustomTreeView::DoNodeChecked(TTreeNode* node) {
  if (OnNodeChecked)
    OnNodeChecked(this, As<TXTreeNode>(node));
}

// A new node starts unchecked, so in hierarchical mode the ancestors are recomputed: a parent
// whose children were all checked turns indeterminate.
void TXCustomTreeView::Added(TTreeNode* node) {
  if (FCheckboxes != cbmNone && node != nullptr) {
    node->SetStateIndex(csUnchecked);
    if (FCheckboxes == cbmHierarchical && node->Parent() != nullptr)
      UpdateParentCheckState(node->Parent());
  }
  TCustomTreeView::Added(node);
}

void TXCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (TTreeNode* node = GetNodeAt(x, y)) {
    const THitTests hit = GetHitTestInfoAt(x, y);
    if (hit & htOnIcon)
      IconClick(node, button, shift, x, y);
    // Every button toggles.
    if (FCheckboxes != cbmNone && (hit & htOnStateIcon))
      SetCheckState(node, GetCheckState(node) == csChecked ? csUnchecked : csChecked);
  }
  TCustomTreeView::MouseDown(button, shift, x, y);
}

void TXCustomTreeView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  const THitTests hit = GetHitTestInfoAt(x, y);
  if (FCheckboxes != cbmNone)
    SetCursor((hit & htOnStateIcon) ? crHandPoint : crDefault);
  // Called on each move, with nil off an icon, so a handler can tell that the pointer left.
  MouseOverIcon((hit & htOnIcon) ? GetNodeAt(x, y) : nullptr, shift, x, y);
  TCustomTreeView::MouseMove(shift, x, y);
}

void TXCustomTreeView::KeyPress(char& key) {
  if (FCheckboxes != cbmNone && key == ' ' && Selected() != nullptr) {
    // An indeterminate node becomes checked, the same rule as for the mouse.
    SetCheckState(Selected(), GetCheckState(Selected()) == csChecked ? csUnchecked : csChecked);
    // The space is used up, so the inherited handling gets an empty key.
    key = '\0';
  }
  TCustomTreeView::KeyPress(key);
}

void TXCustomTreeView::IconClick(TTreeNode* node, TMouseButton button, TShiftState shift, int32_t x,
                                 int32_t y) {
  if (OnIconClick)
    OnIconClick(this, node, button, shift, x, y);
}

void TXCustomTreeView::MouseOverIcon(TTreeNode* node, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseOverIcon)
    OnMouseOverIcon(this, node, shift, x, y);
}

void TXCustomTreeView::ShiftStateChanged() {
  if (OnShiftStateChanged)
    OnShiftStateChanged(this);
}

void TXCustomTreeView::WndProc(TMessage& message) {
  TCustomTreeView::WndProc(message);
  const bool shiftUp = message.Msg == WM_KEYUP && message.WParam == VK_SHIFT;
  // A held Shift repeats WM_KEYDOWN; the repeat bit marks those, so one press reports once.
  const bool shiftDown = message.Msg == WM_KEYDOWN && message.WParam == VK_SHIFT &&
                         (message.LParam & KF_REPEAT_BIT) == 0;
  if (shiftUp || shiftDown)
    ShiftStateChanged();
}

void TXCustomTreeView::CreateParams(TCreateParams& params) {
  TCustomTreeView::CreateParams(params);
  params.Style |= TVS_INFOTIP;
}

void TXCustomTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  if (OnAfterCreateWnd)
    OnAfterCreateWnd(this);
}

TTreeNode* TXCustomTreeView::CreateNode() {
  // The handler may swap the factory; the node events cast to TXTreeNode, so its nodes should be
  // of that type or derived from it.
  TTreeNodeClass nodeClass = &NewTreeNode<TXTreeNode>;
  if (OnCreateNodeClass)
    OnCreateNodeClass(this, nodeClass);
  return nodeClass(Items());
}

void TXCustomTreeView::DoStartDrag(TDragObject*& dragObject) {
  TCustomTreeView::DoStartDrag(dragObject);
  // The inherited call may leave it nil; a default is then created. FDragObject keeps whichever is
  // used until DoEndDrag or the destructor frees it, so a handler must not free its own.
  if (dragObject == nullptr)
    dragObject = new TDragControlObject(this);
  FDragObject = dragObject;
}

void TXCustomTreeView::DoEndDrag(TObject* target, int32_t x, int32_t y) {
  TCustomTreeView::DoEndDrag(target, x, y);
  delete FDragObject;
  FDragObject = nullptr;
}

void TXCustomTreeView::Dispatch(TMessage& message) {
  switch (message.Msg) {
  case WM_NOTIFY:
    WMNotify(message);
    return;
  case CM_HINTSHOW:
    CMHintShow(message);
    return;
  default:
    TCustomTreeView::Dispatch(message);
  }
}

void TXCustomTreeView::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header != nullptr && header->code == NM_RCLICK) {
    // The node under the pointer, or none on empty space, before the menu shows.
    const POINT point = ScreenToClient(Mouse.CursorPos());
    SetSelected(GetNodeAt(point.x, point.y));
  }
  TCustomTreeView::CNNotify(message);
}

void TXCustomTreeView::WMNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  const int32_t code = header != nullptr ? header->code : 0;
  if (code == TTN_NEEDTEXTW) {
    message.Result = 0;
    return;
  }
  if (code == TVN_GETINFOTIPA) {
    // Only asks for a hint at the pointer; its text comes from CMHintShow.
    if (OnInfoTip && Application != nullptr)
      Application->ActivateHint(Mouse.CursorPos());
    return;
  }
  // The qualified call goes to the inherited Dispatch; an unqualified one would come back here
  // without end.
  TCustomTreeView::Dispatch(message);
}

void TXCustomTreeView::CMHintShow(TMessage& message) {
  if (!OnInfoTip) {
    TCustomTreeView::Dispatch(message);
    return;
  }
  auto* info = reinterpret_cast<THintInfo*>(message.LParam);
  if (info == nullptr)
    return;
  TTreeNode* node = GetNodeAt(info->CursorPos.x, info->CursorPos.y);
  if (node == nullptr)
    return;
  AnsiString tip = node->Text();
  OnInfoTip(this, As<TXTreeNode>(node), tip);
  const RECT text = node->DisplayRect(true);
  const POINT topLeft = ClientToScreen(POINT{text.left, text.top});
  const POINT bottomRight = ClientToScreen(POINT{text.right, text.bottom});
  info->CursorRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  info->HintStr = tip;
  // Offset by the cursor size: a label at 100, 200 with a 32 by 32 cursor puts the hint at 132,
  // 232.
  info->HintPos =
      POINT{topLeft.x + GetSystemMetrics(SM_CXCURSOR), topLeft.y + GetSystemMetrics(SM_CYCURSOR)};
  info->HintMaxWidth = ClientWidth();
  message.Result = 0;
}
