/*
 * Works the checker window by posting mouse and button messages and serving the message queue
 * until it is empty. The constructor loads the module, runs its first macro and keeps the handles
 * of the window and its tree, on which the later methods depend. A modal dialog runs inside that
 * queue loop, so its answers go into FAgent.Steps before the button that opens it is pressed, and
 * WaitModal plays one step per wait. Results are read back from the tree view item by item, their
 * text turned from code page 1251 into UTF-8.
 */
#include "host/CheckerDriver.h"

#include "host/CheckerKinds.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Handles.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/RegistryStore.h"

#include <cstring>

namespace {

// Where the window's tool-bar buttons stand on the tool bar (left, top), each 23 × 22.
constexpr int StartCheckingLeft = 1;
constexpr int SetOptionsLeft = 106;
constexpr int LocateLeft = 25;
constexpr int FixUpLeft = 54;
constexpr int AllFixUpLeft = 77;
// The top of both fix buttons: PressFix pairs it with FixUpLeft.
constexpr int AllFixUpTop = 2;
constexpr int ToolButtonTop = 1;

std::string Text1251(const char* utf8) {
  return Cp1251(utf8);
}

std::string WindowText(HWND wnd) {
  // One character more than the reported length leaves room for the terminating zero; the next
  // line cuts the string to what was copied. A title of 5 characters takes a buffer of 6 and ends
  // as a string of 5.
  std::string text(static_cast<size_t>(GetWindowTextLength(wnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(wnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Click(HWND button) {
  // Posted, not sent: the step that asks for clicks returns first, and the dialog's loop then
  // handles them in the order posted, so an OK click asked for last comes last.
  PostMessage(button, BM_CLICK, 0, 0);
}

// The control of that text in the dialog, or Exception naming what the dialog lacks.
HWND Control(HWND dialog, const char* utf8) {
  const HWND wnd = FindDescendant(dialog, nullptr, Text1251(utf8).c_str());
  if (wnd == 0)
    throw Exception(Cp1251("В окне \"") + WindowText(dialog) + Cp1251("\" нет элемента \"") +
                    Text1251(utf8) + "\"");
  return wnd;
}

// The class ids of the add-ons registered under the host's key.
std::vector<GUID> RegisteredAddOns() {
  std::vector<GUID> ids;
  HKEY key;
  // Without the key the list is empty, which the constructor reports as a module without add-ons.
  if (RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Brenvo\\GIS\\AddOns", &key) != ERROR_SUCCESS)
    return ids;
  char name[64];
  for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    GUID id;
    // Subkeys whose names are not class ids are passed over; a braced id has 38 characters and
    // fits the buffer.
    if (TryStringToGUID(name, id))
      ids.push_back(id);
  }
  RegCloseKey(key);
  return ids;
}

} // namespace

// Searches depth first: a child is tested before its own descendants, and those before its next
// sibling, so the first match in that order wins. Class and text must match whole, letter case
// included.
HWND FindDescendant(HWND parent, const char* className, const char* text) {
  for (HWND child = FindWindowEx(parent, 0, nullptr, nullptr); child != 0;
       child = FindWindowEx(parent, child, nullptr, nullptr)) {
    char name[64] = {};
    GetClassName(child, name, sizeof name);
    if ((className == nullptr || std::strcmp(name, className) == 0) &&
        (text == nullptr || WindowText(child) == text))
      return child;
    if (const HWND found = FindDescendant(child, className, text))
      return found;
  }
  return 0;
}

bool TPersonAgent::WaitModal(HWND window) {
  if (Steps.empty())
    return false;
  // The step leaves the queue before it runs, so a wait that it causes itself meets the next step
  // and not the same one again.
  auto step = std::move(Steps.front());
  Steps.pop_front();
  step(window);
  return true;
}

int TPersonAgent::MessageBox(HWND, const char* text, const char*, UINT type) {
  Messages.push_back(Cp1251ToUtf8(text));
  // The low four bits of the type hold the button set, the icon flags lie above them: MB_YESNO |
  // MB_ICONQUESTION is 0x24 and masks to 4, MB_YESNO. Other boxes get their default button.
  return (type & 0xF) == MB_YESNO ? Answer : DefaultMessageBoxButton(type);
}

TCheckerDriver::TCheckerDriver(THost& host, const std::string& modulePath) : FHost(host) {
  // Installed before the module is loaded, so that boxes and modal windows from here on reach
  // FAgent.
  SetUserAgent(&FAgent);
  FModule = std::make_unique<THostModule>(modulePath);
  // The module's add-ons are found as the GIS finds them: through their registration, kept in
  // memory so that no file of the user's changes.
  SetRegistryFile("");
  if (FAILED(FModule->R7DllRegisterAddOn("", TRUE)))
    throw EHostModule(Cp1251("Модуль не зарегистрировал своих расширений: ") + modulePath);
  const std::vector<GUID> ids = RegisteredAddOns();
  if (ids.empty())
    throw EHostModule(Cp1251("В модуле нет расширений: ") + modulePath);
  // The first registered add-on is the one driven, and its macro 0 is the one run below.
  FAddOn = std::make_unique<THostAddOn>(host, FModule->CreateAddOn(ids.front()));
  if (FAddOn->MacroAttrs().empty())
    throw EHostModule(Cp1251("Расширение не предлагает макросов"));
  if (FAILED(FAddOn->AddOn()->ExecuteMacro(0, 0)))
    throw EHostModule(Cp1251("Макрос не выполнен: ") + host.Calls().ErrorMessage());
  // What the macro left in the queue is handled before the window is looked for by its exact
  // title.
  ServeQueue();
  FWindow = FindWindowEx(0, 0, nullptr, Text1251("Проверка объектов").c_str());
  if (FWindow == 0)
    throw EHostModule(Cp1251("Окно проверки не открылось"));
  FTree = FindDescendant(FWindow, "SysTreeView32", nullptr);
  if (FTree == 0)
    throw EHostModule(Cp1251("В окне проверки нет дерева"));
}

TCheckerDriver::~TCheckerDriver() {
  // The window may have been closed since its handle was kept.
  if (FWindow != 0 && IsWindow(FWindow)) {
    PostMessage(FWindow, WM_CLOSE, 0, 0);
    ServeQueue();
  }
  // The add-on goes after the window has handled its close and while FAgent can still answer; the
  // agent is uninstalled last because it dies with this object.
  FAddOn.reset();
  SetUserAgent(nullptr);
}

void TCheckerDriver::ServeQueue() {
  MSG msg;
  // Messages posted during a dispatch are taken too. A dialog opened by one of them runs inside
  // DispatchMessage, so this returns only after the dialog has ended.
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
    DispatchMessage(&msg);
}

void TCheckerDriver::PressToolButton(int left, int top) {
  const HWND toolBar = FindDescendant(FWindow, "TPanel", nullptr);
  if (toolBar == 0)
    throw EHostModule(Cp1251("В окне проверки нет панели инструментов"));
  // The buttons are hit by their place on the panel, near the middle of their 23 × 22 pixels: the
  // start button at (1, 1) is pressed at (12, 12).
  const LPARAM at = MAKELPARAM(left + 11, top + 11);
  PostMessage(toolBar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(toolBar, WM_LBUTTONUP, 0, at);
  ServeQueue();
}

void TCheckerDriver::SetSwitches(const std::map<int, bool>& switches) {
  // The step holds its own copy of the switches. A kind number that CheckerKinds does not list is
  // passed over.
  FAgent.Steps.push_back([switches](HWND dialog) {
    for (const auto& [kind, on] : switches) {
      for (const TCheckerKind& known : CheckerKinds()) {
        if (known.Kind != kind)
          continue;
        // Found by BoxCaption, not Text: the two are spelled differently for OneCommand.
        const HWND box = Control(dialog, known.BoxCaption);
        // A click turns the box over; it is clicked only when it shows the other state.
        if ((SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
          Click(box);
      }
    }
    Click(Control(dialog, "ОК"));
  });
  PressToolButton(SetOptionsLeft, ToolButtonTop);
  // If no dialog took the step, it must not be played in a later one.
  FAgent.Steps.clear();
}

void TCheckerDriver::Check(const TCheckRequest& request) {
  static const char* const scopes[] = {"В выделенных объектах", "В текущем слое", "В текущей карте",
                                       "Во всех картах"};
  FAgent.Steps.push_back([request](HWND dialog) {
    // Scope indexes the captions directly and must be 0 to 3.
    Click(Control(dialog, scopes[request.Scope]));
    Click(Control(dialog, request.VisibleAreaOnly ? "Видимая область" : "Вся территория"));
    const HWND edit = FindDescendant(dialog, "TEdit", nullptr);
    if (edit != 0) {
      const std::string text = Cp1251(request.Distance);
      // Sent, not posted: the text lives only to the end of this block, and it must be in the box
      // before the posted OK click is handled.
      SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    Click(Control(dialog, "OK"));
  });
  // A distance the dialog refuses leaves it open: then it is cancelled.
  FAgent.Steps.push_back([](HWND dialog) { Click(Control(dialog, "Отмена")); });
  PressToolButton(StartCheckingLeft, ToolButtonTop);
  // After an accepted distance the cancel step is still waiting and would close the next dialog.
  FAgent.Steps.clear();
}

std::string TCheckerDriver::ItemText(HTREEITEM item, int& icon) {
  char text[512];
  TVITEMA tv;
  tv.mask = TVIF_TEXT | TVIF_IMAGE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  // On failure the icon is left as the caller set it; both callers start from -1, which is no icon
  // of the tree.
  if (!SendMessage(FTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
    return {};
  icon = tv.iImage;
  return Cp1251ToUtf8(text);
}

TReportNode TCheckerDriver::ReadNode(HTREEITEM item, bool details) {
  TReportNode node;
  node.Text = ItemText(item, node.Icon);
  // The text alone does not make an error node: a map, layer or object could bear the same words,
  // so the icon must be an error's or a warning's.
  if (const TCheckerKind* kind = KindOfText(node.Text);
      kind != nullptr && (node.Icon == tiError || node.Icon == tiWarning))
    node.Kind = kind->Kind;
  if (details && (node.Kind != 0 || node.Icon == tiObject)) {
    // Selecting an object or an error selects the object on the map; an error's geometry is
    // drawn.
    FHost.Project().Selection.clear();
    SendMessage(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    ServeQueue();
    if (!FHost.Project().Selection.empty())
      node.ObjectId = Cp1251ToUtf8(FHost.Project().Selection.front());
    for (const THostDrawing& drawing : FHost.Drawings())
      node.Markers.push_back(drawing.Commands);
  }
  for (auto child = reinterpret_cast<HTREEITEM>(
           SendMessage(FTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
       child != nullptr; child = reinterpret_cast<HTREEITEM>(SendMessage(
                             FTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
    node.Children.push_back(ReadNode(child, details));
  return node;
}

std::vector<TReportNode> TCheckerDriver::Tree(bool details) {
  // Selecting the node that is selected already shows nothing new: the walk begins with none,
  // and ends with the node and the objects on the map that were selected before it.
  const auto selected = details ? SendMessage(FTree, TVM_GETNEXTITEM, TVGN_CARET, 0) : LRESULT{0};
  const std::vector<AnsiString> onTheMap = FHost.Project().Selection;
  if (details)
    Select(nullptr);
  std::vector<TReportNode> roots;
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessage(FTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       item != nullptr; item = reinterpret_cast<HTREEITEM>(SendMessage(
                            FTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    roots.push_back(ReadNode(item, details));
  if (details) {
    // The node comes first, because selecting it changes the selection on the map, which the next
    // line then overwrites with the saved one.
    Select(reinterpret_cast<HTREEITEM>(selected));
    FHost.Project().Selection = onTheMap;
  }
  return roots;
}

// Looks in tree order, a node before its children and those before its next sibling. A null first
// item, as under a leaf, ends the recursion with null.
HTREEITEM TCheckerDriver::FindError(HTREEITEM first, int kind) {
  for (HTREEITEM item = first; item != nullptr;
       item = reinterpret_cast<HTREEITEM>(
           SendMessage(FTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    int icon = -1;
    const TCheckerKind* found = KindOfText(ItemText(item, icon));
    if (found != nullptr && found->Kind == kind && (icon == tiError || icon == tiWarning))
      return item;
    const auto child = reinterpret_cast<HTREEITEM>(
        SendMessage(FTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    if (const HTREEITEM inner = FindError(child, kind))
      return inner;
  }
  return nullptr;
}

bool TCheckerDriver::FixAll(int kind) {
  const HTREEITEM error = FindError(
      reinterpret_cast<HTREEITEM>(SendMessage(FTree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), kind);
  if (error == nullptr)
    return false;
  // The fix-all button takes its kind from the selected node. True then means that the button was
  // pressed, not that every error was fixed.
  SendMessage(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(error));
  ServeQueue();
  PressToolButton(AllFixUpLeft, AllFixUpTop);
  return true;
}

void TCheckerDriver::CollectItems(HTREEITEM first, std::vector<HTREEITEM>& items) {
  for (HTREEITEM item = first; item != nullptr;
       item = reinterpret_cast<HTREEITEM>(
           SendMessage(FTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    // Added before its children: roots A, with child B, and C give A, B, C.
    items.push_back(item);
    CollectItems(reinterpret_cast<HTREEITEM>(SendMessage(FTree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                         reinterpret_cast<LPARAM>(item))),
                 items);
  }
}

std::vector<HTREEITEM> TCheckerDriver::Items() {
  // A handle is good only while its item is in the tree.
  std::vector<HTREEITEM> items;
  CollectItems(reinterpret_cast<HTREEITEM>(SendMessage(FTree, TVM_GETNEXTITEM, TVGN_ROOT, 0)),
               items);
  return items;
}

void TCheckerDriver::Select(HTREEITEM item) {
  SendMessage(FTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  ServeQueue();
}

void TCheckerDriver::PressLocate() {
  PressToolButton(LocateLeft, ToolButtonTop);
}

void TCheckerDriver::PressFix() {
  PressToolButton(FixUpLeft, AllFixUpTop);
}

void TCheckerDriver::PressFixAll() {
  PressToolButton(AllFixUpLeft, AllFixUpTop);
}

bool TCheckerDriver::RequestStop() {
  const HWND progress = FindWindowEx(0, 0, nullptr, Text1251("Процесс проверки объектов").c_str());
  const HWND fixing = FindWindowEx(0, 0, nullptr, Text1251("Исправление ошибок").c_str());
  const HWND dialog = progress != 0 ? progress : fixing;
  if (dialog == 0)
    return false;
  const HWND stop = FindDescendant(dialog, nullptr, Text1251("Стоп").c_str());
  if (stop == 0)
    return false;
  // Set before the click, so that the confirming question gets Yes; it stays the answer to later
  // questions until it is changed.
  FAgent.Answer = IDYES;
  // Only posted: true means that the stop was asked for, and the operation sees it when it next
  // serves its messages.
  Click(stop);
  return true;
}
