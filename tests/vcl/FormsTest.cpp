/*
 * Drives forms, controls and the application object without a person, by posting window messages
 * and checking what the handlers saw. A scripted agent plays the user: its steps run while a modal
 * dialog waits, and its answers serve message boxes. Posted messages reach the controls from the
 * loop inside ShowModal or from ProcessMessages, so an effect is checked after one of these has
 * run. Each test declares its TFormsScope first, so that it is destroyed last, after the agent and
 * the forms on the stack.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/vcl/FormsScope.h"
#include "tests/vcl/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small dialog: an edit, OK (default) and Cancel (cancel) buttons.
class TTestDialog : public TForm {
public:
  // The form is both owner and parent of its controls: as owner it frees them, as parent it gives
  // them their place. They are parented in the order edit, OK, Cancel, which the tab order test
  // relies on. DoCreate comes last, when all three exist.
  explicit TTestDialog(TComponent* owner) : TForm(owner) {
    SetCaption("Dialog");
    SetBorderStyle(bsDialog);
    SetClientWidth(200);
    SetClientHeight(100);
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Ok = new TButton(this);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    // A click hands this value to the form, and that is what ends ShowModal.
    Ok->SetModalResult(mrOk);
    Ok->SetParent(this);
    Cancel = new TButton(this);
    Cancel->SetCaption("Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetParent(this);
    DoCreate();
  }

  // Owned by the form; tests must not delete them.
  TEdit* Edit;
  TButton* Ok;
  TButton* Cancel;
};

// Looks among the direct children for a window of whatever class with this exact text. The edit
// has no caption to go by and is looked up by class instead.
HWND Child(HWND window, const char* text) {
  return FindWindowEx(window, 0, nullptr, text);
}

TEST(Forms, AModalDialogWithNobodyThereEndsCancelled) {
  TFormsScope scope;
  TTestDialog dialog(Application);
  // No agent is installed and the queue holds nothing that could end the dialog, so the loop has
  // to give up with a cancel instead of waiting for ever.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.Modal());
}

TEST(Forms, AnAgentThatDoesNothingMoreEndsTheDialogCancelled) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  agent.Steps.push_back([](HWND) {}); // answers but posts nothing
  TTestDialog dialog(Application);
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  // One wait for the one step, made on behalf of the dialog's window. The count is asserted
  // because the next line reads the first entry.
  ASSERT_EQ(agent.Waited.size(), 1u);
  EXPECT_EQ(agent.Waited[0], dialog.Handle());
}

TEST(Forms, AnAgentTypesIntoAnEditAndPressesAButton) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  // The message carries a pointer and the text is read at dispatch, after the step has returned,
  // so the buffer must outlive the lambda.
  static const char kTyped[] = "0.5";
  std::vector<std::string> seen;
  agent.Steps.push_back([](HWND window) {
    PostMessage(FindWindowEx(window, 0, "TEdit", nullptr), WM_SETTEXT, 0,
                reinterpret_cast<LPARAM>(kTyped));
  });
  // A step of its own, taken at the next wait, when the text has already arrived in the edit.
  agent.Steps.push_back([](HWND window) { PostMessage(Child(window, "OK"), BM_CLICK, 0, 0); });
  TTestDialog dialog(Application);
  dialog.Ok->OnClick = [&](TObject*) {
    // The form already holds the button's modal result when the handler runs.
    seen.push_back(dialog.Edit->Text() + " " + std::to_string(dialog.ModalResult()));
  };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  // The text typed, then 1, the value of mrOk.
  EXPECT_EQ(seen, std::vector<std::string>{"0.5 1"});
  EXPECT_EQ(dialog.Edit->Text(), "0.5");
}

// A key and the result the dialog must end with when it is pressed.
struct TKeyCase {
  WPARAM Key;
  TModalResult Expected;
};

class DialogKeys : public testing::TestWithParam<TKeyCase> {};

TEST_P(DialogKeys, PressTheirButton) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  const WPARAM key = GetParam().Key;
  // The key goes to a control of the form: the form takes it from there.
  agent.Steps.push_back([key](HWND window) {
    PostMessage(FindWindowEx(window, 0, "TEdit", nullptr), WM_KEYDOWN, key, 0);
  });
  TTestDialog dialog(Application);
  int cancelClicks = 0;
  dialog.Cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  EXPECT_EQ(dialog.ShowModal(), GetParam().Expected);
  // Escape has to go through the Cancel button's click, not merely close the form; Return must
  // leave that button alone.
  EXPECT_EQ(cancelClicks, key == VK_ESCAPE ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogKeys,
                         testing::Values(TKeyCase{VK_ESCAPE, mrCancel}, TKeyCase{VK_RETURN, mrOk}));

TEST(Forms, MessagesPostedDuringAModalLoopAreDispatchedInOrder) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  TTestDialog dialog(Application);
  std::vector<std::string> order;
  dialog.Edit->OnKeyPress = [&](TObject*, char& key) { order.push_back(std::string(1, key)); };
  dialog.Ok->OnClick = [&](TObject*) { order.push_back("ok"); };
  agent.Steps.push_back([&](HWND) {
    const HWND edit = dialog.Edit->Handle();
    PostMessage(edit, WM_CHAR, 'a', 0);
    PostMessage(edit, WM_CHAR, 'b', 0);
    PostMessage(dialog.Ok->Handle(), BM_CLICK, 0, 0);
    PostMessage(edit, WM_CHAR, 'c', 0); // after the button: still served before the loop ends
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "ok", "c"}));
  // The last character took its full effect although the form already had its modal result.
  EXPECT_EQ(dialog.Edit->Text(), "abc");
}

TEST(Forms, CloseQueryCanKeepAModalDialogOpen) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  TTestDialog dialog(Application);
  int asked = 0;
  // The first request makes asked 1 and is refused; the second makes it 2 and is allowed.
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  std::vector<TCloseAction> closes;
  dialog.OnClose = [&](TObject*, TCloseAction& action) { closes.push_back(action); };
  for (int i = 0; i < 2; ++i)
    agent.Steps.push_back([](HWND window) { PostMessage(window, WM_CLOSE, 0, 0); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
  // OnClose ran once, for the allowed request, and was offered hiding as the action.
  EXPECT_EQ(closes, std::vector<TCloseAction>{caHide});
}

TEST(Forms, ShowModalRefusesAVisibleForm) {
  TFormsScope scope;
  TTestDialog dialog(Application);
  // A form already on screen cannot start a modal run, so this must raise before entering the
  // loop.
  dialog.Show();
  EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
}

TEST(Forms, AnAgentAnswersAMessageBox) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  Application->SetTitle("Title");
  agent.Answers.push_back(IDYES);
  EXPECT_EQ(Application->MessageBox("Stop?", "Warning", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDYES);
  ASSERT_EQ(agent.Asked.size(), 1u);
  EXPECT_EQ(agent.Asked[0].Text, "Stop?");
  EXPECT_EQ(agent.Asked[0].Caption, "Warning");
  // 4 for Yes and No, 32 for the question icon and 256 for the second default button: 292, so the
  // flags reach the agent unchanged.
  EXPECT_EQ(agent.Asked[0].Type, 292u);
  // Without an agent the flags alone decide. The second of Yes and No is the default here, hence
  // IDNO.
  SetUserAgent(nullptr);
  // Nobody there: the default button.
  EXPECT_EQ(Application->MessageBox("Stop?", "", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(Forms, ClosingWithCaFreeFreesTheFormFromTheQueue) {
  TFormsScope scope;
  // Allocated with new because caFree makes the form delete itself; one on the stack would be
  // destroyed twice.
  auto* form = new TTestDialog(Application);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->Show();
  // Taken now, as the form cannot be asked once it is gone.
  const HWND wnd = form->Handle();
  form->Close();
  EXPECT_FALSE(destroyed); // its own handlers may still be running
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(IsWindow(wnd));
  // A freed form also leaves its owner's list, so the application does not free it again.
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(Forms, ClosingHidesByDefaultAndShowRunsOnShowEachTime) {
  TFormsScope scope;
  TTestDialog form(Application);
  int shows = 0;
  form.OnShow = [&](TObject*) { ++shows; };
  form.Show();
  form.Close();
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_EQ(shows, 2);
}

TEST(Forms, AFormIsPlacedInTheScreenCentreWithItsFrameAroundTheClientArea) {
  TFormsScope scope;
  TTestDialog form(Application);
  form.SetPosition(poScreenCenter);
  form.SetClientHeight(204);
  // 204 of client height plus 34 above it and 3 below. On a screen 768 high the top is then (768 -
  // 241) / 2 = 263, the half pixel dropped, and the client area starts at 297.
  EXPECT_EQ(form.Height(), 241); // dialog frame and title bar
  EXPECT_EQ(form.ClientWidth(), 200);
  form.Show();
  EXPECT_EQ(form.Left(), (1024 - form.Width()) / 2);
  EXPECT_EQ(form.Top(), (768 - form.Height()) / 2);
  // The edit was given no position, so its corner is the corner of the client area.
  const POINT origin = form.Edit->ClientToScreen(POINT{0, 0});
  EXPECT_EQ(origin, (POINT{form.Left() + 3, form.Top() + 34}));
}

TEST(Forms, TheOwnerWindowOfAFormIsTheApplicationWindow) {
  TFormsScope scope;
  const HWND host = CreateWindow("host", 0);
  // Set before the form is built, so that the form's window can take the host as its owner.
  Application->SetHandle(host);
  TTestDialog form(Application);
  // A form is a top-level window with an owner, while a control's window is a child with a parent;
  // the two links are read by different calls.
  EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), host);
  EXPECT_EQ(GetParent(form.Edit->Handle()), form.Handle());
  // The application lets go of the handle before the window behind it is destroyed.
  Application->SetHandle(0);
  DestroyWindow(host);
}

TEST(Forms, TheDefaultExceptionHandlerShowsTheMessageAndNothingForEAbort) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  Application->SetTitle("Orbisk");
  TTestDialog form(Application);
  form.Ok->OnClick = [](TObject*) {
    throw EConvertError("'x' is not a valid floating point value");
  };
  form.Cancel->OnClick = [](TObject*) { Abort(); };
  // Raised inside a message: the application's handler takes it, nothing leaves the queue.
  PostMessage(form.Ok->Handle(), BM_CLICK, 0, 0);
  PostMessage(form.Cancel->Handle(), BM_CLICK, 0, 0);
  EXPECT_NO_THROW(Application->ProcessMessages());
  // Two handlers raised but one box appeared: Abort ends its click silently.
  ASSERT_EQ(agent.Asked.size(), 1u);
  // The handler adds the closing full stop; the exception's own text has none.
  EXPECT_EQ(agent.Asked[0].Text, "'x' is not a valid floating point value.");
  EXPECT_EQ(agent.Asked[0].Caption, "Orbisk");
  EXPECT_EQ(agent.Asked[0].Type, MB_OK | MB_ICONSTOP);
}

TEST(Forms, ControlsKeepTheirTabOrder) {
  TFormsScope scope;
  TTestDialog form(Application);
  EXPECT_EQ(form.Edit->TabOrder(), 0);
  EXPECT_EQ(form.Cancel->TabOrder(), 2);
  // Moving Cancel from 2 to 0 pushes the edit from 0 to 1 and OK from 1 to 2, so the numbers stay
  // without gaps or repeats.
  form.Cancel->SetTabOrder(0);
  EXPECT_EQ(form.Cancel->TabOrder(), 0);
  EXPECT_EQ(form.Edit->TabOrder(), 1);
  EXPECT_EQ(form.Ok->TabOrder(), 2);
}

TEST(Forms, RadioButtonsOfOneParentExcludeEachOtherAndAGroupKeepsItsChoice) {
  TFormsScope scope;
  TTestDialog form(Application);
  auto* box = new TGroupBox(&form);
  box->SetParent(&form);
  auto* a = new TRadioButton(&form);
  auto* b = new TRadioButton(&form);
  // Both buttons are owned by the form, but they exclude each other because they share the box as
  // parent.
  a->SetParent(box);
  b->SetParent(box);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  a->SetChecked(true);
  b->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(clicks, 1);
  // If the disabled button still took the click, it would win the choice back from the first one.
  b->SetEnabled(false);
  a->Click();
  b->Click(); // disabled: nothing
  EXPECT_TRUE(a->Checked());

  auto* group = new TRadioGroup(&form);
  group->SetParent(&form);
  group->SetItems({"Visible", "All"});
  int groupClicks = 0;
  group->OnClick = [&](TObject*) { ++groupClicks; };
  // Choosing from code is not a click and raises no event; the message posted to the second button
  // is one and does.
  group->SetItemIndex(0);
  EXPECT_EQ(groupClicks, 0);
  PostMessage(group->Buttons(1)->Handle(), BM_CLICK, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(groupClicks, 1);
  EXPECT_FALSE(group->Buttons(0)->Checked());
}

TEST(Forms, SpeedButtonsTakeTheMouseOfTheirParentsWindowAndShowTheirHints) {
  TFormsScope scope;
  TTestDialog form(Application);
  auto* bar = new TPanel(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 200, 24);
  auto* button = new TSpeedButton(&form);
  button->SetParent(bar);
  // The button covers x 25 to 47 and y 1 to 22 of the panel. Its mouse messages are posted to the
  // panel's window in the panel's coordinates, so (30, 5) hits it and (100, 5) misses.
  button->SetBounds(25, 1, 23, 22);
  button->SetHint("Locate|Moves the map to the error");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  auto press = [&](int x, int y) {
    PostMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Application->ProcessMessages();
  };
  press(30, 5);
  press(100, 5); // beside the button
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  press(30, 5);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(true);

  // Moves the pointer over the button before the hint is asked for. The hint call takes a screen
  // position, hence the conversion.
  PostMessage(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 5));
  Application->ProcessMessages();
  Application->ActivateHint(bar->ClientToScreen(POINT{30, 5}));
  ASSERT_TRUE(Application->ShownHint());
  // The part before the bar is the short text shown at the pointer; the longer part after it is
  // not shown here.
  EXPECT_EQ(Application->ShownHint()->HintStr, "Locate");
  EXPECT_EQ(Application->ShownHint()->HintControl, button);
}

TEST(Forms, AQuestionAskedInsideAModalLoopGoesToTheAgent) {
  TFormsScope scope;
  TScriptedAgent agent;
  SetUserAgent(&agent);
  TTestDialog dialog(Application);
  bool stopped = false;
  // With no result of its own the button cannot end the dialog, so its handler alone decides
  // whether a close will be let through.
  dialog.Cancel->SetModalResult(mrNone);
  dialog.Cancel->OnClick = [&](TObject*) {
    stopped = Application->MessageBox("Stop?", "Warning", MB_YESNO | MB_DEFBUTTON2) == IDYES;
  };
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = stopped; };
  // The first Escape is answered No and changes nothing, the second Yes and sets stopped. WM_CLOSE
  // then passes the query and ends the dialog: two questions over three waits.
  agent.Answers = {IDNO, IDYES};
  for (int i = 0; i < 2; ++i)
    agent.Steps.push_back([](HWND window) { PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 0); });
  agent.Steps.push_back([](HWND window) { PostMessage(window, WM_CLOSE, 0, 0); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(agent.Asked.size(), 2u);
  EXPECT_EQ(agent.Waited.size(), 3u);
}

TEST(Forms, AlignedControlsShareTheClientAreaAndFollowItsSize) {
  TFormsScope scope;
  TForm form(Application);
  form.SetClientWidth(293);
  form.SetClientHeight(376);
  auto* client = new TPanel(&form);
  client->SetAlign(alClient);
  // The filling panel is placed first on purpose for the check: the top panel added later must
  // still get its strip, and the other one what is left. RECT holds edges, not sizes, so 24 to 376
  // is a height of 352.
  client->SetParent(&form);
  auto* bar = new TPanel(&form);
  bar->SetHeight(24);
  bar->SetAlign(alTop);
  bar->SetParent(&form);
  EXPECT_EQ(bar->BoundsRect(), (RECT{0, 0, 293, 24}));
  EXPECT_EQ(client->BoundsRect(), (RECT{0, 24, 293, 376}));
  form.SetClientHeight(400);
  EXPECT_EQ(client->BoundsRect(), (RECT{0, 24, 293, 400}));
  // A hidden control gives up its strip, and the filling panel grows to the top edge.
  bar->Hide();
  EXPECT_EQ(client->BoundsRect(), (RECT{0, 0, 293, 400}));
  bar->Show();
  bar->SetHeight(30);
  EXPECT_EQ(client->Top(), 30);
}

TEST(Forms, ARepaintPaintsAtOnce) {
  TFormsScope scope;
  TTestDialog form(Application);
  const HWND edit = form.Edit->Handle();
  // Marks the control as needing paint without painting it; Repaint then does the work before
  // returning, with no message processing between. The count of 1 covers both calls.
  form.Edit->Invalidate();
  EXPECT_TRUE(GetUpdateRect(edit, nullptr, nullptr));
  form.Edit->Repaint();
  EXPECT_FALSE(GetUpdateRect(edit, nullptr, nullptr));
  EXPECT_EQ(form.Edit->PaintCount(), 1);
}

TEST(Forms, TheScreenKeepsCursorsByIndex) {
  TFormsScope scope;
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_EQ(Screen->Cursors(crDefault), arrow);
  EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(Screen->Cursors(5), arrow); // nothing there: the default cursor
  const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  Screen->SetCursors(5, hand);
  EXPECT_EQ(Screen->Cursors(5), hand);
  // Storing 0 empties the slot, which brings back the fallback to the default cursor.
  Screen->SetCursors(5, 0);
  EXPECT_EQ(Screen->Cursors(5), arrow);
}

} // namespace
