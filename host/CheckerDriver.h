// The host program's person at the checker: it loads the module as the GIS does, opens the
// checker window through the add-on's macro, and works it as a person would, through the
// windows alone: pressing its buttons, answering its dialogs, and reading its result tree.
#pragma once

#include "host/Host.h"
#include "host/HostModule.h"
#include "platform/winapi/CommCtrl.h"
#include "platform/winapi/UserAgent.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a check run is asked: the answers of the parameter dialog.
struct TCheckRequest {
  // 0 the selected objects, 1 the current layer, 2 the current map, 3 all maps.
  int Scope = 1;
  // True: the visible area only; false: the whole territory.
  bool VisibleAreaOnly = false;
  // The near-points distance as typed into the dialog.
  std::string Distance = "0.1";
};

// One node of the result tree as the window shows it, with what selecting it shows.
struct TReportNode {
  std::string Text; // UTF-8
  int Icon = -1;
  // For an error node: its kind (0 for other nodes), and the object that selecting it selects
  // on the map.
  int Kind = 0;
  std::string ObjectId; // UTF-8
  // What the marker editor draws when the node is selected, in order.
  std::vector<std::vector<TCommandData>> Markers;
  std::vector<TReportNode> Children;
};

// A person who acts at each wait of a modal window, and reads every message box.
class TPersonAgent : public UserAgent {
public:
  std::deque<std::function<void(HWND window)>> Steps;
  // What the window told the person (UTF-8), in order.
  std::vector<std::string> Messages;
  // The answer to a question (a message box with Yes and No).
  int Answer = IDNO;

  bool WaitModal(HWND window) override;
  int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
};

class TCheckerDriver {
public:
  // Loads the module, finds its add-on through the registration it writes (into a registry in
  // memory), connects it to Host and opens the checker window. Raises EHostModule or
  // Exception with a message that says what failed.
  TCheckerDriver(THost& host, const std::string& modulePath);
  // Closes the window and disconnects; the module stays loaded while the host lives.
  ~TCheckerDriver();

  // Sets the switches through the options dialog: every kind named is turned on or off.
  void SetSwitches(const std::map<int, bool>& switches);
  // Runs a check through the start button and the parameter dialog.
  void Check(const TCheckRequest& request);
  // The tree; with Details, every object and error node is selected in turn to see its object
  // and markers, and the selection is then put back as it was.
  std::vector<TReportNode> Tree(bool details);
  // Selects the first error node of the kind and fixes every error of that kind through the
  // window's fix-all button; false when the tree has no error of the kind.
  bool FixAll(int kind);

  // The tree's items in tree order (a node, then its children), as a person counts them.
  std::vector<HTREEITEM> Items();
  // Selects the item (nil: none), as a click on it does.
  void Select(HTREEITEM item);
  // The buttons of the tool bar, for the node selected.
  void PressLocate();
  void PressFix();
  void PressFixAll();

  // Asks the running operation to stop, as a person presses "Стоп" and confirms it; safe to
  // call from a signal handler's flag at any host call. False when no operation shows its
  // progress dialog (yet).
  bool RequestStop();

  TPersonAgent& Agent() { return FAgent; }
  HWND Window() const { return FWindow; }

private:
  void PressToolButton(int left, int top);
  void ServeQueue();
  TReportNode ReadNode(HTREEITEM item, bool details);
  std::string ItemText(HTREEITEM item, int& icon);
  HTREEITEM FindError(HTREEITEM first, int kind);
  void CollectItems(HTREEITEM first, std::vector<HTREEITEM>& items);

  THost& FHost;
  TPersonAgent FAgent;
  std::unique_ptr<THostModule> FModule;
  std::unique_ptr<THostAddOn> FAddOn;
  HWND FWindow = 0;
  HWND FTree = 0;
};

// The window under Parent, at any depth, of that class (nil: any) and text (code page 1251;
// nil: any); 0 when there is none.
HWND FindDescendant(HWND parent, const char* className, const char* text);
