// The checker's add-on connected to the substitute host as the host connects one (the class
// factory, GetInfo, Connect, the notifications), with a person who answers the dialogs and acts
// during the queue passes of long operations, and a clock that moves one second at every pass.
#pragma once

#include "Libraries/DiZor/Contours.h"
#include "addon/FrameUnits.h"
#include "app/OrbiskAddOn.h"
#include "app/OrbiskFrm.h"
#include "app/OrbiskOptionsFrm.h"
#include "app/OrbiskParamFrm.h"
#include "host/HostModule.h"
#include "platform/winapi/SystemTime.h"
#include "resources/Resources.h"
#include "tests/vcl/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace checker {

using C = TCommandData;

// Runs the front action at each queue pass of a long operation: after every host call it posts
// one message and moves the clock a second on, so the next stop check serves the queue. An
// action answers False to be tried again at the next pass.
class TQueuePump : public TWinControl {
public:
  using TWinControl::TWinControl;

  std::deque<std::function<bool()>> Actions;
  int32_t Passes = 0;

  // Called at every host call.
  void HostCalled() {
    if (Actions.empty() || FPosted || FDispatching)
      return;
    FPosted = true;
    SetClock(++Seconds);
    PostMessage(Handle(), WM_USER, 0, 0);
  }

  static void SetClock(int32_t seconds) {
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = 5;
    t.wHour = static_cast<WORD>(10 + seconds / 3600);
    t.wMinute = static_cast<WORD>(seconds / 60 % 60);
    t.wSecond = static_cast<WORD>(seconds % 60);
    SetLocalTime(&t);
  }
  int32_t Seconds = 0;

protected:
  void Dispatch(TMessage& message) override {
    if (message.Msg != WM_USER) {
      TWinControl::Dispatch(message);
      return;
    }
    FPosted = false;
    if (Actions.empty())
      return;
    ++Passes;
    FDispatching = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{FDispatching};
    auto action = Actions.front();
    if (action())
      Actions.pop_front();
  }

private:
  bool FPosted = false;
  bool FDispatching = false;
};

// Lines of text, printed one per line when a test fails.
struct Lines {
  std::vector<std::string> Items;
  Lines() = default;
  Lines(std::initializer_list<std::string> items) : Items(items) {}
  size_t size() const { return Items.size(); }
  bool empty() const { return Items.empty(); }
  friend bool operator==(const Lines&, const Lines&) = default;
  friend void PrintTo(const Lines& lines, std::ostream* os) {
    for (const std::string& line : lines.Items)
      *os << "\n    |" << line;
  }
};

// The parameters a person enters in the run's dialog.
struct TRunParams {
  TSearchScope Scope = ssLayer;
  // 0 the visible area, 1 the whole territory.
  int32_t Bounds = 1;
  const char* Distance = "0.1";
};

class CheckerTest : public ::testing::Test {
protected:
  void SetUp() override {
    TQueuePump::SetClock(0);
    ResourcesInitialization();
    FrameUnitsInitialization();
    ContoursInitialization();
    CheckingProgressFrmInitialization();
    OrbiskParamFrmInitialization();
    CheckOptions = TCheckOptions{};
    OrbiskAddOnInitialization();
    SetUserAgent(&Agent);
    Pump = new TQueuePump(nullptr);
    Host.Calls().OnCall = [this](std::string_view) { Pump->HostCalled(); };
    IR7AddOn* addOn = nullptr;
    ASSERT_EQ(OrbiskAddOnInstance->Factory()->CreateInstance(nullptr, IID_IR7AddOn,
                                                             reinterpret_cast<void**>(&addOn)),
              S_OK);
    TR7InterfaceRef<IR7AddOn> ref;
    ref.Attach(addOn);
    Connection = std::make_unique<THostAddOn>(Host, ref);
    Host.Calls().ClearCalls();
  }

  void TearDown() override {
    delete OrbiskForm;
    Connection.reset();
    Host.Calls().OnCall = nullptr;
    delete Pump;
    SetUserAgent(nullptr);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    OrbiskAddOnFinalization();
    ContoursFinalization();
    FrameUnitsFinalization();
    ResourcesFinalization();
    CheckOptions = TCheckOptions{};
    SetLocalTime(nullptr);
    EXPECT_EQ(Host.RefCount(), 0);
  }

  TProjectData& Project() { return Host.Project(); }

  // The macro opens the window, as the host runs it.
  TOrbiskForm* Open() {
    EXPECT_EQ(Connection->AddOn()->ExecuteMacro(0, 0), S_OK);
    return OrbiskForm;
  }

  // What the person does, with a failure going to the framework's handler as from the queue.
  void UserDo(const std::function<void()>& action) {
    try {
      action();
    } catch (...) {
      HandleApplicationException(nullptr);
    }
  }
  void Click(TControl* control) {
    UserDo([control] { control->Click(); });
  }
  void Select(TTreeNode* node) {
    UserDo([&] { OrbiskForm->TreeView->SetSelected(node); });
  }

  // The next modal dialog of a run is answered with these parameters and OK.
  void AnswerRun(TRunParams params) {
    Agent.Steps.push_back([params](HWND window) {
      auto* dialog = dynamic_cast<TOrbiskParamForm*>(FindControl(window));
      ASSERT_NE(dialog, nullptr);
      dialog->GetScopeButton(params.Scope)->SetChecked(true);
      dialog->RectRadioGroup->SetItemIndex(params.Bounds);
      dialog->LimitEdit->SetText(params.Distance);
      dialog->OkButton->Click();
      // The modal loop goes on only for something queued.
      PostMessage(window, WM_NULL, 0, 0);
    });
  }

  // A run with the parameters; the window is opened first when needed.
  void Run(TRunParams params = {}) {
    if (OrbiskForm == nullptr)
      Open();
    AnswerRun(params);
    Click(OrbiskForm->StartChecking);
  }

  // The progress dialog shown, if any.
  static TCheckingProgressForm* Progress() {
    for (int32_t i = Application->ComponentCount() - 1; i >= 0; --i)
      if (auto* p = dynamic_cast<TCheckingProgressForm*>(Application->Components(i)))
        return p;
    return nullptr;
  }

  // During a queue pass of an operation: once a progress dialog shows a text that starts with
  // Prefix on any of its labels (any text for nil), Action runs.
  void When(const char* prefix, std::function<void()> action) {
    std::string wanted = prefix != nullptr ? prefix : "";
    Pump->Actions.push_back([wanted, action] {
      TCheckingProgressForm* p = Progress();
      if (p == nullptr)
        return false;
      for (int32_t level = 0; level < 3; ++level)
        if (Cp1251ToUtf8(p->GetLabel(level)->Caption()).rfind(wanted, 0) == 0) {
          action();
          return true;
        }
      return false;
    });
  }

  // The tree as indented lines of UTF-8 texts.
  static Lines Tree() {
    Lines lines;
    for (TTreeNode* node = OrbiskForm->TreeView->Items()->GetFirstNode(); node != nullptr;
         node = node->GetNext())
      lines.Items.push_back(std::string(static_cast<size_t>(node->Level()) * 2, ' ') +
                            Cp1251ToUtf8(node->Text()));
    return lines;
  }
  static TTreeNode* FindNode(const char* text, int32_t nth = 0) {
    for (TTreeNode* node = OrbiskForm->TreeView->Items()->GetFirstNode(); node != nullptr;
         node = node->GetNext())
      if (Cp1251ToUtf8(node->Text()) == text && nth-- == 0)
        return node;
    return nullptr;
  }

  // Every object node is in ObjectNodes and back; no map or layer node without children.
  static void ExpectConsistentTree() {
    int32_t objects = 0;
    for (TTreeNode* node = OrbiskForm->TreeView->Items()->GetFirstNode(); node != nullptr;
         node = node->GetNext()) {
      if (auto* id = dynamic_cast<TIdClass*>(node->Data())) {
        ++objects;
        int32_t index;
        ASSERT_TRUE(OrbiskForm->ObjectNodes().Find(id->Id().Text(), index)) << id->Id().Text();
        EXPECT_EQ(OrbiskForm->ObjectNodes().GetObject(index), node);
      } else if (node->Data() == nullptr) {
        EXPECT_TRUE(node->HasChildren()) << Cp1251ToUtf8(node->Text());
      }
    }
    EXPECT_EQ(OrbiskForm->ObjectNodes().Count(), objects);
  }

  // The texts of the message boxes shown, UTF-8.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& asked : Agent.Asked)
      texts.push_back(Cp1251ToUtf8(asked.Text));
    return texts;
  }

  THost Host;
  TScriptedAgent Agent;
  TQueuePump* Pump = nullptr;
  std::unique_ptr<THostAddOn> Connection;
};

// Shapes with the errors the checks find.
inline std::vector<C> Square(double x = 0, double y = 0, double s = 10) {
  return {C::MoveTo(x, y), C::LineTo(x + s, y), C::LineTo(x + s, y + s), C::LineTo(x, y + s),
          C::Close()};
}

} // namespace checker
