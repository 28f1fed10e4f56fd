/*
 * Checks three dialogs of the checker against a substitute window system: the options switches,
 * the run parameters and the progress window. The tests build a form directly, queue button clicks
 * or texts as messages, and let a scripted agent act while ShowModal runs. What a dialog keeps
 * goes into the globals CheckOptions and CheckParams, so the tests read those, or open a second
 * form, to see what was stored. The progress tests drive the clock by hand, because the stop check
 * decides by elapsed time whether to serve the message queue.
 */
#include "app/CheckingProgressFrm.h"
#include "app/OrbiskOptionsFrm.h"
#include "app/OrbiskParamFrm.h"

#include "checks/CheckObjectGraph.h"
#include "platform/winapi/SystemTime.h"
#include "tests/RaisedMessage.h"
#include "tests/vcl/FormsScope.h"
#include "tests/vcl/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test starts as the module does at load: every switch on, the parameters at their first
// values, a point separator, and nobody at the keyboard unless the test says so.
class Dialogs : public testing::Test {
protected:
  // Options and parameters are globals that outlive a form, so each test resets them here;
  // otherwise an answer stored by one test would be the starting state of the next. The agent has
  // to be set before a test shows a dialog.
  void SetUp() override {
    CheckOptions = TCheckOptions{};
    OrbiskParamFrmInitialization();
    SetUserAgent(&Agent);
  }
  // The separator and the clock are process-wide too. A comma left behind would change how a later
  // test's distance is formatted and read, and passing null ends the clock override made by
  // SetClock.
  void TearDown() override {
    CheckOptions = TCheckOptions{};
    DecimalSeparator = '.';
    SetLocalTime(nullptr);
  }

  // Posts the click instead of calling the button, so nothing happens until a queue is served: by
  // the modal loop, by a stop check or by ProcessMessages. A test can therefore press first and
  // then choose when the click takes effect.
  static void Press(TButton* button) { PostMessage(button->Handle(), BM_CLICK, 0, 0); }
  // Runs a dialog whose agent presses the buttons in order.
  template <class TForm> TModalResult Run(TForm& form, std::vector<TButton*> buttons) {
    // The steps are queued before ShowModal, which does not return until the dialog is closed.
    // Each lambda copies its button pointer, so it does not depend on the loop variable.
    for (TButton* button : buttons)
      Agent.Steps.push_back([button](HWND) { Press(button); });
    return form.ShowModal();
  }

  // Members are built in the order of declaration and destroyed in reverse, so this scope exists
  // before the agent and outlasts it.
  TFormsScope Scope;
  TScriptedAgent Agent;
};

// Expected geometry of one control, found by its component name. Left and Top are relative to the
// parent: a box at Top 24 inside a group at Top 224 sits 248 below the form's client edge. Tab
// order also counts per parent, so the same number can occur in several groups.
struct TPlace {
  const char* Name;
  int32_t Left, Top, Width, Height;
  const char* Caption; // UTF-8; nullptr: not compared
  int32_t TabOrder;    // -1: no tab order
};

void ExpectLayout(TComponent& form, const std::vector<TPlace>& places) {
  for (const TPlace& p : places) {
    // Adds the control's name to a failure message, since the comparisons below look alike for
    // every row.
    SCOPED_TRACE(p.Name);
    auto* control = dynamic_cast<TControl*>(form.FindComponent(p.Name));
    // A fatal assertion leaves this helper but not the calling test: the remaining rows are
    // skipped, and the test goes on after the call.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Left(), p.Left);
    EXPECT_EQ(control->Top(), p.Top);
    EXPECT_EQ(control->Width(), p.Width);
    EXPECT_EQ(control->Height(), p.Height);
    if (p.Caption != nullptr) {
      EXPECT_EQ(Cp1251ToUtf8(control->Caption()), p.Caption);
    }
    // Labels have no tab order because they are not windowed controls, so the cast is tried just
    // for rows that expect one.
    if (p.TabOrder >= 0) {
      auto* windowed = dynamic_cast<TWinControl*>(control);
      ASSERT_NE(windowed, nullptr);
      EXPECT_EQ(windowed->TabOrder(), p.TabOrder);
    }
  }
}

TEST_F(Dialogs, OptionsDialogLayout) {
  TOrbiskOpionsForm form(Application);
  EXPECT_EQ(Cp1251ToUtf8(form.Caption()), "Настройки проверки");
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(form.Position(), poScreenCenter);
  EXPECT_EQ(form.ClientWidth(), 461);
  EXPECT_EQ(form.ClientHeight(), 333);
  EXPECT_EQ(form.Font()->Name, "MS Sans Serif");
  EXPECT_EQ(form.Font()->Height, -11);
  ExpectLayout(form,
               {
                   {"GroupBox1", 8, 8, 333, 205, "Ошибки", 0},
                   {"GroupBox2", 8, 224, 441, 97, "Предупреждения", 1},
                   {"OkButton", 376, 16, 75, 23, "ОК", 2},
                   {"CancelButton", 376, 48, 75, 23, "Отмена", 3},
                   {"NoShapesCheckBox", 16, 24, 238, 17, nullptr, 0},
                   {"EmptyShapesCheckBox", 16, 40, 212, 17, nullptr, 1},
                   {"AllShapesAreEmptyCheckBox", 16, 56, 248, 17, nullptr, 2},
                   {"FirstCommandIsCloseByCheckBox", 16, 72, 180, 17, nullptr, 3},
                   {"TwoCloseByNeighboursCheckBox", 16, 88, 225, 17, nullptr, 8},
                   {"SamePointsCheckBox", 16, 104, 131, 17, nullptr, 4},
                   {"SelfIntersectCheckBox", 16, 120, 121, 17, nullptr, 5},
                   {"OneCommandCheckBox", 16, 136, 206, 17, "В контуре всего одна комманда", 6},
                   {"SmallObjectCheckBox", 16, 152, 183, 17, nullptr, 7},
                   {"EdgeIsUsedTwiceCheckBox", 16, 168, 173, 17, nullptr, 9},
                   {"DifferentSegmentsCheckBox", 16, 184, 261, 17, nullptr, 10},
                   {"NoGeometryShapesCheckBox", 16, 24, 417, 17, nullptr, 0},
                   {"VertexMinExceedCheckBox", 16, 40, 342, 17, nullptr, 1},
                   {"VertexMaxExceedCheckBox", 16, 56, 349, 17, nullptr, 2},
                   {"NearPointsCheckBox", 16, 72, 238, 17, nullptr, 3},
               });
  EXPECT_TRUE(form.OkButton->Default());
  EXPECT_TRUE(form.CancelButton->Cancel());
  // Errors in the first group, warnings in the second; every caption but one is its kind's text.
  for (int kind = 1; kind <= 15; ++kind) {
    const TGCheckingErrorKindInfo& info =
        GetCheckingErrorKindInfo(static_cast<TGCheckingErrorKind>(kind));
    // The severity decides which group must hold the box. The search goes by caption, so the order
    // of boxes within a group does not matter here.
    TGroupBox* group = info.Severity == esWarning ? form.GroupBox2 : form.GroupBox1;
    bool found = false;
    for (int32_t i = 0; i < group->ControlCount(); ++i)
      found = found || group->Controls(i)->Caption() == info.Text;
    // The one-command box has a caption that differs from its kind's text, so it is let through
    // here; its literal caption is compared in the layout table above.
    EXPECT_TRUE(found || kind == ekOneCommand) << kind;
  }
  // Together 11 and 4 make the 15 kinds of the loop, so a box that belongs to no kind would show
  // up as a wrong count.
  EXPECT_EQ(form.GroupBox1->ControlCount(), 11);
  EXPECT_EQ(form.GroupBox2->ControlCount(), 4);
}

TEST_F(Dialogs, OptionsDialogShowsAndStoresTheSwitches) {
  // Each box shows its own switch, whatever the others hold.
  bool TCheckOptions::*const all[] = {&TCheckOptions::NoShapes,
                                      &TCheckOptions::EmptyShapes,
                                      &TCheckOptions::AllShapesAreEmpty,
                                      &TCheckOptions::FirstCommandIsCloseBy,
                                      &TCheckOptions::TwoCloseByNeighbours,
                                      &TCheckOptions::SamePoints,
                                      &TCheckOptions::SelfIntersect,
                                      &TCheckOptions::OneCommand,
                                      &TCheckOptions::SmallObject,
                                      &TCheckOptions::EdgeIsUsedTwice,
                                      &TCheckOptions::DifferentSegments,
                                      &TCheckOptions::NoGeometryShapes,
                                      &TCheckOptions::VertexMinExceed,
                                      &TCheckOptions::VertexMaxExceed,
                                      &TCheckOptions::NearPoints};
  // One switch is turned off per round and a new form is built, because the boxes take their state
  // at construction. If two boxes read the same switch, its round would count 2 unchecked, and the
  // round of the switch nobody reads would count 0.
  for (auto off : all) {
    CheckOptions = TCheckOptions{};
    CheckOptions.*off = false;
    TOrbiskOpionsForm form(Application);
    int32_t unchecked = 0;
    // The cast is unchecked: it relies on both groups holding nothing but check boxes. Another
    // kind of control placed in a group would break this loop.
    for (TGroupBox* group : {form.GroupBox1, form.GroupBox2})
      for (int32_t i = 0; i < group->ControlCount(); ++i)
        unchecked += static_cast<TCheckBox*>(group->Controls(i))->Checked() ? 0 : 1;
    EXPECT_EQ(unchecked, 1);
  }
  CheckOptions = TCheckOptions{};
  {
    TOrbiskOpionsForm form(Application);
    // Changing a box touches the form alone; the switch follows when the dialog ends with OK.
    // After Cancel the global must still be true.
    form.SelfIntersectCheckBox->SetChecked(false);
    EXPECT_EQ(Run(form, {form.CancelButton}), mrCancel);
    EXPECT_TRUE(CheckOptions.SelfIntersect);
  }
  {
    TOrbiskOpionsForm form(Application);
    form.SelfIntersectCheckBox->SetChecked(false);
    EXPECT_EQ(Run(form, {form.OkButton}), mrOk);
  }
  TCheckOptions expected;
  expected.SelfIntersect = false;
  // Compares all switches at once, so OK must not have disturbed the other 14. A byte comparison
  // needs a struct without padding; a new field of another type could make equal options compare
  // unequal.
  EXPECT_EQ(std::memcmp(&CheckOptions, &expected, sizeof expected), 0);
}

TEST_F(Dialogs, ParameterDialogLayout) {
  TOrbiskParamForm form(Application, true);
  EXPECT_EQ(Cp1251ToUtf8(form.Caption()), "Параметры проверки");
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(form.Position(), poScreenCenter);
  EXPECT_EQ(form.ClientWidth(), 181);
  EXPECT_EQ(form.ClientHeight(), 248);
  // The radio buttons are given -1 here because their tab order is checked through GetScopeButton
  // below.
  ExpectLayout(form, {
                         {"GroupBox1", 8, 8, 161, 97, "Искать ошибки", 4},
                         {"SelectedRadioButton", 8, 16, 145, 17, "В выделенных объектах", -1},
                         {"LayerRadioButton", 8, 36, 145, 16, "В текущем слое", -1},
                         {"MapRadioButton", 8, 56, 145, 16, "В текущей карте", -1},
                         {"AllRadioButton", 8, 76, 145, 16, "Во всех картах", -1},
                         {"RectRadioGroup", 8, 112, 161, 57, "Границы поиска", 2},
                         {"Label1", 8, 187, 38, 13, "Допуск", -1},
                         {"LimitEdit", 56, 184, 113, 21, nullptr, 3},
                         {"OkButton", 8, 216, 75, 23, "OK", 0},
                         {"Button2", 96, 216, 75, 23, "Отмена", 1},
                     });
  ASSERT_EQ(form.RectRadioGroup->Items().Count(), 2);
  EXPECT_EQ(Cp1251ToUtf8(form.RectRadioGroup->Items().Get(0)), "Видимая область");
  EXPECT_EQ(Cp1251ToUtf8(form.RectRadioGroup->Items().Get(1)), "Вся территория");
  // The scope value serves as the button's index, 0 to 3, and equals its tab order in the group. A
  // value outside that range, such as 7, gives the button for the selection.
  for (int32_t scope = 0; scope < 4; ++scope)
    EXPECT_EQ(form.GetScopeButton(scope)->TabOrder(), scope);
  EXPECT_EQ(form.GetScopeButton(7), form.SelectedRadioButton);
}

// What the next dialog opens with.
struct TShown {
  bool SelectedEnabled;
  int32_t Checked; // the scope whose button is checked
  bool BoundsEnabled;
  int32_t Bounds;
  std::string Distance;
};

TShown Shown(const TOrbiskParamForm& form) {
  // Checked starts at -1 and stays so when no scope button is checked, which matches none of the
  // expected scopes.
  TShown shown{form.SelectedRadioButton->Enabled(), -1, form.RectRadioGroup->Enabled(),
               form.RectRadioGroup->ItemIndex(), form.LimitEdit->Text()};
  for (int32_t scope = 0; scope < 4; ++scope)
    if (form.GetScopeButton(scope)->Checked())
      shown.Checked = scope;
  return shown;
}

// Fields are compared one by one so that a failure tells which of them differs.
void ExpectShown(const TShown& actual, const TShown& expected) {
  EXPECT_EQ(actual.SelectedEnabled, expected.SelectedEnabled);
  EXPECT_EQ(actual.Checked, expected.Checked);
  EXPECT_EQ(actual.BoundsEnabled, expected.BoundsEnabled);
  EXPECT_EQ(actual.Bounds, expected.Bounds);
  EXPECT_EQ(actual.Distance, expected.Distance);
}

TEST_F(Dialogs, ParameterDialogRemembersItsAnswers) {
  {
    SCOPED_TRACE("first dialog, nothing selected");
    TOrbiskParamForm form(Application, false);
    // The initial scope is the selection, which cannot be used when nothing is selected, so its
    // button is disabled and the layer is chosen instead.
    ExpectShown(Shown(form), {false, ssLayer, true, 0, "0.1"});
    // The fallback is stored at once, even when the dialog is cancelled.
    EXPECT_EQ(CheckParams.SearchScope, ssLayer);
    // No step is queued for the agent, and the dialog then ends as cancelled.
    EXPECT_EQ(form.ShowModal(), mrCancel);
  }
  // The form above has already replaced the stored scope with the layer. Without this reset the
  // next form would open on the layer and not on the selection.
  OrbiskParamFrmInitialization();
  {
    SCOPED_TRACE("first dialog with a selection");
    TOrbiskParamForm form(Application, true);
    // With the selection as scope the bounds group is disabled, yet its item 0 still counts, so
    // the form reports the visible area.
    ExpectShown(Shown(form), {true, ssSelected, false, 0, "0.1"});
    EXPECT_TRUE(form.IsVisibleAreaOnly());
    // A click on a scope is stored at once; Cancel keeps it.
    Agent.Steps.push_back([&form](HWND) {
      // Messages are served in the order posted. The scope click goes first because the bounds
      // group is disabled while the selection is the scope.
      PostMessage(form.AllRadioButton->Handle(), BM_CLICK, 0, 0);
      PostMessage(form.RectRadioGroup->Buttons(1)->Handle(), BM_CLICK, 0, 0);
      // The message carries a bare pointer to the text, read when the queue is served. A string
      // literal lives as long as the program; a local buffer might be gone by then.
      PostMessage(form.LimitEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0.7"));
      Press(form.Button2);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
  }
  {
    SCOPED_TRACE("after Cancel: the scope kept, bounds and distance not");
    TOrbiskParamForm form(Application, true);
    ExpectShown(Shown(form), {true, ssAll, true, 0, "0.1"});
    Agent.Steps.push_back([&form](HWND) {
      PostMessage(form.MapRadioButton->Handle(), BM_CLICK, 0, 0);
      PostMessage(form.RectRadioGroup->Buttons(1)->Handle(), BM_CLICK, 0, 0);
      PostMessage(form.LimitEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0.5"));
      Press(form.OkButton);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.GetSearchScope(), ssMap);
    EXPECT_FALSE(form.IsVisibleAreaOnly());
    // 0.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(form.GetNearDistance(), 0.5);
  }
  {
    SCOPED_TRACE("after OK");
    TOrbiskParamForm form(Application, false);
    // The map needs no selection, so the remembered scope survives although nothing is selected
    // now.
    ExpectShown(Shown(form), {false, ssMap, true, 1, "0.5"});
  }
  // Set directly to reach the case where the last scope was the selection. The fallback replaces
  // the scope alone: bounds 1 and distance 0.5 are still shown.
  CheckParams.SearchScope = ssSelected;
  {
    SCOPED_TRACE("remembered selection, nothing selected now");
    TOrbiskParamForm form(Application, false);
    ExpectShown(Shown(form), {false, ssLayer, true, 1, "0.5"});
  }
}

TEST_F(Dialogs, ParameterDialogUnderACommaSeparator) {
  // Must precede the form, whose constructor already formats the stored distance with the
  // separator.
  DecimalSeparator = ',';
  TOrbiskParamForm form(Application, false);
  EXPECT_EQ(form.LimitEdit->Text(), "0,1");
  Agent.Steps.push_back([&form](HWND) {
    PostMessage(form.LimitEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0,25"));
    Press(form.OkButton);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(CheckParams.NearDistance, 0.25);
  EXPECT_EQ(form.GetNearDistance(), 0.25);
}

TEST_F(Dialogs, ADistanceThatIsNoNumberKeepsTheDialogOpenAndStoresNothing) {
  // Known starting values, each different from what the steps enter, so that a value stored by
  // mistake is noticed.
  CheckParams = TCheckParams{ssLayer, 0, 0.1};
  TOrbiskParamForm form(Application, false);
  Agent.Steps.push_back([&form](HWND) {
    PostMessage(form.MapRadioButton->Handle(), BM_CLICK, 0, 0);
    PostMessage(form.RectRadioGroup->Buttons(1)->Handle(), BM_CLICK, 0, 0);
    // Well formed as a number but far above the largest double, about 1.8e308, so the conversion
    // fails on range and not on spelling.
    PostMessage(form.LimitEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1e999"));
    Press(form.OkButton);
  });
  // The user reads the message, then cancels.
  Agent.Steps.push_back([&form](HWND) { Press(form.Button2); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  ASSERT_EQ(Agent.Asked.size(), 1u);
  // The framework's handler ends the message with a full stop.
  EXPECT_EQ(Agent.Asked[0].Text, "'1e999' is not a valid floating point value.");
  // Only the scope click went through, as any click does.
  EXPECT_EQ(CheckParams.SearchScope, ssMap);
  // The second bounds button had been clicked and was a valid answer, but the failed distance
  // keeps it from being stored as well: OK saves both or neither.
  EXPECT_EQ(CheckParams.SearchBounds, 0);
  EXPECT_EQ(CheckParams.NearDistance, 0.1);
}

TEST_F(Dialogs, ProgressDialogLayoutForOneTwoAndThreePairs) {
  // The height is always the button's top plus 70, as in 72 and 142 for one pair. Counts of 0 and
  // 7 get the full layout with three pairs.
  const struct {
    int32_t Bars;
    int32_t ButtonTop;
    int32_t Height;
    bool Second, Third;
  } cases[] = {{1, 72, 142, false, false},
               {2, 122, 192, true, false},
               {3, 171, 241, true, true},
               {0, 171, 241, true, true},
               {7, 171, 241, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bars);
    TCheckingProgressForm form(Application, c.Bars);
    EXPECT_EQ(form.StopButton->Top(), c.ButtonTop);
    EXPECT_EQ(form.Height(), c.Height);
    EXPECT_TRUE(form.ProgressBar1->Visible() && form.Label1->Visible());
    EXPECT_EQ(form.ProgressBar2->Visible(), c.Second);
    EXPECT_EQ(form.Label2->Visible(), c.Second);
    EXPECT_EQ(form.ProgressBar3->Visible(), c.Third);
    EXPECT_EQ(form.Label3->Visible(), c.Third);
  }
  TCheckingProgressForm form(Application, 1);
  EXPECT_EQ(Cp1251ToUtf8(form.Caption()), "Процесс проверки объектов");
  EXPECT_EQ(form.ClientWidth(), 466);
  // Built with one pair, the form moves the stop button up to 72, where the hidden second label
  // also stands. The hidden controls keep their own places and are checked too.
  ExpectLayout(form, {{"Label1", 16, 21, 433, 13, "", -1},
                      {"ProgressBar1", 16, 40, 433, 17, nullptr, -1},
                      {"Label2", 16, 72, 430, 13, "", -1},
                      {"ProgressBar2", 16, 91, 433, 16, nullptr, -1},
                      {"Label3", 16, 121, 433, 13, "", -1},
                      {"ProgressBar3", 16, 140, 433, 16, nullptr, -1},
                      {"StopButton", 195, 72, 75, 23, "Стоп", -1}});
  EXPECT_TRUE(form.StopButton->Cancel());
  // Hidden pairs still take their values; every other level is the third pair.
  form.SetMax(1, 50);
  // Counted after SetMax, so that the difference below comes from SetPosition alone.
  const int32_t barPaints = form.ProgressBar2->PaintCount();
  const int32_t labelPaints = form.Label3->PaintCount();
  form.SetPosition(1, 20);
  form.SetText(2, "c");
  EXPECT_EQ(form.ProgressBar2->PaintCount(), barPaints + 1) << "repainted at once";
  EXPECT_EQ(form.Label3->PaintCount(), labelPaints + 1) << "repainted at once";
  // Levels -4 and 9 both land on the third pair, so "d" replaces the "c" set above and the third
  // bar's maximum becomes 5.
  form.SetText(-4, "d");
  form.SetMax(9, 5);
  EXPECT_EQ(form.ProgressBar2->Max(), 50);
  EXPECT_EQ(form.ProgressBar2->Position(), 20);
  EXPECT_EQ(form.Label3->Caption(), "d");
  EXPECT_EQ(form.ProgressBar3->Max(), 5);
  EXPECT_EQ(form.GetBar(0), form.ProgressBar1);
  EXPECT_EQ(form.GetLabel(1), form.Label2);
}

// A posted text lands in the edit when the queue is served.
class QueueProbe {
public:
  // The edit belongs to the owner passed in, which frees it; the probe holds a plain pointer and
  // must not be used after the owner is gone.
  explicit QueueProbe(TComponent* owner) : FEdit(new TEdit(owner)) {}
  void Post(const char* text) {
    PostMessage(FEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  AnsiString Text() const { return FEdit->Text(); }

private:
  TEdit* FEdit;
};

// SYSTEMTIME has the day of the week before the day of the month, hence the order of the fixed
// values. The date never changes, so a smaller hour means that the clock goes back.
SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD ms) {
  return SYSTEMTIME{2026, 12, 6, 19, hour, minute, second, ms};
}

void SetClock(SYSTEMTIME time) {
  SetLocalTime(&time);
}

TEST_F(Dialogs, StopChecksServeTheQueueAtMostEveryHalfSecond) {
  TCheckingProgressForm form(Application, 1);
  QueueProbe probe(&form);
  SetClock(At(10, 0, 0, 0));
  // Called after the clock is set, because the half second is measured from the time it finds: at
  // 400 ms the text still waits, at 501 ms it is delivered.
  CheckingProgressFrmInitialization();

  probe.Post("a");
  SetClock(At(10, 0, 0, 400));
  form.CheckStop();
  EXPECT_EQ(probe.Text(), ""); // within half a second
  SetClock(At(10, 0, 0, 501));
  form.CheckStop();
  EXPECT_EQ(probe.Text(), "a");
  probe.Post("b");
  SetClock(At(10, 0, 0, 900));
  // The pass at 501 ms started a new interval, and 900 is just 399 ms later, so "b" stays in the
  // queue.
  form.CheckStop();
  EXPECT_EQ(probe.Text(), "a");

  // With no dialog nothing happens, however long it has been.
  SetClock(At(11, 0, 0, 0));
  TCheckingProgressForm::CheckStop(nullptr);
  EXPECT_EQ(probe.Text(), "a");

  // Just after midnight the difference is nearly a whole day: the queue is served.
  SetClock(At(23, 59, 59, 900));
  // Delivers the waiting "b" and starts the interval at 23:59:59.900. With the same date, the next
  // time, 00:00:00.100, lies 86399.8 seconds earlier instead of 0.2 later, and the size of that
  // gap must count as elapsed.
  form.CheckStop();
  probe.Post("c");
  SetClock(At(0, 0, 0, 100));
  form.CheckStop();
  EXPECT_EQ(probe.Text(), "c");
}

TEST_F(Dialogs, TheStopIsAskedThenEveryCheckRaises) {
  TCheckingProgressForm form(Application, 1);
  // Shown without a modal loop, so the test keeps control and the stop checks are what serves the
  // queue.
  form.Show();
  SetClock(At(10, 0, 0, 0));
  CheckingProgressFrmInitialization();
  // "Стоп" answered No: the operation goes on; pressed again and answered Yes: it stops.
  Agent.Answers = {IDNO, IDYES};
  Press(form.StopButton);
  // A full second has passed, so this check makes a queue pass, the posted click is handled inside
  // it and the question is asked there.
  SetClock(At(10, 0, 1, 0));
  form.CheckStop();
  EXPECT_FALSE(form.Stopped());
  ASSERT_EQ(Agent.Asked.size(), 1u);
  EXPECT_EQ(Cp1251ToUtf8(Agent.Asked[0].Text), "Операция будет прервана. Завершить?");
  EXPECT_EQ(Cp1251ToUtf8(Agent.Asked[0].Caption), "Предупреждение");
  EXPECT_EQ(Agent.Asked[0].Type, 292u);
  // Esc presses the stop button.
  PostMessage(form.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  // Without this step the key would stay queued, and neither the question nor the abort would
  // come.
  SetClock(At(10, 0, 2, 0));
  EXPECT_EQ(MessageOf<EAbort>([&] { form.CheckStop(); }),
            Cp1251("Операция была прервана пользователем"));
  EXPECT_EQ(Agent.Asked.size(), 2u);
  // Within the half second no queue pass, but the abort all the same.
  EXPECT_THROW(form.CheckStop(), EAbort);
  // After Yes nothing more is asked, and the dialog closes without a question.
  Press(form.StopButton);
  form.Close();
  // Serves the click posted before Close, to show that even a late press brings no third question.
  Application->ProcessMessages();
  EXPECT_EQ(Agent.Asked.size(), 2u);
  EXPECT_FALSE(form.Visible());
}

TEST_F(Dialogs, ClosingTheProgressDialogAsksTheSameQuestion) {
  TCheckingProgressForm form(Application, 2);
  form.Show();
  Agent.Answers = {IDNO};
  // Close asks at once, without a stop check or a move of the clock. No leaves the window visible
  // and the operation running.
  form.Close();
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(form.Stopped());
  // With nobody to answer, the default button is No.
  SetUserAgent(nullptr);
  form.Close();
  EXPECT_TRUE(form.Visible());
  SetUserAgent(&Agent);
  Agent.Answers = {IDYES};
  form.Close();
  EXPECT_FALSE(form.Visible());
  // Closing with Yes counts as a stop, just like the button, so a later stop check would raise.
  EXPECT_TRUE(form.Stopped());
}

} // namespace
