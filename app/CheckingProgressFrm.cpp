/*
 * The dialog is built for three pairs, then the pairs beyond BarCount are hidden and the button
 * and the height move up after them. A running operation pushes its state in through SetMax,
 * SetPosition and SetText and calls CheckStop between steps. CheckStop serves the queue, where a
 * click or a close attempt may set FStopped, and turns that flag into EAbort. LastTime is one
 * variable for all callers, so they share a single throttle.
 */
#include "app/CheckingProgressFrm.h"

#include "app/FormLayout.h"
#include "platform/winapi/UserAgent.h"

#include <cmath>

TDateTime LastTime = 0;

void CheckingProgressFrmInitialization() {
  LastTime = Time();
}

void ProcessMessagesThrottled() {
  const TDateTime now = Time();
  double whole;
  // The day fraction is taken without its sign. Across midnight 0.00001 - 0.99999 gives 0.99998,
  // far above the interval of about 0.0000058, so the queue is served.
  if (std::fabs(std::modf(now - LastTime, &whole)) > QueuePassInterval) {
    // Stored before the queue is served, so a handler that comes back here from ProcessMessages
    // finds a fresh time and does not start a nested pass at once.
    LastTime = now;
    Application->ProcessMessages();
  }
}

namespace {

// The outer height is the stop button's top and this.
constexpr int32_t HeightBelowButton = 70;

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, int32_t top,
                  int32_t width) {
  auto* label = MakeControl<TLabel>(owner, parent, name, 16, top, width, 13);
  label->SetAnchors(akLeft | akTop | akRight);
  label->SetAutoSize(false);
  return label;
}

TProgressBar* MakeBar(TComponent* owner, TWinControl* parent, const char* name, int32_t top,
                      int32_t height) {
  auto* bar = MakeControl<TProgressBar>(owner, parent, name, 16, top, 433, height);
  bar->SetAnchors(akLeft | akTop | akRight);
  bar->Margins().Bottom = 12;
  return bar;
}

} // namespace

TCheckingProgressForm::TCheckingProgressForm(TComponent* AOwner, int32_t BarCount)
    : TDllForm(AOwner), FBarCount(BarCount) {
  LayOutDialog(*this, "CheckingProgressForm", "Процесс проверки объектов", 466, 204);
  ProgressBar1 = MakeBar(this, this, "ProgressBar1", 40, 17);
  ProgressBar2 = MakeBar(this, this, "ProgressBar2", 91, 16);
  ProgressBar3 = MakeBar(this, this, "ProgressBar3", 140, 16);
  Label1 = MakeLabel(this, this, "Label1", 21, 433);
  Label2 = MakeLabel(this, this, "Label2", 72, 430);
  Label3 = MakeLabel(this, this, "Label3", 121, 433);
  StopButton = MakeControl<TButton>(this, this, "StopButton", 195, 171, 75, 23, "Стоп");
  StopButton->SetCancel(true);
  StopButton->Margins().Top = 3;
  StopButton->OnClick = [this](TObject* sender) { StopButtonClick(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  DoCreate();

  TProgressBar* lastShown = nullptr;
  if (BarCount == 1) {
    for (TControl* hidden :
         {static_cast<TControl*>(ProgressBar2), static_cast<TControl*>(ProgressBar3),
          static_cast<TControl*>(Label2), static_cast<TControl*>(Label3)})
      hidden->Hide();
    lastShown = ProgressBar1;
  } else if (BarCount == 2) {
    ProgressBar3->Hide();
    Label3->Hide();
    lastShown = ProgressBar2;
  }
  // Stays null for three pairs, where the button keeps its top of 171. One pair gives a top of 40
  // + 17 + 12 + 3 = 72 and a form height of 142; two give 91 + 16 + 12 + 3 = 122 and 192.
  if (lastShown != nullptr)
    StopButton->SetTop(lastShown->Top() + lastShown->Height() + lastShown->Margins().Bottom +
                       StopButton->Margins().Top);
  SetHeight(StopButton->Top() + HeightBelowButton);
}

TProgressBar* TCheckingProgressForm::GetBar(int32_t Level) const {
  return Level == 0 ? ProgressBar1 : Level == 1 ? ProgressBar2 : ProgressBar3;
}

TLabel* TCheckingProgressForm::GetLabel(int32_t Level) const {
  return Level == 0 ? Label1 : Level == 1 ? Label2 : Label3;
}

void TCheckingProgressForm::SetMax(int32_t Level, int32_t Value) {
  TProgressBar* bar = GetBar(Level);
  bar->SetMin(0);
  bar->SetMax(Value);
}

void TCheckingProgressForm::SetPosition(int32_t Level, int32_t Value) {
  TProgressBar* bar = GetBar(Level);
  bar->SetMin(0);
  bar->SetPosition(Value);
  // Painted at once, because the operation holds the thread and a paint message would wait for the
  // next queue pass.
  bar->Repaint();
}

void TCheckingProgressForm::SetText(int32_t Level, const AnsiString& Text) {
  TLabel* label = GetLabel(Level);
  label->SetCaption(Text);
  label->Repaint();
}

void TCheckingProgressForm::CheckStop(TCheckingProgressForm* Dialog) {
  if (Dialog == nullptr)
    return;
  // The queue comes before the test, so a stop confirmed in this pass raises now and not one step
  // later.
  ProcessMessagesThrottled();
  if (Dialog->FStopped)
    throw EAbort(Cp1251("Операция была прервана пользователем"));
}

void TCheckingProgressForm::StopButtonClick(TObject*) {
  if (FStopped)
    return;
  FStopped = Application->MessageBox(Cp1251("Операция будет прервана. Завершить?"),
                                     Cp1251("Предупреждение"),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TCheckingProgressForm::FormCloseQuery(TObject* Sender, bool& CanClose) {
  StopButtonClick(Sender);
  CanClose = FStopped;
}
