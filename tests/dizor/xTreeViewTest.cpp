/*
 * Drives a tree view with checkboxes through direct calls and window messages, and compares node
 * states, event order, selection, cursor and hints with what is expected. The fixture builds one
 * small expanded tree whose fixed row height lets a test compute the point to press. A check
 * passes from the node down its subtree and then up to its ancestors in hierarchical mode, and
 * stays on the node in independent mode. Checkboxes must be switched on before a state is set, and
 * handlers are mostly attached after that, so the log holds just the events of the call under
 * test.
 */
#include "Libraries/DiZor/xTreeView.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "resources/Resources.h"
#include "tests/RaisedMessage.h"
#include "tests/vcl/FormsScope.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// a (a1 (a11, a12), a2), b: every node expanded, icons on, 16-pixel rows.
class XTreeView : public testing::Test {
protected:
  // The resources are initialised before the tree is made, and the destructor undoes the steps in
  // reverse. The image list is deleted after the tree that refers to it.
  XTreeView() {
    ResourcesInitialization();
    Images = new TImageList(nullptr);
    Tree = new TXTreeView(nullptr);
    Tree->SetBounds(0, 0, 200, 160);
    Tree->SetImages(Images);
    TTreeNodes& items = *Tree->Items();
    A = items.AddChild(nullptr, "a");
    A1 = items.AddChild(A, "a1");
    A11 = items.AddChild(A1, "a11");
    A12 = items.AddChild(A1, "a12");
    A2 = items.AddChild(A, "a2");
    B = items.AddChild(nullptr, "b");
    // Expands the whole subtree, so that the nodes have rows on screen and the point helpers get
    // usable rectangles.
    A->Expand(true);
  }
  ~XTreeView() override {
    delete Tree;
    delete Images;
    ResourcesFinalization();
  }

  // Records the check events; Vetoes refuse OnNodeCanCheck.
  void LogChecks() {
    // Asked first, with can already true unless the handler clears it. The veto set is looked up
    // at the time of the event, so a test may fill it before or after attaching the log.
    Tree->OnNodeCanCheck = [this](TXCustomTreeView*, TXTreeNode* node, bool check, bool& can) {
      Log.push_back("can " + node->Text() + (check ? "+" : "-"));
      if (Vetoes.count(node->Text()))
        can = false;
    };
    Tree->OnNodeChecking = [this](TXCustomTreeView*, TXTreeNode* node, bool check) {
      Log.push_back("checking " + node->Text() + (check ? "+" : "-"));
    };
    Tree->OnNodeChecked = [this](TXCustomTreeView*, TXTreeNode* node) {
      Log.push_back("checked " + node->Text());
    };
  }

  // Lists the nodes in display order, parents before their children, as in "a=3 a1=3 a11=2 a12=1
  // a2=1 b=1". One string comparison thus covers the whole tree and shows unintended changes too.
  std::string States() const {
    std::string out;
    for (TTreeNode* node = Tree->Items()->GetFirstNode(); node; node = node->GetNext())
      out += (out.empty() ? "" : " ") + node->Text() + "=" + std::to_string(node->StateIndex());
    return out;
  }

  // Middle points of a node's icon and state picture, in client coordinates.
  static LPARAM IconPoint(TTreeNode* node) {
    // The rectangle covers the text alone. The 16-pixel icon ends where the text begins and the
    // state picture lies left of the icon, so their middles are 8 and 24 pixels before the text; 8
    // down is the middle of a row.
    const RECT text = node->DisplayRect(true);
    return MAKELPARAM(text.left - 8, text.top + 8);
  }
  static LPARAM StatePoint(TTreeNode* node) {
    const RECT text = node->DisplayRect(true);
    return MAKELPARAM(text.left - 24, text.top + 8);
  }
  // Six rows of 16 pixels end at 96, so y = 150 is under the last node yet still inside the
  // control's height of 160.
  static constexpr LPARAM kBelowAll = MAKELPARAM(50, 150);

  // Declared before the other members, so it exists before the constructor body creates the
  // controls and goes away after the destructor body has deleted them.
  TFormsScope Scope;
  TImageList* Images;
  TXTreeView* Tree;
  // The tree's node list owns these nodes, so the fixture does not delete them. After a test
  // deletes a node, its pointer must not be used.
  TTreeNode *A, *A1, *A11, *A12, *A2, *B;
  std::vector<std::string> Log;
  std::set<std::string> Vetoes;
};

// States are 1 for unchecked, 2 for checked and 3 for indeterminate; a node reads 0 when
// checkboxes are off. Name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct TCheckCase {
  const char* Name;
  TCheckboxesMode Mode;
  const char* Node;
  TCheckState State;
  std::set<std::string> Vetoes;
  const char* Expected;
};

class XTreeViewChecks : public XTreeView, public testing::WithParamInterface<TCheckCase> {
protected:
  // Cases name nodes by text because the parameters are built before any tree exists. A text that
  // no node has gives nullptr.
  TTreeNode* Named(const std::string& text) {
    for (TTreeNode* node = Tree->Items()->GetFirstNode(); node; node = node->GetNext())
      if (node->Text() == text)
        return node;
    return nullptr;
  }
};

TEST_P(XTreeViewChecks, SetTheStatesOfTheirMode) {
  const TCheckCase& c = GetParam();
  Tree->SetCheckboxes(c.Mode);
  Vetoes = c.Vetoes;
  LogChecks();
  Tree->SetCheckState(Named(c.Node), c.State);
  EXPECT_EQ(States(), c.Expected);
  // The update begun for the check must be ended again, also when a veto cuts the work short.
  EXPECT_FALSE(Tree->Items()->Updating());
}

// An ancestor takes the common state of its children, or 3 when they differ: checking a11 beside
// an unchecked a12 gives a1=3, and a1=3 beside a2=1 gives a=3. A veto on the clicked node stops
// the whole operation. State 3 is not put to a vote, so the veto on a1 in that case changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Modes, XTreeViewChecks,
    testing::Values(
        TCheckCase{"SubtreeChecked", cbmHierarchical, "a", 2, {}, "a=2 a1=2 a11=2 a12=2 a2=2 b=1"},
        TCheckCase{
            "AncestorsRecomputed", cbmHierarchical, "a11", 2, {}, "a=3 a1=3 a11=2 a12=1 a2=1 b=1"},
        // The vetoed child keeps its state, its parent keeps the requested one; only the
        // ancestors above the clicked node are recomputed.
        TCheckCase{
            "VetoOfOneChild", cbmHierarchical, "a1", 2, {"a12"}, "a=3 a1=2 a11=2 a12=1 a2=1 b=1"},
        TCheckCase{
            "VetoOfTheNode", cbmHierarchical, "a", 2, {"a"}, "a=1 a1=1 a11=1 a12=1 a2=1 b=1"},
        TCheckCase{
            "IndependentNodeOnly", cbmIndependent, "a", 2, {}, "a=2 a1=1 a11=1 a12=1 a2=1 b=1"},
        TCheckCase{"IndeterminateSubtreeAndAncestors",
                   cbmHierarchical,
                   "a1",
                   3,
                   {"a1"},
                   "a=3 a1=3 a11=3 a12=3 a2=1 b=1"},
        TCheckCase{
            "LeafWithoutParent", cbmHierarchical, "b", 2, {}, "a=1 a1=1 a11=1 a12=1 a2=1 b=2"}),
    [](const testing::TestParamInfo<TCheckCase>& info) { return info.param.Name; });

// A parent is asked and announced before its children but reported as checked after them. The
// ancestor a is recomputed without any event, so it does not appear in the log.
TEST_F(XTreeView, HierarchicalEventsRunInOrderEachNodeCheckedAfterItsSubtree) {
  Tree->SetCheckboxes(cbmHierarchical);
  LogChecks();
  Tree->SetCheckState(A1, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"can a1+", "checking a1+", "can a11+", "checking a11+",
                                           "checked a11", "can a12+", "checking a12+",
                                           "checked a12", "checked a1"}));
}

TEST_F(XTreeView, StateThreeFiresOnlyOnNodeChecked) {
  Tree->SetCheckboxes(cbmIndependent);
  LogChecks();
  Tree->SetCheckState(A2, 3);
  EXPECT_EQ(Log, std::vector<std::string>{"checked a2"});
}

TEST_F(XTreeView, AnExceptionInTheSubtreeStillChecksTheNodeAndEndsTheUpdate) {
  Tree->SetCheckboxes(cbmHierarchical);
  LogChecks();
  // Replaces the logging handler, so the log has no "checking" entries here. By the time a12
  // throws, a1 has been accepted and a11 is done.
  Tree->OnNodeChecking = [](TXCustomTreeView*, TXTreeNode* node, bool) {
    if (node->Text() == "a12")
      throw Exception("refused");
  };
  EXPECT_EQ(MessageOf<Exception>([&] { Tree->SetCheckState(A1, 2); }), "refused");
  EXPECT_EQ(Log.back(), "checked a1");
  EXPECT_FALSE(Tree->Items()->Updating());
  EXPECT_EQ(A->StateIndex(), 1); // the ancestors were not recomputed
}

TEST_F(XTreeView, AddingUnderACheckedParent) {
  Tree->SetCheckboxes(cbmHierarchical);
  Tree->SetCheckState(A1, 2);
  TTreeNode* a13 = Tree->Items()->AddChild(A1, "a13");
  EXPECT_EQ(a13->StateIndex(), 1);
  // The new node starts unchecked, so a1 now has children in states 2, 2 and 1 and becomes
  // indeterminate.
  EXPECT_EQ(A1->StateIndex(), 3);
  Tree->SetCheckState(B, 2);
  Tree->Items()->AddChild(B, "b1"); // the first child under a checked parent
  // The unchecked b1 is the only child, so the parent follows it from 2 to 1 rather than to 3.
  EXPECT_EQ(B->StateIndex(), 1);
  EXPECT_TRUE(dynamic_cast<TXTreeNode*>(a13) != nullptr);
}

TEST_F(XTreeView, DeletingANodeLeavesItsParentsState) {
  Tree->SetCheckboxes(cbmHierarchical);
  Tree->SetCheckState(A11, 2);
  A12->Delete();
  // Only a11, which is checked, remains, yet a1 keeps 3: deletion does not recompute the parent.
  EXPECT_EQ(A1->StateIndex(), 3);
}

TEST_F(XTreeView, ModeSwitches) {
  Tree->SetCheckboxes(cbmIndependent);
  // Pictures 0 to 3 are indexed by the state number, so state 3 needs a fourth picture.
  EXPECT_EQ(Tree->CheckImages()->Count(), 4);
  EXPECT_EQ(Tree->StateImages(), Tree->CheckImages());
  Tree->SetCheckState(A, 2);
  Tree->SetCheckboxes(cbmHierarchical); // every node unchecked again
  EXPECT_EQ(States(), "a=1 a1=1 a11=1 a12=1 a2=1 b=1");
  // Switching between two checkbox modes must not append a second set of pictures.
  EXPECT_EQ(Tree->CheckImages()->Count(), 4);
  Tree->SetCheckboxes(cbmNone);
  EXPECT_EQ(States(), "a=0 a1=0 a11=0 a12=0 a2=0 b=0");
  EXPECT_EQ(Tree->StateImages(), nullptr);
  EXPECT_EQ(Tree->CheckImages()->Count(), 0);
  // Reading a state without checkboxes, or for no node, answers indeterminate, whereas setting one
  // raises.
  EXPECT_EQ(Tree->GetCheckState(A), 3);
  EXPECT_EQ(Tree->GetCheckState(nullptr), 3);
  EXPECT_EQ(MessageOf<Exception>([&] { Tree->SetCheckState(A, 2); }),
            "Invalid use XTreeView, checkboxes disabled");
}

TEST_F(XTreeView, TheStatePicturesAreBoxesOnOlive) {
  Tree->SetCheckboxes(cbmIndependent);
  TCustomImageList* images = Tree->CheckImages();
  for (int i = 0; i < 4; ++i) {
    // The corner lies outside the box and is masked out, while the middle must be drawn, even in
    // picture 0.
    EXPECT_TRUE(images->IsTransparent(i, 0, 0)) << i;
    EXPECT_FALSE(images->IsTransparent(i, 7, 7)) << i;
  }
  TBitmap unchecked, checked;
  // Picture 1 is the unchecked box and picture 2 the checked one, the same numbers as the states.
  images->GetBitmap(1, &unchecked);
  images->GetBitmap(2, &checked);
  int differing = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      differing += unchecked.Pixel(x, y) != checked.Pixel(x, y);
  EXPECT_GT(differing, 5); // the check mark
}

struct TToggleCase {
  const char* Name;
  TCheckState Before;
  TCheckState After;
};

class XTreeViewToggles : public XTreeView, public testing::WithParamInterface<TToggleCase> {};

TEST_P(XTreeViewToggles, ByClickAnyButtonAndBySpace) {
  Tree->SetCheckboxes(cbmIndependent);
  for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    // The state is put back before each press; otherwise the second press would toggle the result
    // of the first, taking 1 to 2 and back to 1.
    B->SetStateIndex(GetParam().Before);
    Tree->Perform(press, 0, StatePoint(B));
    EXPECT_EQ(B->StateIndex(), GetParam().After);
  }
  B->SetStateIndex(GetParam().Before);
  // Space acts on the selected node, so B has to be selected before the key arrives.
  Tree->SetSelected(B);
  char key = ' ';
  std::vector<char> seen;
  // The handler receives the character after the tree has handled it, so a used space arrives as a
  // zero character.
  Tree->OnKeyPress = [&](TObject*, char& k) { seen.push_back(k); };
  Tree->Perform(WM_CHAR, static_cast<WPARAM>(key), 0);
  EXPECT_EQ(B->StateIndex(), GetParam().After);
  EXPECT_EQ(seen, std::vector<char>{'\0'}); // the key is taken
}

INSTANTIATE_TEST_SUITE_P(States, XTreeViewToggles,
                         testing::Values(TToggleCase{"Unchecked", 1, 2},
                                         TToggleCase{"Checked", 2, 1},
                                         TToggleCase{"Indeterminate", 3, 2}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(XTreeView, APressOutsideEveryNodeFiresAndTogglesNothing) {
  Tree->SetCheckboxes(cbmIndependent);
  int clicks = 0;
  Tree->OnIconClick = [&](TObject*, TTreeNode*, TMouseButton, TShiftState, int32_t, int32_t) {
    ++clicks;
  };
  Tree->Perform(WM_LBUTTONDOWN, 0, kBelowAll);
  // A press on an icon raises the icon event but leaves the checkbox alone. Together with the
  // press in empty space this makes exactly one click.
  Tree->Perform(WM_LBUTTONDOWN, 0, IconPoint(A2));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(States(), "a=1 a1=1 a11=1 a12=1 a2=1 b=1");
}

TEST_F(XTreeView, MouseOverIconFiresOnEveryMoveAndNilAwayFromIcons) {
  Tree->SetCheckboxes(cbmIndependent);
  std::vector<TTreeNode*> seen;
  Tree->OnMouseOverIcon = [&](TObject*, TTreeNode* node, TShiftState, int32_t, int32_t) {
    seen.push_back(node);
  };
  // The repeated point shows that the event is not limited to changes of node. Over a state
  // picture the node is reported as nil, but the cursor turns into a hand because a click there
  // toggles.
  const LPARAM moves[] = {IconPoint(A11), IconPoint(A11), StatePoint(A11), kBelowAll, IconPoint(B)};
  std::vector<TCursor> cursors;
  for (LPARAM at : moves) {
    Tree->Perform(WM_MOUSEMOVE, 0, at);
    cursors.push_back(Tree->Cursor());
  }
  EXPECT_EQ(seen, (std::vector<TTreeNode*>{A11, A11, nullptr, nullptr, B}));
  EXPECT_EQ(cursors,
            (std::vector<TCursor>{crDefault, crDefault, crHandPoint, crDefault, crDefault}));
}

TEST_F(XTreeView, ARightClickSelectsTheNodeUnderThePointerBeforeTheMenuShows) {
  TPopupMenu menu(nullptr);
  Tree->SetPopupMenu(&menu);
  std::vector<TTreeNode*> selectedAtPopup;
  // The selection is recorded while the menu is opening, since a menu handler relies on it at that
  // moment; looking afterwards would not prove the order.
  menu.OnPopup = [&](TObject*) { selectedAtPopup.push_back(Tree->Selected()); };
  Tree->SetSelected(A);
  auto rightClickAt = [&](LPARAM at) {
    // The message carries client coordinates and the cursor is placed in screen coordinates, so
    // both describe the same point.
    const POINT screen = Tree->ClientToScreen(POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)});
    SetCursorPos(screen.x, screen.y);
    Tree->Perform(WM_RBUTTONDOWN, 0, at);
    Tree->Perform(WM_RBUTTONUP, 0, at);
  };
  rightClickAt(IconPoint(A12));
  rightClickAt(kBelowAll); // empty space: no node selected
  EXPECT_EQ(selectedAtPopup, (std::vector<TTreeNode*>{A12, nullptr}));
  EXPECT_EQ(Tree->Selected(), nullptr);
}

// The first press counts once, the two repeats and the letter key count nothing, and the release
// counts once, giving 2.
TEST_F(XTreeView, ShiftChangesAreReportedOncePerPressAndRelease) {
  int changes = 0;
  Tree->OnShiftStateChanged = [&](TObject*) { ++changes; };
  Tree->Perform(WM_KEYDOWN, VK_SHIFT, 0);
  Tree->Perform(WM_KEYDOWN, VK_SHIFT, KF_REPEAT_BIT); // auto-repeats
  Tree->Perform(WM_KEYDOWN, VK_SHIFT, KF_REPEAT_BIT);
  Tree->Perform(WM_KEYDOWN, 'A', 0);
  Tree->Perform(WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(XTreeView, InfoTips) {
  TForm form(nullptr);
  Tree->SetParent(&form);
  EXPECT_NE(GetWindowLong(Tree->Handle(), GWL_STYLE) & TVS_INFOTIP, 0);
  NMHDR needText{Tree->Handle(), 0, TTN_NEEDTEXTW};
  EXPECT_EQ(Tree->Perform(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&needText)), 0);

  // Without OnInfoTip the control's own hint stands.
  Tree->SetHint("tree");
  Tree->Perform(WM_MOUSEMOVE, 0, IconPoint(A1));
  // Client y = 24 falls in the second row, which is a1.
  Application->ActivateHint(Tree->ClientToScreen(POINT{40, 24}));
  ASSERT_TRUE(Application->ShownHint());
  EXPECT_EQ(Application->ShownHint()->HintStr, "tree");

  // The tip arrives holding the node's text, so appending to it yields "a1 (tip)".
  Tree->OnInfoTip = [](TObject*, TXTreeNode*, AnsiString& tip) { tip += " (tip)"; };
  const RECT text = A1->DisplayRect(true);
  const POINT screen = Tree->ClientToScreen(POINT{text.left + 1, text.top + 1});
  // The notification below carries no position, so the node is found from the cursor, which must
  // be over the text first.
  SetCursorPos(screen.x, screen.y);
  NMHDR getTip{Tree->Handle(), 0, TVN_GETINFOTIPA};
  Tree->Perform(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&getTip));
  ASSERT_TRUE(Application->ShownHint());
  const THintInfo& shown = *Application->ShownHint();
  EXPECT_EQ(shown.HintStr, "a1 (tip)");
  const POINT topLeft = Tree->ClientToScreen(POINT{text.left, text.top});
  EXPECT_EQ(shown.CursorRect.left, topLeft.x);
  // The hint stands 32 pixels right of and below the text's corner, so it does not cover the node.
  EXPECT_EQ(shown.HintPos, (POINT{topLeft.x + 32, topLeft.y + 32}));
  EXPECT_EQ(shown.HintMaxWidth, Tree->ClientWidth());

  // No node under the cursor: the hint information stays as it came.
  THintInfo info;
  info.CursorPos = POINT{50, 150};
  info.HintStr = "as it came";
  EXPECT_EQ(Tree->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, "as it came");
  // The form dies at the end of this test and the tree later, in the fixture, so the two are
  // separated first.
  Tree->SetParent(nullptr);
}

class TOtherNode : public TTreeNode {
public:
  using TTreeNode::TTreeNode;
};

TEST_F(XTreeView, AnotherNodeClassFailsTheCastOfTheCheckEvents) {
  // The class is asked for when a node is created, so the handler must be in place before
  // AddChild.
  Tree->OnCreateNodeClass = [](TCustomTreeView*, TTreeNodeClass& nodeClass) {
    nodeClass = &NewTreeNode<TOtherNode>;
  };
  TTreeNode* other = Tree->Items()->AddChild(nullptr, "other");
  Tree->SetCheckboxes(cbmIndependent);
  Tree->SetCheckState(other, 2); // no event assigned: no cast
  // With the handlers assigned, the node has to be passed as TXTreeNode, and the checked cast
  // raises for this class.
  LogChecks();
  EXPECT_EQ(MessageOf<Exception>([&] { Tree->SetCheckState(other, 1); }), "Invalid class typecast");
}

// Reports its own destruction through a flag of the caller, which must outlive the object.
class TNoticedDrag : public TDragObject {
public:
  explicit TNoticedDrag(bool& freed) : FFreed(freed) {}
  ~TNoticedDrag() override { FFreed = true; }

private:
  bool& FFreed;
};

TEST_F(XTreeView, TheControlOwnsTheDragObject) {
  Tree->BeginDrag();
  auto* own = dynamic_cast<TDragControlObject*>(Tree->DragObject());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Control(), Tree);
  Tree->EndDrag(nullptr, 0, 0);
  EXPECT_EQ(Tree->DragObject(), nullptr);

  bool freed = false;
  // The handler supplies an object of its own in place of the default one. The control takes it
  // over, so the test does not delete it.
  Tree->OnStartDrag = [&](TObject*, TDragObject*& object) { object = new TNoticedDrag(freed); };
  Tree->BeginDrag();
  EXPECT_FALSE(freed);
  Tree->EndDrag(nullptr, 0, 0);
  EXPECT_TRUE(freed);
}

TEST_F(XTreeView, OnAfterCreateWndRunsEachTimeTheWindowIsMade) {
  int made = 0;
  Tree->OnAfterCreateWnd = [&](TObject*) { ++made; };
  Tree->HandleNeeded();
  // The first window came from HandleNeeded; recreating it makes the second, so the event counts
  // 2.
  Tree->RecreateWnd();
  EXPECT_EQ(made, 2);
}

TEST_F(XTreeView, ACheckRepaintsTheNodesRowOnlyWhenThereIsAWindow) {
  Tree->SetCheckboxes(cbmIndependent);
  Tree->SetCheckState(B, 2); // no window: nothing to invalidate, nothing fails
  const HWND wnd = Tree->Handle();
  // Clears the painting still due from the window's creation, so the update rectangle read below
  // comes from the check alone.
  ValidateRect(wnd);
  Tree->SetCheckState(B, 1);
  RECT update;
  BOOL erase = FALSE;
  ASSERT_TRUE(GetUpdateRect(wnd, &update, &erase));
  EXPECT_TRUE(erase);
  const RECT row = B->DisplayRect(false);
  // The invalidated area may be larger than the row but must cover its full height.
  EXPECT_LE(update.top, row.top);
  EXPECT_GE(update.bottom, row.bottom);
}

} // namespace
