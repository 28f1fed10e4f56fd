// Checked releases of the run-time library's counted objects.
#pragma once

#include "platform/com/Com.h"
#include "platform/rtl/System.h"

#include <concepts>
#include <cstdint>

// S := the object's class name, or "Не известно" when it cannot be read (a nil object).
void GetClassNameSafe(const TObject* obj, AnsiString& s);
// A count below 1 raises EAssertionFailed: "Объект не инициализирован, имя класса "<name>"".
void CheckRefCount(int32_t refCount, const TObject* obj);
// Nil: nothing; else CheckRefCount with its count, then one release.
void ReleaseRef(TInterfacedObject* obj);

// Releases Obj once when it is a TInterfacedObject (after CheckRefCount), then sets it to nil
// whatever it is. Nil: nothing.
template <std::derived_from<TObject> T> void ReleaseAndNil(T*& obj) {
  if (obj == nullptr)
    return;
  if (auto* counted = dynamic_cast<TInterfacedObject*>(static_cast<TObject*>(obj)))
    ReleaseRef(counted);
  obj = nullptr;
}
