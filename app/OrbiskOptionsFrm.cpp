/*
 * Builds the options dialog from one table and copies the check switches between its boxes and the
 * shared CheckOptions. Each table row ties a box member to a switch member, so creating, loading
 * and storing walk the same rows and stay in step. The constructor makes the groups and buttons,
 * then the boxes, then sets the tab orders, and last runs the creation event that loads the
 * switches. Until OK is clicked the boxes are a working copy; Cancel has no handler here, so it
 * leaves CheckOptions alone.
 */
#include "app/OrbiskOptionsFrm.h"

#include "app/FormLayout.h"
#include "checks/CheckObjectGraph.h"

#include <algorithm>
#include <vector>

namespace {

// One box of the dialog: where it stands in its group and the switch it shows.
struct TBoxLayout {
  // A pointer to member, not to a box: the table is built before a form exists, and each use binds
  // it to the form at hand with this->*.
  TCheckBox* TOrbiskOpionsForm::*Field;
  const char* Name;
  bool Warning;
  // Measured from the top of the group, so both groups start at 24; rows stand 16 apart.
  int32_t Top;
  int32_t Width;
  // Counted separately in each group and need not follow Top: the box at 88 has order 8, so Tab
  // reaches it after the one at 152 with order 7.
  int32_t TabOrder;
  const char* Caption; // UTF-8
  bool TCheckOptions::*Switch;
};

using F = TOrbiskOpionsForm;
using O = TCheckOptions;

// Top to bottom; the single-command box keeps its own spelling of the kind's text.
const TBoxLayout Boxes[] = {
    {&F::NoShapesCheckBox, "NoShapesCheckBox", false, 24, 238, 0,
     "Объект не содержит ни одной формы", &O::NoShapes},
    {&F::EmptyShapesCheckBox, "EmptyShapesCheckBox", false, 40, 212, 1,
     "Объект содержит пустые формы", &O::EmptyShapes},
    {&F::AllShapesAreEmptyCheckBox, "AllShapesAreEmptyCheckBox", false, 56, 248, 2,
     "Объект содержит только пустые формы", &O::AllShapesAreEmpty},
    {&F::FirstCommandIsCloseByCheckBox, "FirstCommandIsCloseByCheckBox", false, 72, 180, 3,
     "Первая команда замкнуть", &O::FirstCommandIsCloseBy},
    {&F::TwoCloseByNeighboursCheckBox, "TwoCloseByNeighboursCheckBox", false, 88, 225, 8,
     "Две команды Замкнуть идут подряд", &O::TwoCloseByNeighbours},
    {&F::SamePointsCheckBox, "SamePointsCheckBox", false, 104, 131, 4, "Одинаковые точки",
     &O::SamePoints},
    {&F::SelfIntersectCheckBox, "SelfIntersectCheckBox", false, 120, 121, 5, "Самопересечение",
     &O::SelfIntersect},
    {&F::OneCommandCheckBox, "OneCommandCheckBox", false, 136, 206, 6,
     "В контуре всего одна комманда", &O::OneCommand},
    {&F::SmallObjectCheckBox, "SmallObjectCheckBox", false, 152, 183, 7, "Слишком маленький объект",
     &O::SmallObject},
    {&F::EdgeIsUsedTwiceCheckBox, "EdgeIsUsedTwiceCheckBox", false, 168, 173, 9,
     "Ребро обходится дважды", &O::EdgeIsUsedTwice},
    {&F::DifferentSegmentsCheckBox, "DifferentSegmentsCheckBox", false, 184, 261, 10,
     "Контур содержит разнородные сегменты", &O::DifferentSegments},
    {&F::NoGeometryShapesCheckBox, "NoGeometryShapesCheckBox", true, 24, 417, 0,
     "Объект не содержит форм со стилями, определяющими геометрию объекта", &O::NoGeometryShapes},
    {&F::VertexMinExceedCheckBox, "VertexMinExceedCheckBox", true, 40, 342, 1,
     "Количество вершин в форме меньше, чем минимальное", &O::VertexMinExceed},
    {&F::VertexMaxExceedCheckBox, "VertexMaxExceedCheckBox", true, 56, 349, 2,
     "Количество вершин в форме больше, чем максимальное", &O::VertexMaxExceed},
    {&F::NearPointsCheckBox, "NearPointsCheckBox", true, 72, 238, 3,
     "Точки расположены слишком близко", &O::NearPoints},
};

// The box's left edge inside its group, and its height.
constexpr int32_t BoxLeft = 16;
constexpr int32_t BoxHeight = 17;

// Sets the tab orders in ascending order, so that each control lands at its own.
void SetTabOrders(std::vector<std::pair<int32_t, TWinControl*>> controls) {
  // Setting a tab order moves the control among its siblings and shifts those in between. Going
  // upwards, positions 0 to k-1 are already settled when k is set, and the control comes from
  // behind them, so they stay put. The list is taken by value, so the sort leaves the caller's
  // copy alone.
  std::sort(controls.begin(), controls.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, control] : controls)
    control->SetTabOrder(order);
}

} // namespace

TOrbiskOpionsForm::TOrbiskOpionsForm(TComponent* AOwner) : TDllForm(AOwner) {
  LayOutDialog(*this, "OrbiskOpionsForm", "Настройки проверки", 461, 333);

  GroupBox1 = MakeControl<TGroupBox>(this, this, "GroupBox1", 8, 8, 333, 205, "Ошибки");
  GroupBox2 = MakeControl<TGroupBox>(this, this, "GroupBox2", 8, 224, 441, 97, "Предупреждения");
  OkButton = MakeControl<TButton>(this, this, "OkButton", 376, 16, 75, 23, "ОК");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TObject* sender) { OkButtonClick(sender); };
  CancelButton = MakeControl<TButton>(this, this, "CancelButton", 376, 48, 75, 23, "Отмена");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetTabOrders({{0, GroupBox1}, {1, GroupBox2}, {2, OkButton}, {3, CancelButton}});

  std::vector<std::pair<int32_t, TWinControl*>> errors, warnings;
  // The form owns each box, while the group is its parent and gives the origin of its coordinates.
  for (const TBoxLayout& box : Boxes) {
    TGroupBox* group = box.Warning ? GroupBox2 : GroupBox1;
    TCheckBox* control = MakeControl<TCheckBox>(this, group, box.Name, BoxLeft, box.Top, box.Width,
                                                BoxHeight, box.Caption);
    // Must be filled for every row before FormCreate runs, since that reads the box pointers
    // through the same members.
    this->*box.Field = control;
    (box.Warning ? warnings : errors).emplace_back(box.TabOrder, control);
  }
  SetTabOrders(errors);
  SetTabOrders(warnings);

  // Assigned before DoCreate, which raises the event; otherwise the boxes would open without the
  // current switches.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  DoCreate();
}

void TOrbiskOpionsForm::FormCreate(TObject*) {
  for (const TBoxLayout& box : Boxes)
    (this->*box.Field)->SetChecked(CheckOptions.*box.Switch);
}

void TOrbiskOpionsForm::OkButtonClick(TObject*) {
  for (const TBoxLayout& box : Boxes)
    CheckOptions.*box.Switch = (this->*box.Field)->Checked();
}
