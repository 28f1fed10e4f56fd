/*
 * Keeps records of one fixed byte size in a single contiguous, growing block, with optional
 * sorting, duplicate handling and binary streaming. TListBase counts nested updates so that a
 * batch of changes raises one event before and one after; TRecList brackets its edits with these
 * calls. In a sorted list Find supplies both the lookup and the insert position, so the records
 * must stay in the order that Compare defines. Growth may move the block, so a pointer to a record
 * does not outlive an insertion.
 */
#include "Libraries/DiZor/RecLists.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "Libraries/DiZor/XLists.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The streamed count is a signed 16-bit value.
constexpr int32_t MaxStreamedRecords = 32767;

// ReadBuffer and WriteBuffer take a 32-bit count; a block of records may be larger.
void ReadBytes(TStream& stream, uint8_t* dst, size_t n) {
  // 32767 records of 100000 bytes make 3276700000 bytes, which go as chunks of 2147483647 and
  // 1129216353.
  while (n > 0) {
    const auto chunk = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    stream.ReadBuffer(dst, chunk);
    dst += chunk;
    n -= static_cast<size_t>(chunk);
  }
}

void WriteBytes(TStream& stream, const uint8_t* src, size_t n) {
  while (n > 0) {
    const auto chunk = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    stream.WriteBuffer(src, chunk);
    src += chunk;
    n -= static_cast<size_t>(chunk);
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TListBase

void TListBase::BeginUpdate() {
  // Changing is silent while the count is above zero, so it must run before the increment;
  // EndUpdate likewise decrements before calling Changed. Each BeginUpdate needs its EndUpdate, or
  // the events stay off.
  if (FUpdateCount == 0)
    Changing();
  ++FUpdateCount;
}

void TListBase::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount == 0)
    Changed();
}

void TListBase::Changing() {
  if (FUpdateCount == 0 && FOnChanging)
    FOnChanging(this);
}

void TListBase::Changed() {
  if (FUpdateCount == 0 && FOnChange)
    FOnChange(this);
}

void TListBase::SetSorted(bool value) {
  if (value == FSorted)
    return;
  // Sort returns at once when FSorted is set, so the flag may change only afterwards. Switching it
  // off leaves the records in their present order.
  if (value)
    Sort();
  FSorted = value;
}

void TListBase::Sort() {
  if (FSorted || FCount <= 1)
    return;
  BeginUpdate();
  try {
    QuickSort(0, FCount - 1);
  } catch (...) {
    // Compare may throw during the sort; the update count must be restored before the exception
    // goes on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TRecList

TRecList::TRecList(int32_t recSize) : FRecSize(recSize) {}

TRecList::~TRecList() {
  std::free(FData);
}

// Tests the whole capacity, not just the used records. std::less_equal is used because the
// built-in comparison of pointers into unrelated blocks has no specified result.
bool TRecList::InBlock(const void* p) const {
  const std::less_equal<const void*> le;
  return FData != nullptr && le(FData, p) && !le(Rec(FCapacity), p);
}

int32_t TRecList::Add(const void* rec) {
  int32_t index = Count();
  // Find sets index even when it finds nothing, and that is where the record belongs. In an
  // unsorted list the record goes to the end and duplicates are not looked for.
  if (Sorted() && Find(rec, index)) {
    if (Duplicates() == dupIgnore)
      return index;
    if (Duplicates() == dupError)
      throw EArray(Cp1251("Значение уже имеется в списке"));
  }
  Changing();
  Insert(index, rec);
  Changed();
  return index;
}

// Accepts an index from 0 to Count, the latter appending. The sort order is not checked: in a
// sorted list the caller must pass the position Find gave.
void TRecList::Insert(int32_t index, const void* rec) {
  CheckArrayIndex(index, Count() + 1);
  // A record of this very list would move with the block or under the shift.
  std::vector<uint8_t> own;
  if (InBlock(rec)) {
    const auto* p = static_cast<const uint8_t*>(rec);
    own.assign(p, p + FRecSize);
    rec = own.data();
  }
  Changing();
  if (Count() >= FCapacity)
    SetCapacity(Count() + FDelta);
  // The ranges overlap, hence memmove. With 5 records and index 2, records 2 to 4 move to 3 to 5.
  if (index < Count())
    std::memmove(Rec(index + 1), Rec(index),
                 static_cast<size_t>(Count() - index) * static_cast<size_t>(FRecSize));
  if (FRecSize > 0)
    std::memcpy(Rec(index), rec, static_cast<size_t>(FRecSize));
  SetCount(Count() + 1);
  Changed();
}

void TRecList::Clear() {
  // The block is not freed here, so later insertions can reuse its capacity.
  Changing();
  SetCount(0);
  Changed();
}

void TRecList::Exchange(int32_t i, int32_t j) {
  CheckArrayIndex(i, Count());
  CheckArrayIndex(j, Count());
  Changing();
  if (i != j)
    SwapBytes(Rec(i), Rec(j), FRecSize);
  Changed();
}

// Gives -1 when nothing matches. With duplicates accepted, both the binary and the linear search
// give the first equal record.
int32_t TRecList::IndexOf(const void* rec) const {
  if (Sorted()) {
    int32_t index = 0;
    return Find(rec, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (Compare(rec, Rec(i)) == 0)
      return i;
  return -1;
}

// Binary search for the first record not less than rec. With duplicates accepted it goes on to the
// left after a match: in 1, 3, 3, 5 a search for 3 gives index 1, and one for 4 gives false with
// index 3.
bool TRecList::Find(const void* rec, int32_t& index) const {
  bool found = false;
  int32_t l = 0;
  int32_t h = Count() - 1;
  while (l <= h) {
    const int32_t i = l + (h - l) / 2;
    const int32_t c = Compare(Rec(i), rec);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        // h is already i - 1, so setting l to i ends the loop with index on the match.
        if (Duplicates() != dupAccept)
          l = i;
      }
    }
  }
  index = l;
  return found;
}

int32_t TRecList::Compare(const void* p1, const void* p2) const {
  return FOnCompare != nullptr ? FOnCompare(p1, p2) : CompareBytes(p1, p2, FRecSize);
}

void TRecList::SetCapacity(int32_t n) {
  // The capacity may shrink but never below the records held, so a request of Count or less does
  // nothing.
  if (n <= Count())
    return;
  // realloc to 0 bytes would free the block and answer nil, so a list of empty records keeps
  // one byte.
  const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(FRecSize);
  // The result goes to a local first: when realloc fails the old block is still valid and still
  // owned by FData.
  void* block = std::realloc(FData, std::max<size_t>(bytes, 1));
  if (block == nullptr)
    throw EOutOfMemory("Out of memory");
  FData = static_cast<uint8_t*>(block);
  FCapacity = n;
}

// Passes ownership to the caller, who must release the block with std::free. Count and capacity
// are reset, so read them beforehand.
void* TRecList::ReleaseBlock() {
  void* block = FData;
  FData = nullptr;
  FCapacity = 0;
  SetCount(0);
  return block;
}

// The block must come from malloc or realloc, since this list later reallocates or frees it. The
// count stays 0 whatever the block holds.
void TRecList::AdoptBlock(void* block, int32_t capacity) {
  if (Count() > 0)
    throw EArray(Cp1251("Список не пуст (TRecList.AdoptBlock)"));
  std::free(FData);
  FData = static_cast<uint8_t*>(block);
  FCapacity = capacity;
}

void TRecList::QuickSort(int32_t l, int32_t r) {
  const uint8_t* mid = Rec(l + (r - l) / 2);
  // The pivot is a copy because Exchange may move the middle record while the scans still compare
  // against it.
  const std::vector<uint8_t> pivot(mid, mid + FRecSize);
  int32_t i = l;
  int32_t j = r;
  do {
    // The bounds matter only for a compare that is no order (one that answers only "equal" or
    // "different", or a NaN): the pivot then is no sentinel and the scans would leave the range.
    while (i < r && Compare(Rec(i), pivot.data()) < 0)
      ++i;
    while (j > l && Compare(Rec(j), pivot.data()) > 0)
      --j;
    if (i <= j) {
      Exchange(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j)
    QuickSort(l, j);
  if (i < r)
    QuickSort(i, r);
}

void TRecList::AssignTo(TPersistent* dest) {
  auto* list = dynamic_cast<TRecList*>(dest);
  if (list == nullptr) {
    TListBase::AssignTo(dest);
    return;
  }
  // Clearing first would lose the records of a list assigned to itself.
  if (list == this)
    return;
  // Checked before the destination is touched, so a mismatch leaves its records alone. Sorted flag
  // and compare callback are not copied.
  if (list->FRecSize != FRecSize)
    throw EArray(Format(Cp1251("Не совпадает размер записи: %d и %d (TRecList.AssignTo)"),
                        {FRecSize, list->FRecSize}));
  list->BeginUpdate();
  try {
    list->Clear();
    list->SetCapacity(Count());
    if (Count() > 0 && FRecSize > 0)
      std::memcpy(list->FData, FData, static_cast<size_t>(Count()) * static_cast<size_t>(FRecSize));
    list->SetCount(Count());
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

void TRecList::DefineProperties(TFiler& filer) {
  TListBase::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Items", [this](TStream& stream) { ReadItems(stream); },
      [this](TStream& stream) { WriteItems(stream); }, Count() > 0);
}

void TRecList::ReadItems(TStream& stream) {
  BeginUpdate();
  try {
    uint8_t bytes[2];
    stream.ReadBuffer(bytes, 2);
    // Low byte first: the bytes 2C 01 give 300. Values from 8000 hex up turn negative and are
    // refused.
    const auto n = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
    if (n < 0)
      throw EReadError(Format(Cp1251("Неверное число записей в потоке: %d"), {n}));
    // Read everything before touching the block, so that a short stream leaves the records.
    std::vector<uint8_t> records(static_cast<size_t>(n) * static_cast<size_t>(FRecSize));
    ReadBytes(stream, records.data(), records.size());
    // When n is not above the present count this does nothing, and the existing block is already
    // large enough.
    SetCapacity(n);
    // Records of no bytes leave the vector without a block: there is nothing to copy.
    if (!records.empty())
      std::memcpy(FData, records.data(), records.size());
    SetCount(n);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TRecList::WriteItems(TStream& stream) const {
  // Checked before anything is written, so an oversized list leaves no partial data in the stream.
  if (Count() > MaxStreamedRecords)
    throw EWriteError(Format(Cp1251("Слишком много записей для потока: %d, не более %d"),
                             {Count(), MaxStreamedRecords}));
  const auto n = static_cast<uint16_t>(Count());
  const uint8_t bytes[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  stream.WriteBuffer(bytes, 2);
  if (Count() > 0)
    WriteBytes(stream, FData, static_cast<size_t>(Count()) * static_cast<size_t>(FRecSize));
}
