#include "platform/rtl/Classes.h"

#include "platform/winapi/Windows.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

// Throws on every call, so the range checks that use it need no return afterwards.
void TList::IndexError(int32_t index) {
  throw EListError(Format("List index out of bounds (%d)", {index}));
}

// Grows in steps that widen with the list: from empty the capacity goes 4, 8, 12, 28, 44, 60, 76,
// and from then on by a quarter, so 76 becomes 95.
void TList::Grow() {
  int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + delta);
}

void TList::SetCapacity(int32_t capacity) {
  if (capacity < Count())
    throw EListError(Format("List capacity out of bounds (%d)", {capacity}));
  // reserve never shrinks the vector, so a lower capacity changes only FCapacity, the number Add
  // and Insert test. FCapacity is set afterwards, so a failed allocation leaves it as it was.
  FItems.reserve(static_cast<size_t>(capacity));
  FCapacity = capacity;
}

void* TList::Get(int32_t index) const {
  if (index < 0 || index >= Count())
    IndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TList::Put(int32_t index, void* item) {
  if (index < 0 || index >= Count())
    IndexError(index);
  FItems[static_cast<size_t>(index)] = item;
}

int32_t TList::Add(void* item) {
  if (Count() == FCapacity)
    Grow();
  FItems.push_back(item);
  return Count() - 1;
}

void TList::Insert(int32_t index, void* item) {
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count())
    IndexError(index);
  if (Count() == FCapacity)
    Grow();
  FItems.insert(FItems.begin() + index, item);
}

// Removes the pointer only; what it points to is not freed, and the capacity stays.
void TList::Delete(int32_t index) {
  if (index < 0 || index >= Count())
    IndexError(index);
  FItems.erase(FItems.begin() + index);
}

// Answers the index the item had before removal, or -1 when it was not listed.
int32_t TList::Remove(void* item) {
  int32_t index = IndexOf(item);
  if (index >= 0)
    Delete(index);
  return index;
}

// Answers the item itself, or null when it was not listed.
void* TList::Extract(void* item) {
  int32_t index = IndexOf(item);
  if (index < 0)
    return nullptr;
  Delete(index);
  return item;
}

// Compares addresses, not contents, and finds the first match.
int32_t TList::IndexOf(void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TList::Exchange(int32_t index1, int32_t index2) {
  if (index1 < 0 || index1 >= Count())
    IndexError(index1);
  if (index2 < 0 || index2 >= Count())
    IndexError(index2);
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex)
    return;
  if (newIndex < 0 || newIndex >= Count())
    IndexError(newIndex);
  // Get checks curIndex and newIndex was checked above, so a bad index throws before the list is
  // touched.
  void* item = Get(curIndex);
  FItems.erase(FItems.begin() + curIndex);
  // newIndex is the final position, counted with the item already taken out: moving 0 to 2 in a,
  // b, c, d gives b, c, a, d.
  FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  // Back to 0, so the next Add grows to 4 again.
  FCapacity = 0;
}

void TList::Sort(TListSortCompare compare) {
  // The sort is stable, so items that compare as equal keep their order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [compare](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------------------------------------
// Class names

AnsiString ClassNameOf(const TObject& obj) {
  // TObject is polymorphic, so typeid names the object's actual class, not the static type of the
  // reference.
  const char* mangled = typeid(obj).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  // When demangling fails, the mangled name is used instead.
  const AnsiString name = status == 0 && demangled ? AnsiString(demangled.get()) : mangled;
  // The run-time library names a class without its unit, so namespaces go.
  size_t cut = 0;
  // Tracks template brackets, so only a "::" outside them moves the cut: "app::TBox<sys::TItem>"
  // gives "TBox<sys::TItem>".
  int depth = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<')
      ++depth;
    else if (name[i] == '>')
      --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
      cut = ++i + 1;
  }
  return name.substr(cut);
}

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* source) {
  // AssignError throws, so a null source never reaches the call below.
  if (source == nullptr)
    AssignError(nullptr);
  // The copy is handed to the source, so a class can support a new kind of target by overriding
  // AssignTo. The base AssignTo raises the error.
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
  if (dest == nullptr)
    throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), "nil"}));
  // Raised through the target so that the message names the source class first and the target
  // class second.
  dest->AssignError(this);
}

// With no properties defined, the writer stores just the end mark and the reader rejects any name
// it meets.
void TPersistent::DefineProperties(TFiler&) {}

void TPersistent::AssignError(const TPersistent* source) const {
  const AnsiString sourceName = source != nullptr ? source->ClassName() : AnsiString("nil");
  throw EConvertError(Format("Cannot assign a %s to a %s", {sourceName, ClassName()}));
}

// ---------------------------------------------------------------------------------------------
// TStrings

int32_t TStrings::AddObject(const AnsiString& s, TObject* obj) {
  // Count() before the insertion is the index the new string gets, and PutObject needs that index.
  const int32_t index = Count();
  Insert(index, s);
  PutObject(index, obj);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  // Read once: adding a list to itself doubles it instead of running forever.
  const int32_t n = strings.Count();
  for (int32_t i = 0; i < n; ++i)
    AddObject(strings.Get(i), strings.GetObject(i));
}

void TStrings::InsertObject(int32_t index, const AnsiString& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

// Equality is decided by CompareStrings, so the search follows the list's own rule on case. The
// first match wins, and -1 means none.
int32_t TStrings::IndexOf(const AnsiString& s) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0)
      return i;
  return -1;
}

int32_t TStrings::IndexOfObject(const TObject* obj) const {
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (GetObject(i) == obj)
      return i;
  return -1;
}

void TStrings::Assign(TPersistent* source) {
  // The cast gives null for a null source or for one that is not a string list; the inherited
  // Assign then handles it.
  if (auto* strings = dynamic_cast<TStrings*>(source)) {
    // Clearing first would lose the lines of a list assigned to itself.
    if (strings == this)
      return;
    Clear();
    AddStrings(*strings);
    return;
  }
  TPersistent::Assign(source);
}

namespace {

// CompareString answers 1, 2 or 3 for less, equal and greater, so taking away CSTR_EQUAL (2)
// leaves -1, 0 or 1, whose sign the sort and Find test. Lengths are passed explicitly, so neither
// string is measured by its terminator.
int32_t CompareAnsi(DWORD flags, const AnsiString& s1, const AnsiString& s2) {
  return CompareString(LOCALE_USER_DEFAULT, flags, s1.data(), static_cast<int>(s1.size()),
                       s2.data(), static_cast<int>(s2.size())) -
         CSTR_EQUAL;
}

} // namespace

int32_t TStrings::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return CompareAnsi(NORM_IGNORECASE, s1, s2);
}

// ---------------------------------------------------------------------------------------------
// TStringList

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
}

namespace {

[[noreturn]] void SortedListError() {
  throw EStringListError("Operation not allowed on sorted list");
}

} // namespace

AnsiString TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].FString;
}

void TStringList::Put(int32_t index, const AnsiString& s) {
  if (FSorted)
    SortedListError();
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].FString = s;
}

TObject* TStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].FObject;
}

void TStringList::PutObject(int32_t index, TObject* obj) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].FObject = obj;
}

int32_t TStringList::AddObject(const AnsiString& s, TObject* obj) {
  int32_t index = Count();
  // Unsorted, the string goes to the end and duplicates are not looked for. Sorted, Find sets
  // index to the place that keeps the order, whether or not the string is there.
  if (FSorted && Find(s, index)) {
    // The existing entry keeps its own object; obj is not stored.
    if (FDuplicates == dupIgnore)
      return index;
    if (FDuplicates == dupError)
      throw EStringListError("String list does not allow duplicates");
  }
  // With dupAccept, Find answers the first equal entry, so a new duplicate goes in front of the
  // older ones.
  InsertItem(index, s, obj);
  return index;
}

void TStringList::Insert(int32_t index, const AnsiString& s) {
  if (FSorted)
    SortedListError();
  if (index < 0 || index > Count())
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int32_t index, const AnsiString& s, TObject* obj) {
  FItems.insert(static_cast<size_t>(index), TStringItem{s, obj});
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  FItems.erase(static_cast<size_t>(index));
}

void TStringList::Clear() {
  FItems.clear();
}

int32_t TStringList::IndexOf(const AnsiString& s) const {
  // Binary search needs the order, so an unsorted list is scanned from the start.
  if (!FSorted)
    return TStrings::IndexOf(s);
  int32_t index = 0;
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const AnsiString& s, int32_t& index) const {
  bool found = false;
  if (FindNearLastChange(s, index, found))
    return found;
  int32_t l = 0;
  int32_t h = Count() - 1;
  while (l <= h) {
    const int32_t i = l + (h - l) / 2;
    const int32_t c = CompareStrings(FItems[static_cast<size_t>(i)].FString, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != dupAccept)
          l = i;
      }
    }
  }
  index = l;
  return found;
}

// Lines are often looked up just where the last one was added or deleted (a line added, looked
// up and deleted again, then the next one added). When S belongs at the place of the last change
// or just before it and is not one of several equal lines, the binary search would end at that
// same index, which is then had with a few comparisons.
bool TStringList::FindNearLastChange(const AnsiString& s, int32_t& index, bool& found) const {
  const size_t count = FItems.size();
  const size_t change = FItems.LastChange();
  for (const size_t at : {change, change - 1}) {
    if (at > count) // also the place before a change at 0
      continue;
    if (at > 0 && CompareStrings(FItems[at - 1].FString, s) >= 0)
      continue;
    found = false;
    if (at < count) {
      const int32_t c = CompareStrings(FItems[at].FString, s);
      if (c < 0)
        continue;
      if (c == 0 && at + 1 < count && CompareStrings(FItems[at + 1].FString, s) == 0)
        return false;
      found = c == 0;
    }
    index = static_cast<int32_t>(at);
    return true;
  }
  return false;
}

void TStringList::Sort() {
  // A list in sorted mode is already kept in order.
  if (!FSorted)
    SortItems();
}

void TStringList::SortItems() {
  FItems.stable_sort([this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
}

void TStringList::SetSorted(bool value) {
  if (value == FSorted)
    return;
  // Sorted before the flag is set, because Find and AddObject trust the order as soon as FSorted
  // is true.
  if (value)
    SortItems();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive)
    return;
  FCaseSensitive = value;
  // The comparison has just changed, so the old order may no longer suit Find.
  if (FSorted)
    SortItems();
}

int32_t TStringList::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return CompareAnsi(FCaseSensitive ? 0 : NORM_IGNORECASE, s1, s2);
}

// ---------------------------------------------------------------------------------------------
// Streams

int64_t TStream::Size() {
  // Measures by seeking to the end, then puts the position back, so callers see it unchanged.
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // A count of 0 succeeds without calling Read, and a partial read counts as an error.
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count)
    throw EWriteError("Stream write error");
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  // A position outside the data is not an error here: nothing is read and 0 is answered.
  if (FPosition < 0 || count <= 0 || FPosition >= Size())
    return 0;
  const int64_t available = Size() - FPosition;
  // Cut to what is left: with 10 bytes stored and the position at 8, a request for 5 reads 2.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(available, count));
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (FPosition < 0 || count <= 0)
    return 0;
  const int64_t end = FPosition + count;
  // Grows only when the write passes the end; writing inside the data overwrites it. With 4 bytes
  // stored and the position at 6, writing 2 makes the size 8.
  if (end > Size())
    FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

// The position is not checked against the data, so it may lie past the end or below 0. Read and
// Write deal with both.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
  case soBeginning:
    FPosition = offset;
    break;
  case soCurrent:
    FPosition += offset;
    break;
  case soEnd:
    FPosition = Size() + offset;
    break;
  }
  return FPosition;
}

void TMemoryStream::SetSize(int64_t value) {
  if (value < 0)
    throw EStreamError(Format("Invalid stream size (%d)", {static_cast<long long>(value)}));
  FData.resize(static_cast<size_t>(value));
  // Shrinking pulls a position beyond the new end back to it.
  if (FPosition > value)
    FPosition = value;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

// ---------------------------------------------------------------------------------------------
// Filer

namespace {

// The value type of a binary property in the streamed form.
constexpr uint8_t vaBinary = 10;

// Stored lowest byte first whatever the machine's own order, so 300 becomes 2C 01 00 00. ReadInt32
// reverses it.
void WriteInt32(TStream& stream, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

void TWriter::WriteProperties(TPersistent& instance) {
  instance.DefineProperties(*this);
  // A name length of 0 marks the end of the list, and ReadProperties stops there.
  const uint8_t endOfList = 0;
  FStream.WriteBuffer(&endOfList, 1);
}

void TWriter::DefineBinaryProperty(const AnsiString& name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData)
    return;
  // The name is a short string, and an empty one would read as the end of the list.
  if (name.empty() || name.size() > 255)
    throw EWriteError(Format("Invalid property name '%s'", {name}));
  // Gathered in memory first, because the size is stored ahead of the data and is not known until
  // writeData has run.
  TMemoryStream data;
  writeData(data);
  // The size field is a signed 32-bit number.
  if (data.Size() > INT32_MAX)
    throw EWriteError("Stream write error");
  // One entry is the name's length, the name, the type byte, a four-byte size and the data. A
  // property "Data" with 3 bytes takes 1 + 4 + 1 + 4 + 3 = 13 bytes.
  const auto nameLength = static_cast<uint8_t>(name.size());
  FStream.WriteBuffer(&nameLength, 1);
  FStream.WriteBuffer(name.data(), nameLength);
  FStream.WriteBuffer(&vaBinary, 1);
  const auto size = static_cast<int32_t>(data.Size());
  WriteInt32(FStream, size);
  FStream.WriteBuffer(data.Memory(), size);
}

void TReader::ReadProperties(TPersistent& instance) {
  for (;;) {
    uint8_t nameLength = 0;
    FStream.ReadBuffer(&nameLength, 1);
    if (nameLength == 0)
      break;
    AnsiString name(nameLength, '\0');
    FStream.ReadBuffer(name.data(), nameLength);
    FPropName = name;
    FPropHandled = false;
    // The object offers all its properties for each stored name, and DefineBinaryProperty takes
    // the one that matches FPropName. Stored order therefore need not follow the order of
    // definition.
    instance.DefineProperties(*this);
    FPropName.clear();
    // Nobody consumed the value, so the stream still stands at its type byte and the next name
    // cannot be read.
    if (!FPropHandled)
      throw EReadError(Format("Property %s does not exist", {name}));
  }
}

void TReader::DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                                   const TStreamProc&, bool) {
  // Returns without touching the stream unless this is the property being looked for, so the other
  // definitions leave the value in place. Names match without regard to case.
  if (FPropHandled || !readData || CompareAnsi(NORM_IGNORECASE, name, FPropName) != 0)
    return;
  uint8_t valueType = 0;
  FStream.ReadBuffer(&valueType, 1);
  // A type other than vaBinary becomes -1 and so fails the same test as a negative stored size.
  const int32_t size = valueType == vaBinary ? ReadInt32(FStream) : -1;
  if (size < 0)
    throw EReadError("Invalid property value");
  // A count beyond the stream's end must not make us allocate for it.
  if (size > FStream.Size() - FStream.Position())
    throw EReadError("Stream read error");
  // readData gets its own copy holding exactly the property's bytes. The main stream already
  // stands at the next entry, however much readData reads.
  TMemoryStream data;
  data.SetSize(size);
  FStream.ReadBuffer(data.Memory(), size);
  FPropHandled = true;
  readData(data);
}
