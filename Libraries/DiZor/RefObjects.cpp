/*
 * Guards releases of counted objects: the count is tested first, and a count below 1 becomes an
 * exception naming the object's class instead of a release.
 */
#include "Libraries/DiZor/RefObjects.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

void GetClassNameSafe(const TObject* obj, AnsiString& s) {
  const AnsiString unknown = Cp1251("Не известно");
  if (obj == nullptr) {
    s = unknown;
    return;
  }
  try {
    s = ClassNameOf(*obj);
  } catch (...) {
    s = unknown;
  }
}

void CheckRefCount(int32_t refCount, const TObject* obj) {
  if (refCount >= 1)
    return;
  AnsiString name;
  GetClassNameSafe(obj, name);
  throw EAssertionFailed(Cp1251("Объект не инициализирован, имя класса ") + "\"" + name + "\"");
}

void ReleaseRef(TInterfacedObject* obj) {
  if (obj == nullptr)
    return;
  // Has to precede Release, which may destroy the object.
  CheckRefCount(obj->RefCount(), obj);
  obj->Release();
}
