/*
 * Keeps a tree of linked nodes, works out rows and hit tests from it, and answers window messages
 * for the tree view and the progress bar. TTreeNodes makes a node through the tree view's
 * CreateNode, links it and then reports it; deletion reports a node first, then unlinks and frees
 * it. The selection lives in the tree view, so the deleting code has to move or clear it before
 * the node's memory goes. Rows are not stored: Layout and NodeOfRow both count them with
 * GetNextVisible, which keeps drawing positions and hit tests in agreement.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/Menus.h"
#include "platform/winapi/Input.h"

#include <algorithm>
#include <cstring>
#include <exception>

// --- TTreeNode ---

TCustomTreeView* TTreeNode::TreeView() const {
  return FOwner->Owner();
}

// Goes down to the first child, else climbs until this node or an ancestor has a next sibling.
// With roots A and C and a child B under A, the node after B is found by climbing to A and is C.
TTreeNode* TTreeNode::GetNext() const {
  if (FFirstChild != nullptr)
    return FFirstChild;
  for (const TTreeNode* node = this; node != nullptr; node = node->FParent)
    if (node->FNextSibling != nullptr)
      return node->FNextSibling;
  return nullptr;
}

// Like GetNext, but the children of a collapsed node are passed over. The climb does not look at
// the ancestors' expanded flags, so the walk has to start from a visible node to give visible
// rows.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (FExpanded && FFirstChild != nullptr)
    return FFirstChild;
  for (const TTreeNode* node = this; node != nullptr; node = node->FParent)
    if (node->FNextSibling != nullptr)
      return node->FNextSibling;
  return nullptr;
}

TTreeNode* TTreeNode::Item(int32_t index) const {
  if (index < 0)
    return nullptr;
  TTreeNode* node = FFirstChild;
  for (; node != nullptr && index > 0; --index)
    node = node->FNextSibling;
  return node;
}

int32_t TTreeNode::Index() const {
  int32_t index = 0;
  for (const TTreeNode* node = FPrevSibling; node != nullptr; node = node->FPrevSibling)
    ++index;
  return index;
}

int32_t TTreeNode::Level() const {
  int32_t level = 0;
  for (const TTreeNode* node = FParent; node != nullptr; node = node->FParent)
    ++level;
  return level;
}

int32_t TTreeNode::AbsoluteIndex() const {
  int32_t index = 0;
  // The node must be linked into the tree, since meeting it is what ends the walk.
  for (const TTreeNode* node = FOwner->GetFirstNode(); node != this; node = node->GetNext())
    ++index;
  return index;
}

bool TTreeNode::HasAsParent(const TTreeNode* value) const {
  if (value == nullptr)
    return false;
  for (const TTreeNode* node = FParent; node != nullptr; node = node->FParent)
    if (node == value)
      return true;
  return false;
}

// The flag changes before the event runs, so a handler sees the new state. Setting the same value
// again raises no event.
void TTreeNode::SetExpanded(bool value) {
  if (value == FExpanded)
    return;
  FExpanded = value;
  TCustomTreeView* tree = TreeView();
  const TTVExpandedEvent& event = value ? tree->OnExpanded : tree->OnCollapsed;
  if (event)
    event(tree, this);
}

// The node's own event comes before those of its children. A node that is already expanded raises
// none, but its children are still visited.
void TTreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (recurse)
    for (TTreeNode* child = FFirstChild; child != nullptr; child = child->FNextSibling)
      child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  SetExpanded(false);
  if (recurse)
    for (TTreeNode* child = FFirstChild; child != nullptr; child = child->FNextSibling)
      child->Collapse(true);
}

bool TTreeNode::IsVisible() const {
  for (const TTreeNode* node = FParent; node != nullptr; node = node->FParent)
    if (!node->FExpanded)
      return false;
  return true;
}

// Works from the nearest ancestor up to the root; each one that was collapsed raises OnExpanded.
void TTreeNode::MakeVisible() {
  for (TTreeNode* node = FParent; node != nullptr; node = node->FParent)
    node->SetExpanded(true);
}

bool TTreeNode::Selected() const {
  return TreeView()->Selected() == this;
}

// Clearing applies only when this node is the selected one, so it cannot drop another node's
// selection.
void TTreeNode::SetSelected(bool value) {
  if (value)
    TreeView()->SetSelected(this);
  else if (Selected())
    TreeView()->SetSelected(nullptr);
}

RECT TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView::TRowLayout layout;
  if (!TreeView()->Layout(this, layout))
    return RECT{};
  const int32_t bottom = layout.Top + TCustomTreeView::ItemHeight;
  if (textOnly)
    return RECT{layout.TextLeft, layout.Top, layout.TextRight, bottom};
  return RECT{0, layout.Top, TreeView()->ClientWidth(), bottom};
}

void TTreeNode::Delete() {
  if (!FDeleting)
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
  while (FFirstChild != nullptr)
    FOwner->Delete(FFirstChild);
}

// --- TTreeNodes ---

TTreeNodes::~TTreeNodes() {
  // DeleteSubtree unlinks its root, so the first root moves on until none is left. It also reads
  // the tree view's selection, even without events, so the tree view must still exist here.
  while (FFirstRoot != nullptr)
    DeleteSubtree(FFirstRoot, false);
}

TTreeNode* TTreeNodes::Item(int32_t index) const {
  if (index < 0 || index >= FCount)
    return nullptr;
  TTreeNode* node = FFirstRoot;
  int32_t at = 0;
  // The cached place helps only at or before the wanted index, because the walk goes forward.
  // After Item(5), Item(6) takes one step, while Item(4) starts again at the first root and takes
  // four.
  if (FCacheNode != nullptr && FCacheIndex <= index) {
    node = FCacheNode;
    at = FCacheIndex;
  }
  for (; at < index; ++at)
    node = node->GetNext();
  FCacheIndex = index;
  FCacheNode = node;
  return node;
}

TTreeNode* TTreeNodes::NewNode(const AnsiString& text, TObject* data) {
  TTreeNode* node = FOwner->CreateNode();
  // A node that starts its storage block is recognised by its address alone and needs no entry.
  // Any other is recorded by its own address and, if it lies in the storage, by the start of its
  // block too, so that Holds can tell the two apart.
  if (node->FBlock != node) {
    FOtherNodes.insert(node);
    if (node->FBlock != nullptr)
      FOtherBlocks.insert(node->FBlock);
  }
  node->FText = text;
  node->FData = data;
  return node;
}

// Puts the node before Before among Parent's children (at the end for nil).
void TTreeNodes::Link(TTreeNode* node, TTreeNode* parent, TTreeNode* before) {
  // Bound to the ends of either the parent's child list or the root list, so the linking below
  // serves both.
  TTreeNode*& first = parent != nullptr ? parent->FFirstChild : FFirstRoot;
  TTreeNode*& last = parent != nullptr ? parent->FLastChild : FLastRoot;
  node->FParent = parent;
  node->FNextSibling = before;
  node->FPrevSibling = before != nullptr ? before->FPrevSibling : last;
  if (node->FPrevSibling != nullptr)
    node->FPrevSibling->FNextSibling = node;
  else
    first = node;
  if (before != nullptr)
    before->FPrevSibling = node;
  else
    last = node;
  if (parent != nullptr)
    ++parent->FCount;
  ++FCount;
  // A new node can shift the index of those after it, so the cached index no longer counts.
  FCacheNode = nullptr;
}

// The counts drop by one, for the node alone, so its children must be gone already. The node's own
// pointers are left as they were.
void TTreeNodes::Unlink(TTreeNode* node) {
  TTreeNode* parent = node->FParent;
  TTreeNode*& first = parent != nullptr ? parent->FFirstChild : FFirstRoot;
  TTreeNode*& last = parent != nullptr ? parent->FLastChild : FLastRoot;
  if (node->FPrevSibling != nullptr)
    node->FPrevSibling->FNextSibling = node->FNextSibling;
  else
    first = node->FNextSibling;
  if (node->FNextSibling != nullptr)
    node->FNextSibling->FPrevSibling = node->FPrevSibling;
  else
    last = node->FPrevSibling;
  if (parent != nullptr)
    --parent->FCount;
  --FCount;
  FCacheNode = nullptr;
}

TTreeNode* TTreeNodes::Added(TTreeNode* node) {
  // Reported only once linked, so that a handler finds the node in its place with its text and
  // data set.
  FOwner->Added(node);
  return node;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, TObject* data) {
  TTreeNode* node = NewNode(text, data);
  // The sibling only tells which list to use; the new node goes to the end of it.
  Link(node, sibling != nullptr ? sibling->FParent : nullptr, nullptr);
  return Added(node);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, TObject* data) {
  TTreeNode* node = NewNode(text, data);
  Link(node, parent, nullptr);
  return Added(node);
}

TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* parent, const AnsiString& text,
                                           TObject* data) {
  TTreeNode* node = NewNode(text, data);
  // With no children yet the first child is nil, and Link then appends, which comes to the same
  // place.
  Link(node, parent, parent != nullptr ? parent->FFirstChild : FFirstRoot);
  return Added(node);
}

TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& text, TObject* data) {
  TTreeNode* node = NewNode(text, data);
  Link(node, sibling != nullptr ? sibling->FParent : nullptr, sibling);
  return Added(node);
}

void TTreeNodes::Delete(TTreeNode* node) {
  // A handler may ask again for a node whose deletion is under way; that request is ignored.
  if (node == nullptr || node->FDeleting)
    return;
  TTreeNode* selected = FOwner->FSelected;
  if (selected != nullptr && (selected == node || selected->HasAsParent(node))) {
    // None of these candidates lies inside the subtree, so the new selection outlives it. Deleting
    // the only root gives nil, which clears the selection.
    TTreeNode* next = node->FNextSibling != nullptr ? node->FNextSibling
                      : node->FParent != nullptr    ? node->FParent
                                                    : node->FPrevSibling;
    FOwner->SetSelected(next);
    if (FOwner->FSelected == selected) // a handler refused: the selection cannot stay
      FOwner->FSelected = nullptr;
  }
  DeleteSubtree(node, true);
}

// Depth first, each node after its children, without recursion, so deep trees cannot exhaust
// the stack. A handler's exception does not stop the deletion: the first one goes on at the end.
void TTreeNodes::DeleteSubtree(TTreeNode* root, bool events) {
  std::exception_ptr failure;
  // Marked on the way down, before any event, so a handler that deletes this node or one above it
  // in the subtree does not start a second deletion.
  root->FDeleting = true;
  TTreeNode* node = root;
  for (;;) {
    while (node->FFirstChild != nullptr) {
      node = node->FFirstChild;
      node->FDeleting = true;
    }
    if (events) {
      try {
        FOwner->Delete(node);
      } catch (...) {
        if (!failure)
          failure = std::current_exception();
      }
    }
    // Parent and the end test are taken now, because the node is gone after FreeNode.
    TTreeNode* parent = node->FParent;
    const bool last = node == root;
    // A handler may have selected this very node during its own OnDeletion.
    if (FOwner->FSelected == node)
      FOwner->FSelected = nullptr;
    Unlink(node);
    FreeNode(node);
    if (last)
      break;
    // Back at the parent, the loop goes down into its next remaining child, or handles the parent
    // itself if none is left. A root with children A and B goes in the order A, B, root.
    node = parent;
  }
  if (failure)
    std::rethrow_exception(failure);
}

// Compares addresses and never reads through the pointer, so a stale or foreign one may be passed.
// A block in use whose start is listed in FOtherBlocks belongs to an object whose node part lies
// further in, so that start is not a node.
bool TTreeNodes::Holds(const TTreeNode* node) const {
  if (node == nullptr)
    return false;
  if (FStorage.Holds(node))
    return FOtherBlocks.empty() || !FOtherBlocks.contains(node);
  return !FOtherNodes.empty() && FOtherNodes.contains(node);
}

void TTreeNodes::FreeNode(TTreeNode* node) {
  // Read first, as the field ends with the node's destructor. The block start is needed for the
  // release because it can differ from the node's address.
  void* block = node->FBlock;
  if (block != node) {
    FOtherNodes.erase(node);
    FOtherBlocks.erase(block);
  }
  if (block != nullptr) {
    // The object was built in pool storage, so it is destroyed by hand and its memory goes back to
    // the pool. A node without a block is freed with delete, so a factory of its own has to make
    // it with new.
    node->~TTreeNode();
    FStorage.Release(block);
  } else {
    delete node;
  }
}

void TTreeNodes::Clear() {
  // The selection is dropped directly, without OnChanging, so a handler cannot refuse. It also
  // spares a move to the next node for every root deleted.
  if (FOwner->FSelected != nullptr) {
    FOwner->FSelected = nullptr;
    FOwner->Change(nullptr);
  }
  std::exception_ptr failure;
  while (FFirstRoot != nullptr) {
    // One root's failure does not keep the others from being deleted; the first exception is kept
    // until the tree is empty.
    try {
      DeleteSubtree(FFirstRoot, true);
    } catch (...) {
      if (!failure)
        failure = std::current_exception();
    }
  }
  // No node is left: the storage of the largest tree need not stay.
  FStorage.Reset();
  if (failure)
    std::rethrow_exception(failure);
}

void TTreeNodes::BeginUpdate() {
  ++FUpdateCount;
}

void TTreeNodes::EndUpdate() {
  // An end without a matching begin is ignored, so the count cannot go below zero. With two
  // brackets open, the first end only lowers it to 1 and the second repaints.
  if (FUpdateCount == 0)
    return;
  if (--FUpdateCount == 0)
    FOwner->InvalidateRect(nullptr, true);
}

// --- TCustomTreeView ---

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner), FTreeNodes(new TTreeNodes(this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

TCustomTreeView::~TCustomTreeView() {
  BeginDestroy();
  // Event handlers run in here, and an exception leaving a destructor would end the program.
  try {
    FTreeNodes->Clear();
  } catch (...) {
    HandleApplicationException(this);
  }
  // If OnChange raised inside Clear, the nodes are still there, and this frees them without
  // events.
  delete FTreeNodes;
}

// The order is OnChanging, expanding the ancestors, storing the selection, then OnChange. A
// refusal therefore leaves both the selection and the expanded nodes as they were, and OnChange
// already sees the new selection.
void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node == FSelected)
    return;
  if (OnChanging) {
    bool allow = true;
    OnChanging(this, node, allow);
    if (!allow)
      return;
  }
  if (node != nullptr)
    node->MakeVisible();
  FSelected = node;
  Change(node);
}

// The handler may replace the default factory with its own. Either way the factory is given this
// tree's nodes, whose storage NewTreeNode uses.
TTreeNode* TCustomTreeView::CreateNode() {
  TTreeNodeClass nodeClass = &NewTreeNode<TTreeNode>;
  if (OnCreateNodeClass)
    OnCreateNodeClass(this, nodeClass);
  return nodeClass(FTreeNodes);
}

void TCustomTreeView::Added(TTreeNode* node) {
  if (OnAddition)
    OnAddition(this, node);
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion)
    OnDeletion(this, node);
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange)
    OnChange(this, node);
}

void TCustomTreeView::InvalidateRect(const RECT* rect, bool erase) {
  if (HandleAllocated())
    ::InvalidateRect(Handle(), rect, erase ? TRUE : FALSE);
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WinClassName = "SysTreeView32";
  // The setters only store their flags; they become style bits here, when the window parameters
  // are made up. ReadOnly and HideSelection work in reverse: the bit is set when the flag is off.
  if (FShowButtons)
    params.Style |= TVS_HASBUTTONS;
  if (FShowLines)
    params.Style |= TVS_HASLINES;
  if (FShowRoot)
    params.Style |= TVS_LINESATROOT;
  if (!FReadOnly)
    params.Style |= TVS_EDITLABELS;
  if (!FHideSelection)
    params.Style |= TVS_SHOWSELALWAYS;
}

// Row 0 is the first root. A row below the last visible node gives nil.
TTreeNode* TCustomTreeView::NodeOfRow(int32_t row) const {
  if (row < 0)
    return nullptr;
  TTreeNode* node = FTreeNodes->GetFirstNode();
  for (; node != nullptr && row > 0; --row)
    node = node->GetNextVisible();
  return node;
}

bool TCustomTreeView::Layout(const TTreeNode* node, TRowLayout& layout) const {
  // The walk below meets visible nodes only, so a hidden one would never end it and has to be
  // turned away first.
  if (node == nullptr || !node->IsVisible())
    return false;
  int32_t row = 0;
  for (const TTreeNode* n = FTreeNodes->GetFirstNode(); n != node; n = n->GetNextVisible())
    ++row;
  layout.Top = row * ItemHeight;
  // For a node at level 1 with ShowRoot, an indent of 19, no state picture, icons 16 wide and the
  // text "abc": StateLeft is 38, TextLeft 54 and TextRight 54 + 4 + 18 = 76.
  layout.StateLeft = (node->Level() + (FShowRoot ? 1 : 0)) * FIndent;
  layout.IconLeft = layout.StateLeft;
  // A state index of 0 or -1 takes no width, so the icon moves left to the indent.
  if (FStateImages != nullptr && node->StateIndex() > 0)
    layout.IconLeft += FStateImages->Width();
  layout.TextLeft = layout.IconLeft + (FImages != nullptr ? FImages->Width() : 0);
  layout.TextRight = layout.TextLeft + 4 + 6 * static_cast<int32_t>(node->Text().size());
  return true;
}

THitTests TCustomTreeView::GetHitTestInfoAt(int32_t x, int32_t y) const {
  THitTests result = 0;
  // Both directions are tested before returning, so a point beyond a corner gets two flags, such
  // as htToLeft with htAbove.
  if (x < 0)
    result |= htToLeft;
  else if (x >= ClientWidth())
    result |= htToRight;
  if (y < 0)
    result |= htAbove;
  else if (y >= ClientHeight())
    result |= htBelow;
  if (result != 0)
    return result;
  const TTreeNode* node = NodeOfRow(y / ItemHeight);
  TRowLayout layout;
  if (!Layout(node, layout))
    return htNowhere;
  if (x < layout.StateLeft) {
    // The button takes the last indent step before the node. With an indent of 19 and ShowRoot, it
    // covers x from 0 to 18 for a root and from 19 to 37 one level down.
    const bool button = FShowButtons && node->HasChildren() && x >= layout.StateLeft - FIndent;
    return button ? htOnButton : htOnIndent;
  }
  if (x < layout.IconLeft)
    return htOnItem | htOnStateIcon;
  if (x < layout.TextLeft)
    return htOnItem | htOnIcon;
  if (x < layout.TextRight)
    return htOnItem | htOnLabel;
  return htOnRight;
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t x, int32_t y) const {
  const THitTests hit = GetHitTestInfoAt(x, y);
  // Only points outside the client area or below the last row give nil; the indent and the blank
  // space right of the text still count as the row.
  if (hit & (htAbove | htBelow | htToLeft | htToRight | htNowhere))
    return nullptr;
  return NodeOfRow(y / ItemHeight);
}

void TCustomTreeView::Dispatch(TMessage& message) {
  // These macros keep the sign of the 16-bit halves, so points left of or above the control come
  // out negative. For messages without a point the values go unused.
  const int32_t x = GET_X_LPARAM(message.LParam);
  const int32_t y = GET_Y_LPARAM(message.LParam);
  switch (message.Msg) {
  case WM_LBUTTONDOWN:
    // The control's own handling: a press on a button opens or closes the node, anywhere
    // else on a row selects it.
    if (TTreeNode* node = GetNodeAt(x, y)) {
      if (GetHitTestInfoAt(x, y) & htOnButton)
        node->SetExpanded(!node->Expanded());
      else if (GetHitTestInfoAt(x, y) & (htOnItem | htOnRight | htOnIndent))
        SetSelected(node);
    }
    // Leads to the inherited Dispatch at the end, so the base class gets the press as well, after
    // the node has changed.
    break;
  case WM_RBUTTONUP: {
    TWinControl::Dispatch(message);
    // The control tells its parent of the right click; the parent reflects it back.
    NMHDR header{HandleAllocated() ? Handle() : 0, 0, NM_RCLICK};
    // The reflected message ends in CNNotify, which opens the context menu. Without a parent or a
    // window the control sends itself that message directly.
    if (Parent() != nullptr && HandleAllocated())
      Parent()->Perform(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    else
      Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    return;
  }
  case CN_NOTIFY:
    CNNotify(message);
    return;
  case TVM_GETCOUNT:
    message.Result = FTreeNodes->Count();
    return;
  case TVM_GETNEXTITEM:
    message.Result = reinterpret_cast<LPARAM>(
        ItemOf(NextNode(message.WParam, NodeOf(reinterpret_cast<HTREEITEM>(message.LParam)))));
    return;
  case TVM_SELECTITEM:
    // Only the caret command changes the selection. An item that is not one of this tree's nodes
    // counts as nil and clears it.
    if (message.WParam == TVGN_CARET)
      SetSelected(NodeOf(reinterpret_cast<HTREEITEM>(message.LParam)));
    message.Result = TRUE;
    return;
  case TVM_GETITEMA:
    message.Result = GetItem(*reinterpret_cast<TVITEMA*>(message.LParam));
    return;
  default:
    break;
  }
  TWinControl::Dispatch(message);
}

// Items are the nodes themselves; an item that is not one of this tree's nodes is none.
TTreeNode* TCustomTreeView::NodeOf(HTREEITEM item) const {
  auto* node = reinterpret_cast<TTreeNode*>(item);
  return FTreeNodes->Holds(node) ? node : nullptr;
}

HTREEITEM TCustomTreeView::ItemOf(TTreeNode* node) {
  return reinterpret_cast<HTREEITEM>(node);
}

// The root and the caret do not depend on the starting node; the other relations give nil without
// one.
TTreeNode* TCustomTreeView::NextNode(WPARAM relation, TTreeNode* from) const {
  switch (relation) {
  case TVGN_ROOT:
    return FTreeNodes->GetFirstNode();
  case TVGN_CARET:
    return FSelected;
  case TVGN_NEXT:
    return from != nullptr ? from->GetNextSibling() : nullptr;
  case TVGN_PREVIOUS:
    return from != nullptr ? from->GetPrevSibling() : nullptr;
  case TVGN_PARENT:
    return from != nullptr ? from->Parent() : nullptr;
  case TVGN_CHILD:
    return from != nullptr ? from->GetFirstChild() : nullptr;
  default:
    return nullptr;
  }
}

BOOL TCustomTreeView::GetItem(TVITEMA& item) const {
  const TTreeNode* node = NodeOf(item.hItem);
  if (node == nullptr)
    return FALSE;
  // Room is kept for the closing zero, so with cchTextMax of 5 the text "Folder" is copied as
  // "Fold". Fields not asked for in the mask stay untouched.
  if ((item.mask & TVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
    const size_t length = std::min(node->Text().size(), static_cast<size_t>(item.cchTextMax - 1));
    std::memcpy(item.pszText, node->Text().data(), length);
    item.pszText[length] = 0;
  }
  if ((item.mask & TVIF_IMAGE) != 0)
    item.iImage = node->ImageIndex();
  if ((item.mask & TVIF_SELECTEDIMAGE) != 0)
    item.iSelectedImage = node->SelectedIndex();
  if ((item.mask & TVIF_CHILDREN) != 0)
    item.cChildren = node->HasChildren() ? 1 : 0;
  if ((item.mask & TVIF_PARAM) != 0)
    item.lParam = reinterpret_cast<LPARAM>(node->Data());
  return TRUE;
}

void TCustomTreeView::CNNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header != nullptr && header->code == NM_RCLICK) {
    POINT pos;
    GetCursorPos(&pos);
    // The menu message carries the cursor's screen position, not a point in client coordinates.
    Perform(WM_CONTEXTMENU, HandleAllocated() ? Handle() : 0, MAKELPARAM(pos.x, pos.y));
    message.Result = 1;
  }
}

// --- TProgressBar ---

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::Dispatch(TMessage& message) {
  switch (message.Msg) {
  case PBM_GETRANGE:
    // A nonzero WParam asks for the lower end of the range, zero for the upper.
    message.Result = message.WParam != 0 ? FMin : FMax;
    return;
  case PBM_GETPOS:
    message.Result = FPosition;
    return;
  default:
    TWinControl::Dispatch(message);
  }
}

// A minimum above the maximum pulls the maximum up with it, since std::clamp needs an ordered
// range. From 0 to 100 at position 50, SetMin(120) leaves all three at 120.
void TProgressBar::SetMin(int32_t value) {
  FMin = value;
  FMax = std::max(FMax, FMin);
  FPosition = std::clamp(FPosition, FMin, FMax);
}

// The mirror case: a maximum below the minimum pulls the minimum down, then the position follows.
// From the same start, SetMax(-5) leaves all three at -5.
void TProgressBar::SetMax(int32_t value) {
  FMax = value;
  FMin = std::min(FMin, FMax);
  FPosition = std::clamp(FPosition, FMin, FMax);
}

void TProgressBar::SetPosition(int32_t value) {
  // Values outside the range stop at its nearer end: with 0 to 100, 150 is stored as 100.
  FPosition = std::clamp(value, FMin, FMax);
}
