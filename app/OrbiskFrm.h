// The checker window: a tool bar over the result tree. A check run fills the tree with map,
// layer and object nodes and the objects' errors; the window follows the selected node with the
// tool bar, the map selection and the error markers; it locates and fixes errors through the
// host and keeps the tree in step with the host's notifications of deleted and changed objects.
//
// A check run and a fix of all errors serve the message queue in their stop checks. While one
// of them runs, a second start is refused and a close of the window stops it and closes the
// window once it has unwound. The host's notifications are kept during a run and handled in
// order when it ends; during a fix of all errors, whose errors are held by value, they are
// handled as they come. After the host's Disconnect the window does nothing that needs the host.
#pragma once

#include "Libraries/DiZor/xTreeView.h"
#include "addon/DllForm.h"
#include "app/CheckingEditor.h"
#include "app/CheckingProgressFrm.h"
#include "checks/OrbiskEnum.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class TOrbiskForm;

// The one checker window, or nil; cleared by the window's destruction.
extern TOrbiskForm* OrbiskForm;

// "I/N".
AnsiString FormatCounter(int32_t I, int32_t N);
// Any coordinate other than 0: (0, 0, 0, 0) means the whole territory.
bool IsRectSet(const TR7Rect& Rect);

// What a fix needs of an error, held by value: a fix never reaches back into the tree, whose
// nodes a notification may delete meanwhile.
struct TFixTarget {
  AnsiString Id;
  int32_t Kind = 0;
  int32_t ShapeIndex = 0;
  int32_t CommandIndex = 0;
  TDPoint Point;
};
TFixTarget FixTargetOf(const AnsiString& Id, const TGCheckingError& Error);

class TOrbiskForm : public TDllForm {
public:
  // The add-on is not owned and must outlive the window.
  TOrbiskForm(TComponent* AOwner, TR7CustomAddon* AddOn);
  // The nodes leave while ObjectNodes still exists; an editor still held is let go.
  ~TOrbiskForm() override;

  // --- The window ---
  void FormCreate(TObject* Sender);
  // Makes and attaches the editor at the first showing.
  void FormShow(TObject* Sender);
  // Detaches and lets go of the editor, then frees the window; during a run or a fix of all
  // errors it asks the operation to stop and closes once the operation has unwound.
  void FormClose(TObject* Sender, TCloseAction& Action);
  void TreeViewDeletion(TObject* Sender, TTreeNode* Node);
  // The node itself or its nearest ancestor holding an object id, or nil.
  TIdClass* FindObjectId(TTreeNode* Node) const;
  // The kind of the node's error, 0 for a node without one.
  int32_t GetErrorKind(TTreeNode* Node) const;

  // --- Selection and highlight ---
  void UpdateControls();
  void TreeViewChange(TObject* Sender, TTreeNode* Node);
  void SetHighlightedObject(const TR7ID& Id);
  void HighlightPoint(const TDPoint& P);
  void HighlightSegment(const TGSegment& S);
  void HighlightContour(const TContour& C);
  void SelectNodeObject(TTreeNode* Node);
  void DeleteNodeAndEmptyParents(TTreeNode* Node);

  // --- Check run and notifications ---
  void StartCheckingClick(TObject* Sender);
  // A node of the run's tree under ParentNode, with its icon.
  TTreeNode* AddRunNode(TTreeNode* ParentNode, const AnsiString& Text, int32_t Icon, TObject* Data);
  // Fills Node's children; a node left without any goes, whether Fill ended or raised.
  void FillOrDrop(TTreeNode* Node, const std::function<void()>& Fill);
  void CheckAllMaps(TTreeNode* ParentNode, const TR7Rect& Rect);
  void CheckMap(TTreeNode* ParentNode, const TR7ID& MapId, TCheckingProgressForm* Progress,
                const TR7Rect& Rect);
  void CheckLayer(TTreeNode* ParentNode, const TR7ID& LayerId, TCheckingProgressForm* Progress,
                  const TR7Rect& Rect);
  void CheckObjects(TTreeNode* ParentNode, const TR7IDsList& IDs, TCheckingProgressForm* Progress);
  void CheckObject(TTreeNode* Node, const TR7ID& Id);
  void ObjectDeleted(const TR7ID& Id);
  void ObjectChanged(const TR7ID& Id);
  TCheckingProgressForm* AcquireProgress(TCheckingProgressForm* Progress, int32_t BarCount);
  void ReleaseProgress(TCheckingProgressForm*& Progress);

  // --- Locate and fix-ups ---
  void LocateClick(TObject* Sender);
  void SelectObjectMenuItemClick(TObject* Sender);
  void CenterOnPoint(const TR7Point& P);
  void ShowRect(const TR7Rect& R);
  void LocateObject(const TR7ID& Id);
  void LocateNodeObject(TTreeNode* Node);
  void FixUpClick(TObject* Sender);
  void FixNode(TTreeNode* Node);
  // Nothing without an object.
  void FixErrorOfObject(const TIdClass* IdObject, const TGCheckingError& Error);
  void FixErrorById(const AnsiString& Id, const TGCheckingError& Error);
  // Fixes only what still describes the object's shapes: a command is deleted only while it
  // still repeats the previous point (kind 10) or still is the second of two closes (kind 13).
  void FixError(const TR7MapObjects& MapObjects, const TFixTarget& Target);
  void DeleteContourCommand(const TR7MapObjects& MapObjects, const TFixTarget& Target);
  void AllFixUpClick(TObject* Sender);
  // The errors of the kind under object nodes, in tree order, except that the commands of one
  // shape come from the highest index down, so no fix moves a command that a later one names.
  void CollectErrors(int32_t Kind, std::vector<TFixTarget>& List) const;
  void SetOptionsClick(TObject* Sender);

  TR7CustomAddon* AddOn() const { return FAddOn; }
  TCheckingEditor* Editor() const { return FEditor; }
  const TStringList& ObjectNodes() const { return *FObjectNodes; }
  bool Updating() const { return FUpdating; }
  bool HasHighlight() const { return FHasHighlight; }
  const TR7ID& HighlightedId() const { return FHighlightedId; }
  double NearDistance() const { return FNearDistance; }
  // A check run or a fix of all errors is in progress.
  bool Running() const { return FRunning; }

  TXTreeView* TreeView;
  TImageList* ImageList;
  TPopupMenu* PopupMenu;
  TMenuItem* SelectObjectMenuItem;
  TPanel* ToolBar;
  TSpeedButton* StartChecking;
  TSpeedButton* Locate;
  TSpeedButton* FixUp;
  TSpeedButton* SetOptions;
  TSpeedButton* AllFixUp;

private:
  bool HostReady() const { return FAddOn->Connected(); }
  // The progress dialog's stop check, which also stops the operation once the window is to
  // close or the host has gone.
  void CheckStop(TCheckingProgressForm* Progress);
  // Runs Body as a handler that may serve the queue; Operation marks a run or a fix of all.
  void Busy(bool Operation, const std::function<void()>& Body);
  void EndBusy(bool Operation);
  // Runs Body with UpdateControls held back; once the last such body ends, the controls follow
  // the tree once if anything asked for them meanwhile. So a series of deletions never selects,
  // on the way, an object that a later one removes.
  void WithControlsDeferred(const std::function<void()>& Body);
  void RunCheck();
  void FixAll(int32_t Kind);
  // Makes and attaches the editor when none of the current connection is held.
  void EnsureEditor();
  // Detaches the editor from the view and lets go of it; a refusal of the host raises and keeps
  // it. An editor without its host is only forgotten.
  void ReleaseEditor();
  // Forgets the editor without a host call.
  void DropEditor();

  struct TPendingNotification {
    int32_t Event;
    TR7ID Id;
  };

  TStringList* FObjectNodes = nullptr;
  bool FUpdating = false;
  TR7ID FHighlightedId{};
  bool FHasHighlight = false;
  double FNearDistance = 1.0;
  TR7CustomAddon* FAddOn;
  TCheckingEditor* FEditor = nullptr;

  bool FRunning = false;
  // A fix of all errors is in progress: the host's notifications are handled as they come.
  bool FFixingAll = false;
  int32_t FControlsDeferred = 0;
  bool FControlsStale = false;
  int32_t FBusyDepth = 0;
  bool FCloseRequested = false;
  std::vector<TPendingNotification> FPending;
  // Objects deleted while the operation runs (by its fixes or the host): fixes skip them.
  std::set<AnsiString> FGoneIds;
};
