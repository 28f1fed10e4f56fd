// The progress dialog of a long operation: up to three levels, each a text over a bar, and a
// stop button. Its stop check is where the operation lets the thread's queue be served, at most
// once every half second, and where a confirmed stop unwinds the operation silently.
#pragma once

#include "addon/DllForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>

// Half a second as a fraction of a day.
constexpr double QueuePassInterval = 0.5 / 86400;

// The time of day of the last queue pass.
extern TDateTime LastTime;
// Sets LastTime to the time of day.
void CheckingProgressFrmInitialization();

// Serves the queue when more than half a second has passed since the last pass (as a time of
// day, so just after midnight it always has).
void ProcessMessagesThrottled();

class TCheckingProgressForm : public TDllForm {
public:
  // Laid out for BarCount pairs: 1 or 2 hide the others; any other count shows all three.
  TCheckingProgressForm(TComponent* AOwner, int32_t BarCount);

  using TDllForm::SetPosition;
  using TDllForm::SetText;
  void SetMax(int32_t Level, int32_t Value);
  void SetPosition(int32_t Level, int32_t Value);
  void SetText(int32_t Level, const AnsiString& Text);
  // Level 0 the first pair, 1 the second, any other the third.
  TProgressBar* GetBar(int32_t Level) const;
  TLabel* GetLabel(int32_t Level) const;

  // Serves the queue (throttled); raises EAbort once the stop is confirmed. A nil dialog does
  // nothing at all.
  static void CheckStop(TCheckingProgressForm* Dialog);
  void CheckStop() { CheckStop(this); }

  // Asks whether to stop, unless a stop is confirmed already.
  void StopButtonClick(TObject* Sender);
  // The same question; the dialog closes only once the stop is confirmed.
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  int32_t BarCount() const { return FBarCount; }
  bool Stopped() const { return FStopped; }

  TProgressBar* ProgressBar1;
  TProgressBar* ProgressBar2;
  TProgressBar* ProgressBar3;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TButton* StopButton;

private:
  int32_t FBarCount;
  bool FStopped = false;
};
