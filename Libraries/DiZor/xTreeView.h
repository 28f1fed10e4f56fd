// A tree view with optional check boxes (independent or hierarchical), check events with a veto,
// icon clicks and icon hovering, Shift notifications, info tips, right-click selection and a
// drag object of its own.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

#include <cstdint>
#include <functional>

enum TCheckboxesMode : uint8_t { cbmNone, cbmIndependent, cbmHierarchical };

// A node's check state, kept in its StateIndex, which is also the index of its state picture.
using TCheckState = int32_t;
constexpr TCheckState csNoCheckBox = 0;
constexpr TCheckState csUnchecked = 1;
constexpr TCheckState csChecked = 2;
constexpr TCheckState csIndeterminate = 3;

class TXTreeNode : public TTreeNode {
public:
  using TTreeNode::TTreeNode;
};

class TXCustomTreeView;

using TOnIconClick = std::function<void(TObject* aSender, TTreeNode* aNode, TMouseButton aButton,
                                        TShiftState aShift, int32_t aX, int32_t aY)>;
using TOnMouseOverIcon = std::function<void(TObject* aSender, TTreeNode* aNode, TShiftState aShift,
                                            int32_t aX, int32_t aY)>;
using TOnNodeChecked = std::function<void(TXCustomTreeView* aSender, TXTreeNode* aNode)>;
using TOnNodeChecking =
    std::function<void(TXCustomTreeView* aSender, TXTreeNode* aNode, bool aCheck)>;
using TOnNodeCanCheck =
    std::function<void(TXCustomTreeView* aSender, TXTreeNode* aNode, bool aCheck, bool& aCanCheck)>;
using TVNInfoTipEvent =
    std::function<void(TObject* Sender, TXTreeNode* aNode, AnsiString& InfoTip)>;

class TXCustomTreeView : public TCustomTreeView {
public:
  explicit TXCustomTreeView(TComponent* AOwner);
  ~TXCustomTreeView() override;

  TCheckboxesMode Checkboxes() const { return FCheckboxes; }
  // Switching on loads the four state pictures and makes every node unchecked, also between
  // the two modes; switching off takes every state picture away.
  void SetCheckboxes(TCheckboxesMode value);
  // 1, 2 or 3; 3 for nil and while check boxes are off.
  TCheckState GetCheckState(TTreeNode* node) const;
  // Sets the node (and in hierarchical mode its subtree, then recomputes its ancestors) with
  // the check events. EAssertionFailed while check boxes are off.
  void SetCheckState(TTreeNode* node, TCheckState state);

  // Empty while check boxes are off; the state images while they are on.
  TCustomImageList* CheckImages() const { return FCheckImages; }
  // The drag object of the drag in progress, owned by the control.
  TDragObject* DragObject() const { return FDragObject; }

  TOnIconClick OnIconClick;
  TOnMouseOverIcon OnMouseOverIcon;
  TNotifyEvent OnShiftStateChanged;
  TOnNodeChecked OnNodeChecked;
  TOnNodeChecking OnNodeChecking;
  TOnNodeCanCheck OnNodeCanCheck;
  TNotifyEvent OnAfterCreateWnd;
  TVNInfoTipEvent OnInfoTip;

protected:
  void WndProc(TMessage& message) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  TTreeNode* CreateNode() override;
  virtual void ShiftStateChanged();

  void Added(TTreeNode* node) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void KeyPress(char& key) override;
  void DoStartDrag(TDragObject*& dragObject) override;
  void DoEndDrag(TObject* target, int32_t x, int32_t y) override;
  virtual void IconClick(TTreeNode* node, TMouseButton button, TShiftState shift, int32_t x,
                         int32_t y);
  virtual void MouseOverIcon(TTreeNode* node, TShiftState shift, int32_t x, int32_t y);

  void DoNodeCanCheck(TTreeNode* node, bool check, bool& canCheck);
  void DoNodeChecking(TTreeNode* node, bool check);
  void DoNodeChecked(TTreeNode* node);

  void Dispatch(TMessage& message) override;
  void CNNotify(TMessage& message) override;
  void WMNotify(TMessage& message);
  void CMHintShow(TMessage& message);

private:
  void SetNodeState(TTreeNode* node, TCheckState state, bool recursive, bool doEvents,
                    bool visible);

  TDragObject* FDragObject = nullptr;
  TCustomImageList* FCheckImages;
  TCheckboxesMode FCheckboxes = cbmNone;
};

class TXTreeView : public TXCustomTreeView {
public:
  using TXCustomTreeView::TXCustomTreeView;
};

// Every ancestor from Node up takes the state its children make: 1 when none is checked, 2 when
// all are, 3 otherwise (a child in state 3 makes it 3 at once). No event, no repaint.
void UpdateParentCheckState(TTreeNode* node);
// Every node's StateIndex := Value, in index order, inside one update of the nodes.
void SetAllStateIndexes(TTreeNodes* items, int32_t value);
// 3 when the node's tree has check boxes off; otherwise 1 or 2 from StateIndex, anything else 3.
TCheckState GetNodeCheckState(TTreeNode* node);
