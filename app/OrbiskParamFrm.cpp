/*
 * Asks where to check, within which bounds and at what distance, and keeps the answers in the
 * global CheckParams so that the next dialog opens with them. The constructor makes the controls,
 * then loads the remembered values and adjusts them to the current selection. The scope is written
 * to CheckParams as soon as a radio button is clicked, while bounds and distance wait for OK, so
 * Cancel undoes no change of scope.
 */
#include "app/OrbiskParamFrm.h"

#include "app/FormLayout.h"
#include "platform/rtl/SysUtils.h"

TCheckParams CheckParams;

void OrbiskParamFrmInitialization() {
  // Takes the defaults from the member initializers: selected objects, visible area, distance 0.1.
  CheckParams = TCheckParams{};
}

TOrbiskParamForm::TOrbiskParamForm(TComponent* AOwner, bool SelectionNotEmpty) : TDllForm(AOwner) {
  LayOutDialog(*this, "OrbiskParamForm", "Параметры проверки", 181, 248);

  // Made in the order of the tab list: OK, Cancel, bounds, distance, scope group.
  OkButton = MakeControl<TButton>(this, this, "OkButton", 8, 216, 75, 23, "OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TObject* sender) { OkButtonClick(sender); };
  Button2 = MakeControl<TButton>(this, this, "Button2", 96, 216, 75, 23, "Отмена");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  RectRadioGroup =
      MakeControl<TRadioGroup>(this, this, "RectRadioGroup", 8, 112, 161, 57, "Границы поиска");
  RectRadioGroup->SetItems({Cp1251("Видимая область"), Cp1251("Вся территория")});
  RectRadioGroup->SetItemIndex(0);
  LimitEdit = MakeControl<TEdit>(this, this, "LimitEdit", 56, 184, 113, 21, "");
  Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 187, 38, 13, "Допуск");
  GroupBox1 = MakeControl<TGroupBox>(this, this, "GroupBox1", 8, 8, 161, 97, "Искать ошибки");
  SelectedRadioButton = MakeControl<TRadioButton>(this, GroupBox1, "SelectedRadioButton", 8, 16,
                                                  145, 17, "В выделенных объектах");
  LayerRadioButton = MakeControl<TRadioButton>(this, GroupBox1, "LayerRadioButton", 8, 36, 145, 16,
                                               "В текущем слое");
  MapRadioButton = MakeControl<TRadioButton>(this, GroupBox1, "MapRadioButton", 8, 56, 145, 16,
                                             "В текущей карте");
  AllRadioButton = MakeControl<TRadioButton>(this, GroupBox1, "AllRadioButton", 8, 76, 145, 16,
                                             "Во всех картах");
  for (TRadioButton* button :
       {SelectedRadioButton, LayerRadioButton, MapRadioButton, AllRadioButton})
    button->OnClick = [this](TObject* sender) { SearchModeRadioButtonClick(sender); };
  OkButton->SetTabOrder(0);
  Button2->SetTabOrder(1);
  RectRadioGroup->SetTabOrder(2);
  LimitEdit->SetTabOrder(3);
  GroupBox1->SetTabOrder(4);
  DoCreate();

  SelectedRadioButton->SetEnabled(SelectionNotEmpty);
  // A remembered scope of selected objects can't be used when nothing is selected now. With
  // ssSelected stored and SelectionNotEmpty false, its button is disabled, so the scope becomes
  // ssLayer and that button is checked below. The replacement stays in CheckParams.
  if (!GetScopeButton(CheckParams.SearchScope)->Enabled())
    CheckParams.SearchScope = ssLayer;
  GetScopeButton(CheckParams.SearchScope)->SetChecked(true);
  RectRadioGroup->SetItemIndex(CheckParams.SearchBounds);
  // FloatToStr and StrToFloat use the same regional decimal separator, so the text shown can be
  // read back.
  LimitEdit->SetText(FloatToStr(CheckParams.NearDistance));
  // Brings the bounds group in line with the scope just loaded, without relying on a click.
  SearchModeRadioButtonClick(this);
}

double TOrbiskParamForm::GetNearDistance() const {
  return StrToFloat(LimitEdit->Text());
}

bool TOrbiskParamForm::IsVisibleAreaOnly() const {
  return RectRadioGroup->ItemIndex() == 0;
}

void TOrbiskParamForm::OkButtonClick(TObject*) {
  double distance;
  try {
    // Converted before anything is stored, so that bad or empty text leaves bounds and distance as
    // they were.
    distance = GetNearDistance();
  } catch (...) {
    // The button has already set the modal result: the dialog stays open.
    SetModalResult(mrNone);
    throw;
  }
  ReadSearchScope();
  CheckParams.SearchBounds = RectRadioGroup->ItemIndex();
  CheckParams.NearDistance = distance;
}

void TOrbiskParamForm::SearchModeRadioButtonClick(TObject*) {
  ReadSearchScope();
  // Disabling keeps the chosen item, so it is back in force when another scope is picked.
  RectRadioGroup->SetEnabled(CheckParams.SearchScope != ssSelected);
}

TRadioButton* TOrbiskParamForm::GetScopeButton(int32_t Scope) const {
  switch (Scope) {
  case ssLayer:
    return LayerRadioButton;
  case ssMap:
    return MapRadioButton;
  case ssAll:
    return AllRadioButton;
  // Takes ssSelected and any value outside the enumeration, so callers always get a button and
  // needn't test for nil.
  default:
    return SelectedRadioButton;
  }
}

void TOrbiskParamForm::ReadSearchScope() {
  for (int32_t scope = ssSelected; scope <= ssAll; ++scope)
    if (GetScopeButton(scope)->Checked())
      CheckParams.SearchScope = static_cast<TSearchScope>(scope);
}
