// A pointer list that owns the objects it holds.
#pragma once

#include "platform/rtl/Classes.h"

#include <cstdint>

// Clearing or destroying the list frees its items, last to first; nil items are allowed and
// skipped. Deleting or extracting an item through the inherited operations does not free it.
// C++ destructors do not dispatch to overrides: a class that overrides Removed or FreeItem
// calls Clear in its own destructor.
class TObjectList : public TList {
public:
  ~TObjectList() override;

  // The inherited add, then Added for an item that is not nil.
  int32_t Add(TObject* item);
  // Each item leaves the list before Removed and FreeItem see it; the count is read again
  // before each step, so a destructor may remove further items.
  void Clear() override;

protected:
  virtual void Added(TObject* item);
  virtual void Removed(TObject* item);
  virtual void FreeItem(TObject* item);
};
