/*
 * Erasure searches from the remembered place to the end, then wraps to the part before it, and
 * compacts once holes prevail.
 */
#include "host/LayerObjects.h"

#include <algorithm>

bool TLayerObjects::erase(const AnsiString& id) {
  const size_t from = std::min(FSearchFrom, FIds.size());
  if (!EraseIn(id, from, FIds.size()) && !EraseIn(id, 0, from))
    return false;
  // Of five places, the third hole leaves two ids and compacts, shifting positions that iterators
  // hold.
  if (FHoles > size())
    Compact();
  return true;
}

bool TLayerObjects::EraseIn(const AnsiString& id, size_t from, size_t to) {
  for (size_t at = from; at < to; ++at) {
    if (FHole[at] || FIds[at] != id)
      continue;
    FHole[at] = true;
    FIds[at] = AnsiString();
    ++FHoles;
    FSearchFrom = at + 1;
    return true;
  }
  return false;
}

void TLayerObjects::Compact() {
  size_t kept = 0;
  size_t searchFrom = 0;
  for (size_t at = 0; at < FIds.size(); ++at) {
    // The resume place becomes the count of ids kept before it.
    if (at == FSearchFrom)
      searchFrom = kept;
    if (FHole[at])
      continue;
    if (kept != at) {
      FIds[kept] = std::move(FIds[at]);
      FHole[kept] = false;
    }
    ++kept;
  }
  // The loop never meets a resume place at the very end.
  if (FSearchFrom >= FIds.size())
    searchFrom = kept;
  FIds.resize(kept);
  FHole.resize(kept);
  FHoles = 0;
  FSearchFrom = searchFrom;
}
