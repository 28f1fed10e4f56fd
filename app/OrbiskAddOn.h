// The module's one add-on object: its identity, the one macro that opens the checker window,
// the host's notifications of deleted and changed objects passed on to that window, and the
// macro picture written into a host stream.
#pragma once

#include "addon/R7AddonD.h"
#include "platform/com/ActiveX.h"

#include <cstdint>

constexpr GUID OrbiskAddOnClassID = GUIDFromText("{E5CD1C11-453B-11D1-B5E9-00C058207692}");
// The notifications the add-on asks for.
constexpr int32_t evObjectDeleted = 128;
constexpr int32_t evObjectChanged = 256;

// The macro table; constant but for the picture, which the add-on loads.
extern TR7MacroAttrs OrbiskMacros[1];

class TOrbiskAddOn : public TR7CustomAddon {
public:
  // Loads the macro picture: the module's bitmap named by the macro's name in upper case; 0
  // when there is none.
  TOrbiskAddOn();
  // Frees the checker window first (it works through this add-on), then deletes the picture.
  ~TOrbiskAddOn() override;

  void GetMacroAttrs(TR7MacroAttrsList& List) override;
  // Macro 0 opens the checker window, making it when there is none; other indexes do nothing.
  void ExecuteMacro(int32_t Index, int32_t Param) override;
  // 128 and 256 go to the window while it exists, with item 4 of Params as the object's id.
  void Notify(int32_t Event, IR7ParamsList* Params) override;
  // False, writing nothing, for Bitmap 0.
  bool SaveBitmap(IStream* Stream, HBITMAP Bitmap) override;
};

extern TOrbiskAddOn* OrbiskAddOnInstance;

// Raises Exception(Msg) for a failure; answers any success as it is.
int32_t CheckOleResult(int32_t HResult, const AnsiString& Msg);
// A 32-bit byte count N, then the N bytes of the bitmap in BMP file format. The handle stays
// the caller's.
void SaveBitmapToOleStream(HBITMAP Bitmap, IStream* Stream);

// The last unit: creates the add-on; its finalisation, the first, frees it.
void OrbiskAddOnInitialization();
void OrbiskAddOnFinalization();
