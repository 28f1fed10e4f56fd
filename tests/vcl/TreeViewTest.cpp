/*
 * Checks a tree view from two sides: through its own methods, and through its window with Perform
 * and SendMessage, where the answers have to agree with the nodes the methods made. The fixture's
 * handlers write deletions and selection changes into one log, so a test can compare the order of
 * events and not just the final state. Nodes are held as raw pointers, which go stale when a
 * Delete, a Clear or the tree's end takes the node away. Tests that look at later events alone
 * empty the log after their setup. The last test asks a progress bar through its window in the
 * same way.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "tests/RaisedMessage.h"
#include "tests/vcl/FormsScope.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class TreeView : public testing::Test {
protected:
  TreeView() {
    // The hit tests count on this size: x 250 lies to the right of it, y 120 below it, and a row's
    // rectangle ends at 200.
    Tree.SetBounds(0, 0, 200, 100);
    Tree.OnDeletion = [this](TObject*, TTreeNode* node) { Log.push_back("del " + node->Text()); };
    // The node is null when the selection is cleared, which the log shows as "change nil".
    Tree.OnChange = [this](TObject*, TTreeNode* node) {
      Log.push_back("change " + (node ? node->Text() : std::string("nil")));
    };
  }

  // A null parent makes a root node. The new node goes after its existing siblings.
  TTreeNode* Add(TTreeNode* parent, const char* text) {
    return Tree.Items()->AddChild(parent, text);
  }

  // Declared first, so the framework starts before the tree is built. Members are destroyed in
  // reverse order, so it shuts down after the tree and its nodes are gone.
  TFormsScope Scope;
  std::vector<std::string> Log; // outlives the tree, whose destruction still logs
  TTreeView Tree{nullptr};
};

// The nodes are made out of order on purpose: a0 comes after a1 but goes in front of it, and
// "before b" is made last yet lands between a and b. InsertObject takes the sibling to stand
// before, while the AddChild calls take the parent.
TEST_F(TreeView, NodesKeepTheirPlaceCountsAndIndexOrder) {
  TTreeNode* a = Add(nullptr, "a");
  TTreeNode* a1 = Add(a, "a1");
  TTreeNode* b = Add(nullptr, "b");
  TTreeNode* a0 = Tree.Items()->AddChildObjectFirst(a, "a0", nullptr);
  TTreeNode* a2 = Tree.Items()->AddChildObject(a, "a2", &Tree);
  TTreeNode* before = Tree.Items()->InsertObject(b, "before b", nullptr);
  EXPECT_EQ(Tree.Items()->Count(), 6);
  EXPECT_EQ(a->Count(), 3);
  EXPECT_EQ(a2->Data(), &Tree);
  std::vector<std::string> order;
  for (int i = 0; i < Tree.Items()->Count(); ++i)
    order.push_back(Tree.Items()->Item(i)->Text());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a0", "a1", "a2", "before b", "b"}));
  EXPECT_EQ(Tree.Items()->Item(2), a1); // walking back starts again from the first node
  // The valid indexes are 0 to 5; one past the end answers null and does not raise.
  EXPECT_EQ(Tree.Items()->Item(6), nullptr);
  // Index counts among siblings (a0, a1, a2 gives 1), while AbsoluteIndex counts along the whole
  // walk: a 0, a0 1, a1 2, a2 3.
  EXPECT_EQ(a1->Index(), 1);
  EXPECT_EQ(a1->Level(), 1);
  EXPECT_EQ(a2->AbsoluteIndex(), 3);
  EXPECT_EQ(a->Item(0), a0);
  EXPECT_EQ(before->GetNextSibling(), b);
  EXPECT_TRUE(a1->HasAsParent(a));
  EXPECT_FALSE(a->HasAsParent(a1));
}

// The order is leaves first, siblings from first to last: a11 goes before a1, then a2, and a
// itself at the end. Nothing was selected, so no change is logged in between.
TEST_F(TreeView, DeletingANodeDeletesItsChildrenFirst) {
  TTreeNode* a = Add(nullptr, "a");
  TTreeNode* a1 = Add(a, "a1");
  Add(a1, "a11");
  Add(a, "a2");
  Add(nullptr, "b");
  a->Delete();
  EXPECT_EQ(Log, (std::vector<std::string>{"del a11", "del a1", "del a2", "del a"}));
  EXPECT_EQ(Tree.Items()->Count(), 1);
  EXPECT_EQ(Tree.Items()->GetFirstNode()->Text(), "b");
}

// Selected, Deleted and After are node texts that look up the tree built in the test. Name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct TSelectionCase {
  const char* Name;
  const char* Selected;
  const char* Deleted;
  const char* After; // "" for none
};

class TreeViewSelection : public TreeView, public testing::WithParamInterface<TSelectionCase> {};

// a (a1 (a11), a2, a3), b
TEST_P(TreeViewSelection, MovesOffADeletedSubtree) {
  std::map<std::string, TTreeNode*> nodes;
  nodes["a"] = Add(nullptr, "a");
  nodes["a1"] = Add(nodes["a"], "a1");
  nodes["a11"] = Add(nodes["a1"], "a11");
  nodes["a2"] = Add(nodes["a"], "a2");
  nodes["a3"] = Add(nodes["a"], "a3");
  nodes["b"] = Add(nullptr, "b");
  Tree.SetSelected(nodes[GetParam().Selected]);
  // Drops the "change" that the selection above logged; otherwise it would be the front entry that
  // is checked below.
  Log.clear();
  nodes[GetParam().Deleted]->Delete();
  TTreeNode* after = Tree.Selected();
  EXPECT_EQ(after ? after->Text() : "", GetParam().After);
  // In the InsideTheSubtree case the log has to start with "change a2", ahead of "del a11" and
  // "del a1". Where the selection stays, as in Elsewhere, no change is due and the check is
  // skipped. The old selection may be deleted by now, so its pointer is compared but not read.
  if (*GetParam().After != '\0' && after != nodes[GetParam().Selected]) {
    EXPECT_EQ(Log.front(), std::string("change ") + GetParam().After); // before the deletions
  }
}

// Together the cases fix the order of choice: the deleted node's next sibling, else its parent,
// else, for a root, the previous sibling. So a3 gives way to a although a2 stands before it, and
// b, which has no parent, gives way to a.
INSTANTIATE_TEST_SUITE_P(Cases, TreeViewSelection,
                         testing::Values(TSelectionCase{"NextSibling", "a2", "a2", "a3"},
                                         TSelectionCase{"ParentOfTheLast", "a3", "a3", "a"},
                                         TSelectionCase{"InsideTheSubtree", "a11", "a1", "a2"},
                                         TSelectionCase{"PreviousRoot", "b", "b", "a"},
                                         TSelectionCase{"Elsewhere", "b", "a1", "b"}),
                         [](const auto& info) { return info.param.Name; });

// By the order of choice above, the selection goes from 1 to 2, from 2 to 3, and from 3, which has
// no next sibling, to a. The end of that path is what is checked.
TEST_F(TreeView, DeletingTheChildrenOneByOneMovesTheSelectionToTheParent) {
  TTreeNode* a = Add(nullptr, "a");
  for (const char* text : {"1", "2", "3"})
    Add(a, text);
  Tree.SetSelected(a->GetFirstChild());
  a->DeleteChildren();
  EXPECT_EQ(Tree.Selected(), a);
}

// Unlike deleting a, which would move the selection on to b, a clear drops it once and before the
// first deletion, so no handler sees it pass through nodes that are about to go.
TEST_F(TreeView, ClearingClearsTheSelectionThenDeletesEveryNode) {
  TTreeNode* a = Add(nullptr, "a");
  Add(a, "a1");
  Add(nullptr, "b");
  Tree.SetSelected(a);
  Log.clear();
  Tree.Items()->Clear();
  EXPECT_EQ(Log, (std::vector<std::string>{"change nil", "del a1", "del a", "del b"}));
  EXPECT_EQ(Tree.Items()->Count(), 0);
  EXPECT_EQ(Tree.Selected(), nullptr);
}

TEST_F(TreeView, AFailingDeletionHandlerStillDeletesTheWholeSubtree) {
  TTreeNode* a = Add(nullptr, "a");
  Add(a, "a1");
  Add(a, "a2");
  // Logs before it throws, so the log shows the calls that failed too. It throws for a1 and again
  // for a; the caller gets the first exception, and the later one does not replace it.
  Tree.OnDeletion = [this](TObject*, TTreeNode* node) {
    Log.push_back(node->Text());
    if (node->Text() != "a2")
      throw Exception("cannot delete " + node->Text());
  };
  EXPECT_EQ(MessageOf<Exception>([&] { a->Delete(); }), "cannot delete a1");
  EXPECT_EQ(Log, (std::vector<std::string>{"a1", "a2", "a"}));
  EXPECT_EQ(Tree.Items()->Count(), 0);
}

// Builds a single chain, each node the child of the one before, 200000 levels deep. A delete that
// called itself once per level could run out of stack here.
TEST_F(TreeView, DeepTreesAreDeletedWithoutRecursion) {
  TTreeNode* node = nullptr;
  for (int i = 0; i < 200000; ++i)
    node = Tree.Items()->AddChild(node, "");
  Tree.OnDeletion = nullptr;
  Tree.Items()->Clear();
  EXPECT_EQ(Tree.Items()->Count(), 0);
}

TEST_F(TreeView, HitTestsFollowTheRowLayout) {
  TImageList images(nullptr);
  TImageList states(nullptr);
  Tree.SetImages(&images);
  Tree.SetStateImages(&states);
  TTreeNode* a = Add(nullptr, "a");
  TTreeNode* a1 = Add(a, "abc");
  a1->SetStateIndex(1);
  // Without this a1 has no row, and the points at y 20 would not find it.
  a->Expand(false);
  // Row 0, level 0: the button column [0, 19). Row 1, level 1: indent [0, 38), state [38, 54), icon
  // [54, 70), text [70, 92).
  struct THit {
    int X, Y;
    THitTests Hit;
  };
  // Rows are 16 high, so y 20 is in row 1 and y 60 would be row 3, which does not exist: nowhere.
  // x 150 is past the text's end at 92 but inside the width of 200, so it is on the right of the
  // item and not to the right of the tree.
  const THit cases[] = {{5, 20, htOnIndent},
                        {40, 20, htOnItem | htOnStateIcon},
                        {60, 20, htOnItem | htOnIcon},
                        {80, 20, htOnItem | htOnLabel},
                        {150, 20, htOnRight},
                        {10, 4, htOnButton},
                        {50, 60, htNowhere},
                        {-1, 20, htToLeft},
                        {250, 20, htToRight},
                        {10, -5, htAbove},
                        {10, 120, htBelow}};
  for (const THit& c : cases)
    EXPECT_EQ(Tree.GetHitTestInfoAt(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
  // The whole row counts as the node, including the empty part behind its text.
  EXPECT_EQ(Tree.GetNodeAt(150, 20), a1);
  EXPECT_EQ(Tree.GetNodeAt(50, 60), nullptr);
  // False asks for the row across the full width, true for the text alone.
  EXPECT_EQ(a1->DisplayRect(false), (RECT{0, 16, 200, 32}));
  EXPECT_EQ(a1->DisplayRect(true), (RECT{70, 16, 92, 32}));
  a->Collapse(false);
  EXPECT_EQ(a1->DisplayRect(false), RECT{});          // hidden
  Tree.Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 4)); // the button opens the node again
  EXPECT_TRUE(a->Expanded());
  Tree.Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(80, 20)); // a press on a row selects its node
  EXPECT_EQ(Tree.Selected(), a1);
}

// The node lies two levels down, so both a and x have to open before it is visible.
TEST_F(TreeView, SelectingAHiddenNodeOpensItsAncestors) {
  TTreeNode* a = Add(nullptr, "a");
  TTreeNode* a1 = Add(Add(a, "x"), "a1");
  a1->SetSelected(true);
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(a1->IsVisible());
  // A handler that sets allow to false keeps the old selection, and SetSelected then returns
  // without raising.
  Tree.OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  a->SetSelected(true);
  EXPECT_EQ(Tree.Selected(), a1);
}

// The updates nest: after the inner end one is still open, so the added node has left nothing to
// paint. The second end marks the window, background included; erase starts as FALSE, so TRUE must
// come from the call.
TEST_F(TreeView, TheTreeRepaintsOnceAtTheOutermostEndOfAnUpdate) {
  const HWND wnd = Tree.Handle();
  Tree.Items()->BeginUpdate();
  Tree.Items()->BeginUpdate();
  Add(nullptr, "a");
  Tree.Items()->EndUpdate();
  EXPECT_FALSE(GetUpdateRect(wnd, nullptr, nullptr));
  Tree.Items()->EndUpdate();
  BOOL erase = FALSE;
  EXPECT_TRUE(GetUpdateRect(wnd, nullptr, &erase));
  EXPECT_TRUE(erase);
}

TEST_F(TreeView, AShortcutOfTheContextMenuRunsItsItem) {
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(nullptr);
  item->SetShortCut(VK_RETURN);
  item->SetDefault(true);
  menu.Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  Tree.SetPopupMenu(&menu);
  WPARAM seen = 0;
  Tree.OnKeyDown = [&](TObject*, WPARAM& key, TShiftState) { seen = key; };
  Tree.Perform(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(clicks, 1);
  // Zero means that the handler was not called or was given a key already set to zero.
  EXPECT_EQ(seen, 0u); // taken by the menu
  // A disabled item does not take its shortcut, so the key goes on to the tree's own handler.
  item->SetEnabled(false);
  Tree.Perform(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(seen, VK_RETURN);
}

// The inner block ends the tree while the vector its handler writes to is still alive.
TEST_F(TreeView, DestroyingTheTreeDeletesEveryNodeThroughOnDeletion) {
  std::vector<std::string> deleted;
  {
    TTreeView tree(nullptr);
    tree.OnDeletion = [&](TObject*, TTreeNode* node) { deleted.push_back(node->Text()); };
    tree.Items()->AddChild(tree.Items()->AddChild(nullptr, "a"), "a1");
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"a1", "a"}));
}

// A program outside the framework reads the tree through its window, as it would read the
// platform's control: walking the items, their texts, pictures and data, and selecting one.
TEST_F(TreeView, TheTreeIsReadAndDrivenThroughItsWindow) {
  TObject data;
  TTreeNode* a = Add(nullptr, "a");
  TTreeNode* a1 = Tree.Items()->AddChildObject(a, "a1 with a longer text", &data);
  a1->SetImageIndex(3);
  a1->SetSelectedIndex(4);
  TTreeNode* b = Add(nullptr, "b");
  const HWND wnd = Tree.Handle();
  // Asks for the item that stands in the given relation to from; null means there is none.
  auto next = [wnd](WPARAM relation, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(wnd, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
  };
  EXPECT_EQ(SendMessage(wnd, TVM_GETCOUNT, 0, 0), 3);
  const HTREEITEM root = next(TVGN_ROOT, nullptr);
  const HTREEITEM child = next(TVGN_CHILD, root);
  EXPECT_EQ(next(TVGN_PARENT, child), root);
  EXPECT_EQ(next(TVGN_NEXT, child), nullptr);
  const HTREEITEM second = next(TVGN_NEXT, root);
  EXPECT_EQ(next(TVGN_PREVIOUS, second), root);
  EXPECT_EQ(next(TVGN_CHILD, second), nullptr);

  // Room for seven characters and the closing zero, so the longer text has to be cut.
  char text[8];
  TVITEMA item;
  // The mask names the fields to fill in. The structure starts uninitialised, so a field read
  // below must be asked for here.
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  item.hItem = child;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), TRUE);
  EXPECT_STREQ(text, "a1 with"); // cut to the buffer, ended by a zero
  EXPECT_EQ(item.iImage, 3);
  EXPECT_EQ(item.iSelectedImage, 4);
  EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(&data));
  EXPECT_EQ(item.cChildren, 0);
  item.hItem = root;
  SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.cChildren, 1);

  // Selecting through the window is selecting: the tree tells of the change.
  Log.clear();
  EXPECT_EQ(SendMessage(wnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second)), TRUE);
  EXPECT_EQ(Tree.Selected(), b);
  EXPECT_EQ(next(TVGN_CARET, nullptr), second);
  EXPECT_EQ(Log, std::vector<std::string>{"change b"});

  // An item the tree does not hold (one deleted, or any other pointer) is none.
  a1->Delete();
  // This handle now points to a node that is gone, so the tree has to refuse it without reading
  // through it.
  item.hItem = child;
  EXPECT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), FALSE);
  EXPECT_EQ(next(TVGN_PARENT, child), nullptr);
  item.hItem = reinterpret_cast<HTREEITEM>(&data);
  EXPECT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), FALSE);
}

// Node classes of every make: one made by NewTreeNode, one made by a factory of its own, and one
// whose node part does not start the object. Each is one of the tree's nodes for its window, and
// deleting it runs its destructor and frees it as it was made.
class TCountedNode : public TTreeNode {
public:
  // Keeps a reference to the caller's counter, which must outlive the node.
  TCountedNode(TTreeNodes* owner, int& freed) : TTreeNode(owner), FFreed(freed) {}
  ~TCountedNode() override { ++FFreed; }

private:
  int& FFreed;
};

struct TTagged {
  virtual ~TTagged() = default;
  int64_t Tag = 7;
};

// A counter at namespace level, because the node classes below are constructed from their owner
// alone and have no way to be handed one.
int NodesFreed = 0;

class TPooledNode : public TCountedNode {
public:
  explicit TPooledNode(TTreeNodes* owner) : TCountedNode(owner, NodesFreed) {}
};

// The order of the bases matters: TTagged comes first and has data, so the node part starts
// further into the object and the two addresses differ.
class TMixedNode : public TTagged, public TCountedNode {
public:
  explicit TMixedNode(TTreeNodes* owner) : TCountedNode(owner, NodesFreed) {}
};

// Makes the same class as the first entry of the test's list, so the way of making is all that
// differs.
TTreeNode* NewOwnNode(TTreeNodes* owner) {
  return new TPooledNode(owner);
}

TEST_F(TreeView, NodesOfEveryNodeClassAreTheTreesAndAreFreedAsMade) {
  const TTreeNodeClass classes[] = {&NewTreeNode<TPooledNode>, &NewOwnNode,
                                    &NewTreeNode<TMixedNode>};
  for (const TTreeNodeClass nodeClass : classes) {
    Tree.OnCreateNodeClass = [nodeClass](TCustomTreeView*, TTreeNodeClass& made) {
      made = nodeClass;
    };
    NodesFreed = 0;
    TTreeNode* a = Add(nullptr, "a");
    TTreeNode* a1 = Add(a, "a1");
    const HWND wnd = Tree.Handle();
    char text[8];
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // A node's address is its item handle. It is cast from TTreeNode*, which for TMixedNode is not
    // the address where the object starts.
    item.hItem = reinterpret_cast<HTREEITEM>(a1);
    EXPECT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), TRUE);
    EXPECT_STREQ(text, "a1");
    EXPECT_EQ(SendMessage(wnd, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(a1)),
              reinterpret_cast<LRESULT>(a));
    if (auto* mixed = dynamic_cast<TMixedNode*>(a1)) { // the object's start is not its node
      item.hItem = reinterpret_cast<HTREEITEM>(static_cast<TTagged*>(mixed));
      EXPECT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), FALSE);
      // Puts the node's own handle back, so that the last check asks for the deleted node and not
      // for an address refused before.
      item.hItem = reinterpret_cast<HTREEITEM>(a1);
    }
    a->Delete();
    EXPECT_EQ(NodesFreed, 2);
    EXPECT_EQ(SendMessage(wnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)), FALSE);
  }
}

// A checking run adds a node for every object and deletes it again unless it got children: the
// tree keeps its order, counts and handles through thousands of such turns, and after a clear.
TEST_F(TreeView, NodesMadeAndDeletedByTheThousandKeepTheTreeRight) {
  Tree.OnDeletion = nullptr;
  Tree.OnChange = nullptr;
  // The second run starts from the tree that the first one cleared, so anything a clear left
  // behind would show in its counts.
  for (int run = 0; run < 2; ++run) {
    TTreeNode* layer = Add(nullptr, "layer");
    std::vector<TTreeNode*> kept;
    for (int i = 0; i < 5000; ++i) {
      TTreeNode* node = Add(layer, ("o" + std::to_string(i)).c_str());
      if (i % 7 == 0) {
        Add(node, "error");
        kept.push_back(node);
      } else {
        node->Delete();
      }
    }
    // Of 0 to 4999, the multiples of 7 stay: 0 to 4998, which is 715 nodes. With an "error" under
    // each and the layer itself the tree holds 1 + 2 * 715 = 1431.
    ASSERT_EQ(layer->Count(), static_cast<int32_t>(kept.size()));
    EXPECT_EQ(Tree.Items()->Count(), 1 + 2 * static_cast<int32_t>(kept.size()));
    const HWND wnd = Tree.Handle();
    auto next = [wnd](WPARAM relation, TTreeNode* from) {
      return reinterpret_cast<TTreeNode*>(
          SendMessage(wnd, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
    };
    TTreeNode* node = next(TVGN_CHILD, layer);
    // Walks the siblings through the window in step with the kept pointers; the node at k = 2 is
    // "o14". The null after the loop shows that no deleted node is still linked in.
    for (size_t k = 0; k < kept.size(); ++k, node = next(TVGN_NEXT, node)) {
      ASSERT_EQ(node, kept[k]);
      EXPECT_EQ(node->Text(), "o" + std::to_string(7 * k));
      EXPECT_EQ(next(TVGN_CHILD, node)->Text(), "error");
    }
    EXPECT_EQ(node, nullptr);
    Tree.Items()->Clear();
    EXPECT_EQ(next(TVGN_ROOT, nullptr), nullptr);
    EXPECT_EQ(next(TVGN_PARENT, kept[0]), nullptr);
  }
}

// A progress bar answers its range and position through its window.
TEST(ProgressBar, AnswersItsRangeAndPositionThroughItsWindow) {
  TFormsScope scope;
  TProgressBar bar(nullptr);
  bar.SetMax(250);
  bar.SetPosition(42);
  EXPECT_EQ(SendMessage(bar.Handle(), PBM_GETPOS, 0, 0), 42);
  // FALSE asks for the upper limit and TRUE for the lower one, which was not set here and is 0.
  EXPECT_EQ(SendMessage(bar.Handle(), PBM_GETRANGE, FALSE, 0), 250);
  EXPECT_EQ(SendMessage(bar.Handle(), PBM_GETRANGE, TRUE, 0), 0);
}

} // namespace
