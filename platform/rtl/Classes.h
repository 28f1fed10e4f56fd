// Containers, persistent objects, streams and the filer of the run-time library.
#pragma once

#include "platform/rtl/BlockSequence.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The name of the object's own (most derived) class, without namespace qualifiers: what the
// run-time library reports as ClassName.
AnsiString ClassNameOf(const TObject& obj);

using TNotifyEvent = std::function<void(TObject* Sender)>;

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EFilerError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
public:
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
public:
  using EFilerError::EFilerError;
};

// A list of untyped pointers; it owns nothing it points to.
class TList : public TObject {
public:
  using TListSortCompare = int (*)(void* item1, void* item2);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Capacity() const { return FCapacity; }
  // Raises EListError "List capacity out of bounds (%d)" for a capacity below Count.
  void SetCapacity(int32_t capacity);

  // Index checks raise EListError "List index out of bounds (%d)".
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void* operator[](int32_t index) const { return Get(index); }

  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void Delete(int32_t index);
  // Removes the first occurrence; the result is its former index or -1.
  int32_t Remove(void* item);
  // Removes the first occurrence and hands it back, or nullptr when absent.
  void* Extract(void* item);
  int32_t IndexOf(void* item) const;
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  // Virtual so that owning lists can free their items first; also releases the memory.
  virtual void Clear();
  void Sort(TListSortCompare compare);

private:
  [[noreturn]] static void IndexError(int32_t index);
  void Grow();

  std::vector<void*> FItems;
  int32_t FCapacity = 0;
};

class TFiler;

// An object that can copy itself to and from others and define streamed properties.
class TPersistent : public TObject {
public:
  // Source->AssignTo(this); nil is refused like any other source nobody can assign.
  virtual void Assign(TPersistent* source);
  AnsiString ClassName() const { return ClassNameOf(*this); }

protected:
  friend class TReader;
  friend class TWriter;

  // The base refuses: EConvertError "Cannot assign a <this class> to a <Dest's class>".
  virtual void AssignTo(TPersistent* dest);
  virtual void DefineProperties(TFiler& filer);
  // EConvertError "Cannot assign a <Source's class or nil> to a <this class>".
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// An abstract list of text lines with an object attached to each.
class TStrings : public TPersistent {
public:
  virtual int32_t Count() const = 0;
  // Index checks raise EStringListError "List index out of bounds (%d)".
  virtual AnsiString Get(int32_t index) const = 0;
  virtual void Put(int32_t index, const AnsiString& s) = 0;
  virtual TObject* GetObject(int32_t index) const = 0;
  virtual void PutObject(int32_t index, TObject* obj) = 0;

  int32_t Add(const AnsiString& s) { return AddObject(s, nullptr); }
  // Appends; the result is the new line's index.
  virtual int32_t AddObject(const AnsiString& s, TObject* obj);
  void AddStrings(const TStrings& strings);
  virtual void Insert(int32_t index, const AnsiString& s) = 0;
  void InsertObject(int32_t index, const AnsiString& s, TObject* obj);
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
  virtual int32_t IndexOf(const AnsiString& s) const;
  int32_t IndexOfObject(const TObject* obj) const;

  // Copies the lines and their objects of another TStrings; others go to AssignTo.
  void Assign(TPersistent* source) override;

protected:
  // Locale-aware comparison, case-insensitive: negative, 0 or positive.
  virtual int32_t CompareStrings(const AnsiString& s1, const AnsiString& s2) const;
};

// Lines with objects in one array; unsorted or kept sorted with a duplicates policy.
class TStringList : public TStrings {
public:
  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  AnsiString Get(int32_t index) const override;
  // Sorted lists refuse Put and Insert: EStringListError "Operation not allowed on sorted list".
  void Put(int32_t index, const AnsiString& s) override;
  TObject* GetObject(int32_t index) const override;
  void PutObject(int32_t index, TObject* obj) override;

  // Sorted: at the position that keeps the order; an equal line already there is returned
  // (dupIgnore), inserted before the first equal one (dupAccept) or refused with
  // EStringListError "String list does not allow duplicates" (dupError).
  int32_t AddObject(const AnsiString& s, TObject* obj) override;
  void Insert(int32_t index, const AnsiString& s) override;
  void Delete(int32_t index) override;
  void Clear() override;
  int32_t IndexOf(const AnsiString& s) const override;
  // Binary search of a sorted list: True when found; Index is the line found (the first of equal
  // ones under dupAccept) or the position that keeps the order.
  bool Find(const AnsiString& s, int32_t& index) const;
  void Sort();

  bool Sorted() const { return FSorted; }
  // Switching it on sorts the lines.
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // Re-sorts a sorted list under the new comparison.
  void SetCaseSensitive(bool value);

protected:
  int32_t CompareStrings(const AnsiString& s1, const AnsiString& s2) const override;

private:
  struct TStringItem {
    AnsiString FString;
    TObject* FObject = nullptr;
  };

  void CheckIndex(int32_t index) const;
  void SortItems();
  void InsertItem(int32_t index, const AnsiString& s, TObject* obj);
  bool FindNearLastChange(const AnsiString& s, int32_t& index, bool& found) const;

  // In place, so that a line costs no allocation of its own (nothing hands out an item's
  // address), and in blocks, so that a line added or deleted anywhere moves only the lines of
  // its block.
  TBlockSequence<TStringItem> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
};

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position.
class TStream : public TObject {
public:
  // Transfer at most Count bytes at the position and advance it; the result is the bytes moved.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // The result is the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t value) { Seek(value, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t value) = 0;

  // All or nothing for the caller: a short transfer raises EReadError "Stream read error" or
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
};

// A stream over a growable block of memory. The position may lie beyond the end: reading there
// gives nothing, writing there fills the gap with zero bytes.
class TMemoryStream : public TStream {
public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  // Shrinking below the position moves the position to the new end.
  void SetSize(int64_t value) override;
  void Clear();

  // Valid until the size changes.
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

using TStreamProc = std::function<void(TStream& stream)>;

// Streams the properties that a persistent object defines for itself.
class TFiler : public TObject {
public:
  explicit TFiler(TStream& stream) : FStream(stream) {}

  // A property held as raw bytes; HasData False means it is not written at all.
  virtual void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;

protected:
  TStream& FStream;
};

// Each property is its name (a length byte and the characters), the value type byte vaBinary,
// a signed 32-bit little-endian byte count and the bytes; a zero byte ends the list.
class TWriter : public TFiler {
public:
  using TFiler::TFiler;

  void WriteProperties(TPersistent& instance);
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;
};

class TReader : public TFiler {
public:
  using TFiler::TFiler;

  // A property the instance does not define raises EReadError "Property %s does not exist"; a
  // malformed one EReadError "Invalid property value".
  void ReadProperties(TPersistent& instance);
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

private:
  AnsiString FPropName;
  bool FPropHandled = false;
};
