// The check options dialog: one box per check switch, errors in one group and warnings in the
// other; OK writes the boxes back into the switches.
#pragma once

#include "addon/DllForm.h"
#include "platform/vcl/StdCtrls.h"

class TOrbiskOpionsForm : public TDllForm {
public:
  explicit TOrbiskOpionsForm(TComponent* AOwner);

  // Every box := its switch.
  void FormCreate(TObject* Sender);
  // Every switch := its box.
  void OkButtonClick(TObject* Sender);

  TGroupBox* GroupBox1;
  TCheckBox* NoShapesCheckBox;
  TCheckBox* EmptyShapesCheckBox;
  TCheckBox* AllShapesAreEmptyCheckBox;
  TCheckBox* FirstCommandIsCloseByCheckBox;
  TCheckBox* SamePointsCheckBox;
  TCheckBox* SelfIntersectCheckBox;
  TCheckBox* OneCommandCheckBox;
  TCheckBox* SmallObjectCheckBox;
  TGroupBox* GroupBox2;
  TCheckBox* NoGeometryShapesCheckBox;
  TCheckBox* VertexMinExceedCheckBox;
  TCheckBox* VertexMaxExceedCheckBox;
  TCheckBox* NearPointsCheckBox;
  TButton* OkButton;
  TButton* CancelButton;
  TCheckBox* TwoCloseByNeighboursCheckBox;
  TCheckBox* EdgeIsUsedTwiceCheckBox;
  TCheckBox* DifferentSegmentsCheckBox;
};
