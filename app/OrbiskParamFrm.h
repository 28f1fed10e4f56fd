// The parameter dialog of a check run (where to search, within which bounds, the near-points
// distance) and the module-wide check parameters it remembers between runs.
#pragma once

#include "addon/DllForm.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>

enum TSearchScope : uint8_t { ssSelected = 0, ssLayer = 1, ssMap = 2, ssAll = 3 };

// The answers of the last parameter dialog, kept while the module is loaded and never stored.
struct TCheckParams {
  TSearchScope SearchScope = ssSelected;
  // 0 the visible area of the map view, 1 the whole territory.
  int32_t SearchBounds = 0;
  double NearDistance = 0.1;
};
extern TCheckParams CheckParams;

// Puts the parameters back to their values at load.
void OrbiskParamFrmInitialization();

class TOrbiskParamForm : public TDllForm {
public:
  // The scope of the selected objects is offered only with SelectionNotEmpty.
  TOrbiskParamForm(TComponent* AOwner, bool SelectionNotEmpty);

  TSearchScope GetSearchScope() const { return CheckParams.SearchScope; }
  // The distance's text as a number; EConvertError when it is none.
  double GetNearDistance() const;
  // The bounds choice is the visible area (also while the choice is disabled).
  bool IsVisibleAreaOnly() const;

  // Stores the distance, the bounds and the scope; a distance that is no number stores nothing
  // and keeps the dialog open, the conversion error going to the user.
  void OkButtonClick(TObject* Sender);
  // Stores the scope at once and offers the bounds for every scope but the selected objects.
  void SearchModeRadioButtonClick(TObject* Sender);
  TRadioButton* GetScopeButton(int32_t Scope) const;
  // The last checked scope button wins; none checked leaves the scope as it was.
  void ReadSearchScope();

  TButton* OkButton;
  TButton* Button2;
  TRadioGroup* RectRadioGroup;
  TEdit* LimitEdit;
  TLabel* Label1;
  TGroupBox* GroupBox1;
  TRadioButton* SelectedRadioButton;
  TRadioButton* LayerRadioButton;
  TRadioButton* MapRadioButton;
  TRadioButton* AllRadioButton;
};
