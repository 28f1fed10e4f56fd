/*
 * Presents the checker to the host as one add-on with one menu macro and ties the life of the
 * checker window to it. The constructor fills the macro table and loads its picture, and
 * GetMacroAttrs adds the table to the host's list. ExecuteMacro makes the window on demand in the
 * global OrbiskForm; Notify and the destructor look at that same global, so it must be null
 * whenever no window exists.
 */
#include "app/OrbiskAddOn.h"

#include "app/OrbiskFrm.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/ModuleInstance.h"
#include "platform/vcl/Graphics.h"
#include "platform/winapi/Bitmaps.h"

#include <cctype>

TR7MacroAttrs OrbiskMacros[1] = {};
TOrbiskAddOn* OrbiskAddOnInstance = nullptr;

namespace {

TR7MacroAttrs OrbiskMacro() {
  TR7MacroAttrs macro{};
  macro.MacroId = 0;
  macro.Name.Assign("Orbisk");
  macro.Caption.Assign(Cp1251("Проверка объекта"));
  // The first letter is the Cyrillic capital Es; "&" marks the accelerator.
  macro.MenuPath.Assign(Cp1251("С&ервис\\Проверка объекта"));
  macro.Reserved = 0;
  macro.Group.Assign(Cp1251("Сервис"));
  macro.Category.Assign(Cp1251("Сервис"));
  macro.Bitmap = 0;
  return macro;
}

AnsiString UpperCase(AnsiString text) {
  // The step through unsigned char is needed because toupper is undefined for negative values,
  // which letters above 127 have where char is signed.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

} // namespace

TOrbiskAddOn::TOrbiskAddOn()
    : TR7CustomAddon(OrbiskAddOnClassID, Cp1251("Проверка объекта"),
                     Cp1251("ГИС Расширение Проверка объекта"), evObjectDeleted + evObjectChanged) {
  OrbiskMacros[0] = OrbiskMacro();
  OrbiskMacros[0].Bitmap = LoadBitmap(HInstance(), UpperCase(OrbiskMacros[0].Name.Text()).c_str());
}

TOrbiskAddOn::~TOrbiskAddOn() {
  // The window's destructor still calls the host through this add-on, so it has to run while the
  // add-on is whole. It also resets OrbiskForm.
  if (OrbiskForm != nullptr && OrbiskForm->AddOn() == this)
    delete OrbiskForm;
  if (OrbiskMacros[0].Bitmap != 0) {
    DeleteObject(OrbiskMacros[0].Bitmap);
    OrbiskMacros[0].Bitmap = 0;
  }
}

void TOrbiskAddOn::GetMacroAttrs(TR7MacroAttrsList& List) {
  TR7CustomAddon::GetMacroAttrs(List);
  for (const TR7MacroAttrs& macro : OrbiskMacros)
    List.Add(macro);
}

void TOrbiskAddOn::ExecuteMacro(int32_t Index, int32_t) {
  if (Index != 0)
    return;
  // Closing the window frees it and its destructor nulls the global, so the next call makes a new
  // one; a window still open is just shown again.
  if (OrbiskForm == nullptr)
    OrbiskForm = new TOrbiskForm(Application, this);
  OrbiskForm->Show();
}

void TOrbiskAddOn::Notify(int32_t Event, IR7ParamsList* Params) {
  if (OrbiskForm == nullptr || (Event != evObjectDeleted && Event != evObjectChanged))
    return;
  TR7String255 item{};
  TR7ParamsList(Params).GetItem(4, item);
  const TR7ID id = TR7ID::From(item.Text());
  if (Event == evObjectDeleted)
    OrbiskForm->ObjectDeleted(id);
  else
    OrbiskForm->ObjectChanged(id);
}

bool TOrbiskAddOn::SaveBitmap(IStream* Stream, HBITMAP Bitmap) {
  if (Bitmap == 0)
    return false;
  SaveBitmapToOleStream(Bitmap, Stream);
  return true;
}

int32_t CheckOleResult(int32_t HResult, const AnsiString& Msg) {
  // Negative values are the failures of an HRESULT; S_FALSE, which is 1, passes as success.
  if (HResult < 0)
    throw Exception(Msg);
  return HResult;
}

void SaveBitmapToOleStream(HBITMAP Bitmap, IStream* Stream) {
  TBitmap bitmap;
  // From here the TBitmap would delete the handle when it is destroyed. The guard below is
  // declared later and so destroyed earlier, which takes the handle out in time.
  bitmap.SetHandle(Bitmap);
  // The handle goes back to its owner on every way out.
  struct THandleBack {
    TBitmap& Bitmap;
    ~THandleBack() { Bitmap.ReleaseHandle(); }
  } back{bitmap};
  // The image goes to memory first because its length has to be written ahead of its bytes.
  TMemoryStream image;
  bitmap.SaveToStream(image);
  const int32_t size = static_cast<int32_t>(image.Size());
  const AnsiString message = Cp1251("Ошибка при записи в OLE-поток");
  CheckOleResult(Stream->Write(&size, sizeof size, nullptr), message);
  CheckOleResult(Stream->Write(image.Memory(), static_cast<uint32_t>(size), nullptr), message);
}

void OrbiskAddOnInitialization() {
  OrbiskAddOnInstance = new TOrbiskAddOn;
}

void OrbiskAddOnFinalization() {
  delete OrbiskAddOnInstance;
}
