// Components: objects with an owner that frees them, a name and a tag.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <vector>

class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};
// A resource the module lacks: "Resource %s not found".
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};
// A class typecast (`as`) to a class the object is not of: "Invalid class typecast".
class EInvalidCast : public Exception {
public:
  using Exception::Exception;
};

class TComponent : public TPersistent {
public:
  // Enters the component into its owner's list; nil: nobody frees it but its maker.
  explicit TComponent(TComponent* AOwner);
  // Frees the owned components from the last to the first, then leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int32_t ComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  TComponent* Components(int32_t index) const { return FComponents.at(index); }
  // The owned component of that name (letter case ignored), or nil.
  TComponent* FindComponent(const AnsiString& name) const;

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value) { FName = value; }
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t value) { FTag = value; }
  // True from the start of the destructor.
  bool Destroying() const { return FDestroying; }

protected:
  void BeginDestroy() { FDestroying = true; }

private:
  void RemoveComponent(TComponent* component);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  AnsiString FName;
  intptr_t FTag = 0;
  bool FDestroying = false;
};

// `Obj as T`: the cast or EInvalidCast.
template <class T, class U> T* As(U* obj) {
  if (obj == nullptr)
    return nullptr;
  T* cast = dynamic_cast<T*>(obj);
  if (cast == nullptr)
    throw EInvalidCast("Invalid class typecast");
  return cast;
}
