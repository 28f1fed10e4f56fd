// The common controls: the tree view and the progress bar.
#pragma once

#include "platform/vcl/BlockPool.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/winapi/CommCtrl.h"

#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <unordered_set>

class TTreeNodes;
class TCustomTreeView;

// A node of a tree view. Nodes are made and freed by the tree's TTreeNodes; a node's children
// are a linked list, so adding and deleting never walks the siblings.
class TTreeNode : public TPersistent {
public:
  explicit TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;

  TTreeNode* Parent() const { return FParent; }
  TTreeNode* GetFirstChild() const { return FFirstChild; }
  TTreeNode* GetLastChild() const { return FLastChild; }
  TTreeNode* GetNextSibling() const { return FNextSibling; }
  TTreeNode* GetPrevSibling() const { return FPrevSibling; }
  // The next node in index order (depth first, a node before its children), or nil.
  TTreeNode* GetNext() const;
  // The next node whose ancestors are all expanded, or nil.
  TTreeNode* GetNextVisible() const;
  // The number of children.
  int32_t Count() const { return FCount; }
  bool HasChildren() const { return FCount > 0; }
  // The child at Index, nil out of range (walks the children).
  TTreeNode* Item(int32_t index) const;
  // The place among its siblings (walks the siblings before it).
  int32_t Index() const;
  // 0 for a node at the root.
  int32_t Level() const;
  // The place in index order (walks the nodes before it).
  int32_t AbsoluteIndex() const;
  // Whether Value is an ancestor of this node.
  bool HasAsParent(const TTreeNode* value) const;

  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value) { FText = value; }
  // The node's object, not owned.
  TObject* Data() const { return FData; }
  void SetData(TObject* value) { FData = value; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t value) { FImageIndex = value; }
  int32_t SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t value) { FSelectedIndex = value; }
  // The picture of the state image list beside the node; 0 none.
  int32_t StateIndex() const { return FStateIndex; }
  void SetStateIndex(int32_t value) { FStateIndex = value; }
  int32_t OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(int32_t value) { FOverlayIndex = value; }

  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  // Every ancestor is expanded.
  bool IsVisible() const;
  // Expands every ancestor.
  void MakeVisible();

  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }

  // The node's row (TextOnly False) or the part with its text, in client coordinates; empty
  // while the node is not visible.
  RECT DisplayRect(bool textOnly) const;

  // Deletes the node with its subtree (children first).
  void Delete();
  void DeleteChildren();
  bool Deleting() const { return FDeleting; }

private:
  friend class TTreeNodes;
  template <class T> friend TTreeNode* NewTreeNode(TTreeNodes* owner);

  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  TTreeNode* FFirstChild = nullptr;
  TTreeNode* FLastChild = nullptr;
  TTreeNode* FPrevSibling = nullptr;
  TTreeNode* FNextSibling = nullptr;
  int32_t FCount = 0;
  AnsiString FText;
  TObject* FData = nullptr;
  int32_t FImageIndex = -1;
  int32_t FSelectedIndex = -1;
  int32_t FStateIndex = -1;
  int32_t FOverlayIndex = -1;
  bool FExpanded = false;
  bool FDeleting = false;
  // The start of the object in the tree's node storage; nil for a node made otherwise.
  void* FBlock = nullptr;
};

// Makes a node of some node class on a tree's nodes.
using TTreeNodeClass = TTreeNode* (*)(TTreeNodes* owner);
template <class T> TTreeNode* NewTreeNode(TTreeNodes* owner);

// The nodes of one tree view.
class TTreeNodes : public TPersistent {
public:
  explicit TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}
  // Frees the nodes without events: the tree view has already cleared them.
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const { return FOwner; }
  int32_t Count() const { return FCount; }
  // The node at Index in index order, nil out of range. Walking the indexes in order costs
  // one step each.
  TTreeNode* Item(int32_t index) const;
  TTreeNode* GetFirstNode() const { return FFirstRoot; }

  // A node after the last sibling of Sibling (at the root for nil).
  TTreeNode* Add(TTreeNode* sibling, const AnsiString& text) {
    return AddObject(sibling, text, nullptr);
  }
  TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& text, TObject* data);
  // A node after the last child of Parent (at the root for nil).
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text) {
    return AddChildObject(parent, text, nullptr);
  }
  TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& text, TObject* data);
  // A node before the first child of Parent.
  TTreeNode* AddChildObjectFirst(TTreeNode* parent, const AnsiString& text, TObject* data);
  // A node just before Sibling (after the last root for nil).
  TTreeNode* InsertObject(TTreeNode* sibling, const AnsiString& text, TObject* data);

  // The node with its subtree. Each node leaves through the tree's OnDeletion, the children
  // before their parent; a selection inside the subtree first moves to the next sibling, else
  // the parent, else the previous sibling. When a handler raises, the deletion still
  // completes, then the first exception goes on.
  void Delete(TTreeNode* node);
  // Every node, the selection first cleared.
  void Clear();

  // Brackets of a bulk change: the tree repaints once, at the outermost end.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  // Whether Node is one of these nodes (any pointer may be asked).
  bool Holds(const TTreeNode* node) const;

private:
  friend class TCustomTreeView;
  template <class T> friend TTreeNode* NewTreeNode(TTreeNodes* owner);

  TTreeNode* NewNode(const AnsiString& text, TObject* data);
  void Link(TTreeNode* node, TTreeNode* parent, TTreeNode* before);
  void Unlink(TTreeNode* node);
  TTreeNode* Added(TTreeNode* node);
  void DeleteSubtree(TTreeNode* root, bool events);
  void FreeNode(TTreeNode* node);

  TCustomTreeView* FOwner;
  TTreeNode* FFirstRoot = nullptr;
  TTreeNode* FLastRoot = nullptr;
  int32_t FCount = 0;
  int32_t FUpdateCount = 0;
  mutable int32_t FCacheIndex = -1;
  mutable TTreeNode* FCacheNode = nullptr;
  // The nodes that NewTreeNode makes live here, so that a node made and deleted again (as a
  // checking run does for every object) costs no allocation. A node the storage cannot tell by
  // its address (made by a factory of its own, or its node part not at the start of its
  // object) is looked up in the set, and the start of its object is then no node.
  TBlockPool FStorage;
  std::unordered_set<const void*> FOtherNodes;
  std::unordered_set<const void*> FOtherBlocks;
};

// A node of class T in the storage of the tree's nodes.
template <class T> TTreeNode* NewTreeNode(TTreeNodes* owner) {
  static_assert(std::is_base_of_v<TTreeNode, T>);
  static_assert(alignof(T) <= TBlockPool::BlockAlignment);
  void* storage = owner->FStorage.Allocate(sizeof(T));
  T* node;
  try {
    node = new (storage) T(owner);
  } catch (...) {
    owner->FStorage.Release(storage);
    throw;
  }
  node->FBlock = storage;
  return node;
}

// Where a point lies in a tree view: a set of these flags.
using THitTests = uint16_t;
constexpr THitTests htAbove = 0x0001;
constexpr THitTests htBelow = 0x0002;
constexpr THitTests htNowhere = 0x0004;
constexpr THitTests htOnItem = 0x0008; // with htOnIcon, htOnLabel or htOnStateIcon
constexpr THitTests htOnButton = 0x0010;
constexpr THitTests htOnIcon = 0x0020;
constexpr THitTests htOnIndent = 0x0040;
constexpr THitTests htOnLabel = 0x0080;
constexpr THitTests htOnRight = 0x0100;
constexpr THitTests htOnStateIcon = 0x0200;
constexpr THitTests htToLeft = 0x0400;
constexpr THitTests htToRight = 0x0800;

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVCreateNodeClassEvent =
    std::function<void(TCustomTreeView* Sender, TTreeNodeClass& NodeClass)>;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_INFOTIP = 0x0800;

// A tree view laid out in fixed rows: each visible node takes one row of ItemHeight pixels,
// indented by Indent per level (one more with ShowRoot), then its state picture (when it has
// one), its icon (with Images), then its text, 6 pixels a character and 2 on each side.
class TCustomTreeView : public TWinControl {
public:
  explicit TCustomTreeView(TComponent* AOwner);
  // Deletes the nodes (OnDeletion runs for each), then the control.
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return FTreeNodes; }
  TTreeNode* Selected() const { return FSelected; }
  // OnChanging may refuse; OnChange runs when the selection changes. The node is made visible.
  void SetSelected(TTreeNode* node);

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value) { FImages = value; }
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* value) { FStateImages = value; }
  int32_t Indent() const { return FIndent; }
  void SetIndent(int32_t value) { FIndent = value; }
  static constexpr int32_t ItemHeight = 16;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value) { FHideSelection = value; }
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool value) { FShowRoot = value; }
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool value) { FShowButtons = value; }
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool value) { FShowLines = value; }
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool value) { FToolTips = value; }

  // The node of the row under the point (client coordinates), or nil.
  TTreeNode* GetNodeAt(int32_t x, int32_t y) const;
  THitTests GetHitTestInfoAt(int32_t x, int32_t y) const;
  // Invalidates a part of the window, when there is one.
  void InvalidateRect(const RECT* rect, bool erase);

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnAddition;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;
  TTVCreateNodeClassEvent OnCreateNodeClass;

protected:
  friend class TTreeNodes;
  friend class TTreeNode;

  // A node of the class that OnCreateNodeClass chooses (TTreeNode by default).
  virtual TTreeNode* CreateNode();
  // A node was added: runs OnAddition.
  virtual void Added(TTreeNode* node);
  // A node leaves: runs OnDeletion.
  virtual void Delete(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  // Reflected notifications: a right click shows the context menu.
  virtual void CNNotify(TMessage& message);

private:
  // The tree-view messages of a program that reads the tree from outside.
  TTreeNode* NodeOf(HTREEITEM item) const;
  static HTREEITEM ItemOf(TTreeNode* node);
  TTreeNode* NextNode(WPARAM relation, TTreeNode* from) const;
  BOOL GetItem(TVITEMA& item) const;

  struct TRowLayout {
    int32_t Top;
    int32_t StateLeft, IconLeft, TextLeft, TextRight;
  };
  // False for a node that is not visible.
  bool Layout(const TTreeNode* node, TRowLayout& layout) const;
  TTreeNode* NodeOfRow(int32_t row) const;

  TTreeNodes* FTreeNodes;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  int32_t FIndent = 19;
  bool FReadOnly = false;
  bool FHideSelection = true;
  bool FShowRoot = true;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FToolTips = true;
};

class TTreeView : public TCustomTreeView {
public:
  using TCustomTreeView::TCustomTreeView;
};

class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TComponent* AOwner);

protected:
  // PBM_GETRANGE and PBM_GETPOS answer the range and the position.
  void Dispatch(TMessage& message) override;

public:
  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  int32_t Position() const { return FPosition; }
  // The position stays within the range.
  void SetMin(int32_t value);
  void SetMax(int32_t value);
  void SetPosition(int32_t value);

private:
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
};
