// Lists of fixed-size plain records stored back to back in one block, with an optional compare
// function, an optional sorted mode, suspendable change notifications and binary streaming.
#pragma once

#include "Libraries/DiZor/XLists.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <cstring>
#include <utility>

// The sorted mode, the duplicates policy and the notifications of a list.
class TListBase : public TPersistent {
public:
  // Nest: OnChanging fires on entering the outermost level, OnChange on leaving it, and the
  // changes made in between notify nobody.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  bool Sorted() const { return FSorted; }
  // Switching it on sorts the list.
  void SetSorted(bool value);
  // What adding an equal record to a sorted list does: dupIgnore returns the index of the one
  // already there, dupAccept inserts anyway, dupError fails.
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }
  const TNotifyEvent& OnChanging() const { return FOnChanging; }
  void SetOnChanging(TNotifyEvent handler) { FOnChanging = std::move(handler); }

  int32_t Count() const { return FCount; }
  // Only an unsorted list of more than one record is sorted.
  void Sort();

protected:
  // Notify only outside an update.
  void Changing();
  void Changed();
  virtual void QuickSort(int32_t l, int32_t r) = 0;
  void SetCount(int32_t count) { FCount = count; }
  // Whether a change would call a handler.
  bool Notifies() const { return FUpdateCount == 0 && (FOnChanging || FOnChange); }

private:
  int32_t FUpdateCount = 0;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
  int32_t FCount = 0;
};

// Negative, 0 or positive, like the bytes compare that stands in when none is set.
using TRecCompareProc = int32_t (*)(const void* p1, const void* p2);

// Records are plain bytes, moved and copied as raw memory and never constructed or finalised,
// so a record must hold nothing that needs its own clean-up. Records are passed by address and
// copied, never kept. Index errors raise EArray (CheckArrayIndex) and leave the list as it was.
class TRecList : public TListBase {
public:
  explicit TRecList(int32_t recSize);
  ~TRecList() override;

  // Index 0..Count-1; the address is valid until the block moves.
  void* GetItem(int32_t index) {
    if (index < 0 || index >= Count())
      CheckArrayIndex(index, Count());
    return Rec(index);
  }
  const void* GetItem(int32_t index) const {
    if (index < 0 || index >= Count())
      CheckArrayIndex(index, Count());
    return Rec(index);
  }
  // Unsorted: appends. Sorted: at the position Find gives; an equal record is handled by
  // Duplicates, dupError raising EArray "Значение уже имеется в списке".
  int32_t Add(const void* rec);
  // Add with its most common case inline, for lists filled by the million: an unsorted list with
  // room in its block and no handler to call. The record is copied within the block's capacity,
  // so one of the list's own records stays valid. Everything else goes through Add.
  int32_t Append(const void* rec) {
    const int32_t index = Count();
    if (Sorted() || index >= FCapacity || FRecSize == 0 || Notifies())
      return Add(rec);
    std::memmove(Rec(index), rec, static_cast<size_t>(FRecSize));
    SetCount(index + 1);
    return index;
  }
  // Append for a record type of exactly RecSize bytes, copied at its fixed size.
  template <class T> int32_t AppendRecord(const T& rec) {
    const int32_t index = Count();
    if (sizeof(T) != static_cast<size_t>(FRecSize) || Sorted() || index >= FCapacity || Notifies())
      return Add(&rec);
    // Through a copy, as Rec may be one of the list's own records.
    const T copy = rec;
    std::memcpy(Rec(index), &copy, sizeof(T));
    SetCount(index + 1);
    return index;
  }
  // Index 0..Count. The block grows by Delta records when full.
  void Insert(int32_t index, const void* rec);
  // Keeps the block and Capacity.
  void Clear();
  void Exchange(int32_t i, int32_t j);
  // Unsorted: the first equal record from the start; sorted: by Find. -1 when there is none.
  int32_t IndexOf(const void* rec) const;
  // Binary search: True when found; Index is the record found (the first of equal ones under
  // dupAccept) or the position that keeps the order.
  bool Find(const void* rec, int32_t& index) const;
  // OnCompare when set, else the first differing byte as unsigned decides.
  int32_t Compare(const void* p1, const void* p2) const;
  // Only a capacity above Count is taken; the records stay.
  void SetCapacity(int32_t n);
  // Hands the block over to the caller, who frees it with std::free, and leaves the list empty
  // without one; nullptr when it has none.
  void* ReleaseBlock();
  // An empty list takes over Block (from std::malloc) of Capacity records in place of its own;
  // a list with records refuses with EArray and keeps its block.
  void AdoptBlock(void* block, int32_t capacity);

  int32_t Capacity() const { return FCapacity; }
  int32_t Delta() const { return FDelta; }
  int32_t RecSize() const { return FRecSize; }
  TRecCompareProc OnCompare() const { return FOnCompare; }
  void SetOnCompare(TRecCompareProc compare) { FOnCompare = compare; }

  // The streamed form: a signed 16-bit little-endian count N, then N records of RecSize bytes.
  // Reading replaces the records; a negative count raises EReadError, and any failure leaves
  // the records and Count as they were. Writing more than 32767 records raises EWriteError
  // before anything is written.
  void ReadItems(TStream& stream);
  void WriteItems(TStream& stream) const;

protected:
  // Ascending by Compare; equal records may change places.
  void QuickSort(int32_t l, int32_t r) override;
  // To another record list of the same RecSize: copies the records only (Dest keeps its compare,
  // sorted mode, duplicates policy and events). Another RecSize raises EArray; any other Dest is
  // refused as TPersistent refuses.
  void AssignTo(TPersistent* dest) override;
  // The binary property "Items", stored only when Count > 0.
  void DefineProperties(TFiler& filer) override;

private:
  uint8_t* Rec(int32_t index) const {
    return FData + static_cast<size_t>(index) * static_cast<size_t>(FRecSize);
  }
  bool InBlock(const void* p) const;

  int32_t FDelta = 16;
  int32_t FCapacity = 0;
  int32_t FRecSize;
  uint8_t* FData = nullptr;
  TRecCompareProc FOnCompare = nullptr;
};
