/*
 * Implements the objects that the substitute host hands to a module: id lists and enumerations,
 * contours, shape lists, styles, parameter lists and a memory stream. A method normally calls
 * Enter first, which logs the call and may answer a planned failure before the object's data is
 * read or changed. Checks of index, command kind or stream position follow, and they answer
 * through Fail so that the host's error is set. A shape list creates its contours with its own
 * call record, so work on them lands in the same log. Running off the end of an enumeration is
 * S_FALSE and sets no error.
 */
#include "host/HostObjects.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

// Entering first means that a reserved method is logged and can have planned failures like the
// others; such a failure takes the place of E_NOTIMPL.
HRESULT HostReserved(THostCalls& calls, std::string_view method) {
  if (HRESULT hr = calls.Enter(method); FAILED(hr))
    return hr;
  return calls.Fail(E_NOTIMPL, method, Cp1251("Метод не поддерживается"));
}

// Callers have already entered the method, so this only sets the error and must not count the call
// a second time.
HRESULT HostBadIndex(THostCalls& calls, std::string_view method, int32_t index) {
  return calls.Fail(E_INVALIDARG, method, Format(Cp1251("Индекс %d вне списка"), {index}));
}

namespace {

// For a count of 3 the indexes 0 to 2 pass, while -1 and 3 fail; for a count of 0 nothing passes.
// The sign is tested before the cast, so a negative index is never compared as a large unsigned
// number.
bool InRange(int32_t index, size_t count) {
  return index >= 0 && static_cast<size_t>(index) < count;
}

int32_t Count32(size_t count) {
  return static_cast<int32_t>(count);
}

HRESULT BadCommandKind(THostCalls& calls, std::string_view method, int32_t kind) {
  return calls.Fail(E_INVALIDARG, method, Format(Cp1251("Неизвестный вид команды %d"), {kind}));
}

// The text of a command as the log shows it, without reading what its kind leaves unused.
AnsiString CommandArg(const TR7ContourCommand& cmd) {
  // This text is made before the method has checked the kind, so an unknown kind must be caught
  // here too. It is logged by its number alone, as "kind 9", and FromR7 is not called for it.
  return TCommandData::ValidKind(cmd.Kind) ? HostArg(TCommandData::FromR7(cmd))
                                           : "kind " + HostArg(cmd.Kind);
}

} // namespace

// ---------------------------------------------------------------------------------------------

THostIDsList::THostIDsList(std::shared_ptr<THostCalls> calls, std::vector<AnsiString> ids)
    : THostInterface(std::move(calls), IID_IR7IDsList), FIds(std::move(ids)) {}

// On a refused index or a planned failure Id keeps what the caller had in it.
HRESULT THostIDsList::Item(int32_t Index, TR7ID& Id) {
  constexpr std::string_view method = "IR7IDsList.Item";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FIds.size()))
    return HostBadIndex(Calls(), method, Index);
  Id.Assign(FIds[static_cast<size_t>(Index)]);
  return S_OK;
}

HRESULT THostIDsList::GetCount(int32_t& Count) {
  if (HRESULT hr = Calls().Enter("IR7IDsList.GetCount"); FAILED(hr))
    return hr;
  Count = Count32(FIds.size());
  return S_OK;
}

HRESULT THostIDsList::Insert(int32_t Index, const TR7ID& Id) {
  constexpr std::string_view method = "IR7IDsList.Insert";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index) + "," + Id.Text()); FAILED(hr))
    return hr;
  // A negative index appends, and so does an index equal to the size. With two ids, -1 and 2 both
  // add at the end, 0 puts the new id in front and 3 is refused.
  if (Index < 0)
    FIds.push_back(Id.Text());
  else if (static_cast<size_t>(Index) <= FIds.size())
    FIds.insert(FIds.begin() + Index, Id.Text());
  else
    return HostBadIndex(Calls(), method, Index);
  return S_OK;
}

HRESULT THostIDsList::Put(int32_t Index, const TR7ID& Id) {
  constexpr std::string_view method = "IR7IDsList.Put";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index) + "," + Id.Text()); FAILED(hr))
    return hr;
  // Put replaces an existing id only, so an index equal to the size is refused here although
  // Insert accepts it.
  if (!InRange(Index, FIds.size()))
    return HostBadIndex(Calls(), method, Index);
  FIds[static_cast<size_t>(Index)] = Id.Text();
  return S_OK;
}

HRESULT THostIDsList::Delete(int32_t Index) {
  constexpr std::string_view method = "IR7IDsList.Delete";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FIds.size()))
    return HostBadIndex(Calls(), method, Index);
  FIds.erase(FIds.begin() + Index);
  return S_OK;
}

HRESULT THostIDsList::Clear() {
  if (HRESULT hr = Calls().Enter("IR7IDsList.Clear"); FAILED(hr))
    return hr;
  FIds.clear();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

THostIDsEnum::THostIDsEnum(std::shared_ptr<THostCalls> calls, const TLayerObjects& ids)
    : THostInterface(std::move(calls), IID_IR7IDsEnum) {
  // The ids are packed into one string, each as a length byte followed by its characters: "O1" and
  // "O23" become 2, O, 1, 3, O, 2, 3, seven bytes in all. Ids longer than TR7ID can hold are cut
  // to this width, which must not exceed 255 for the length to fit its byte.
  constexpr size_t width = sizeof(TR7ID::Chars);
  size_t length = 0;
  for (const AnsiString& id : ids)
    length += 1 + std::min(id.size(), width);
  // The first pass adds up the exact size with the same cut as the second, so the appends below
  // need no further allocation.
  FText.reserve(length);
  for (const AnsiString& id : ids) {
    const size_t n = std::min(id.size(), width);
    FText += static_cast<char>(n);
    FText.append(id, 0, n);
  }
}

HRESULT THostIDsEnum::Next(TR7ID& Id) {
  if (HRESULT hr = Calls().Enter("IR7IDsEnum.Next"); FAILED(hr))
    return hr;
  // FNext is a byte offset into FText, not an item number. For "O1" and "O23" it goes from 0 to 3
  // to 7, and at 7 the enumeration ends. Id is left alone then.
  if (FNext >= FText.size())
    return S_FALSE;
  // Read as unsigned, because a plain char may be signed and would turn a length from 128 up into
  // a negative number.
  const auto n = static_cast<unsigned char>(FText[FNext]);
  Id.Assign(std::string_view(FText).substr(FNext + 1, n));
  FNext += 1 + n;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

THostContour::THostContour(std::shared_ptr<THostCalls> calls, TCommandList commands)
    : THostInterface(std::move(calls), IID_IR7Contour), FCommands(std::move(commands)) {}

HRESULT THostContour::Reserved3() {
  return HostReserved(Calls(), "IR7Contour.Reserved3");
}

HRESULT THostContour::First(TR7ContourCommand& Cmd) {
  if (HRESULT hr = Calls().Enter("IR7Contour.First"); FAILED(hr))
    return hr;
  // First rewinds even when there is nothing to return. It then takes command 0 and leaves FNext
  // at 1, so the following Next continues with command 1.
  FNext = 0;
  if (FCommands.empty())
    return S_FALSE;
  Cmd = FCommands[FNext++].ToR7();
  return S_OK;
}

HRESULT THostContour::Next(TR7ContourCommand& Cmd) {
  if (HRESULT hr = Calls().Enter("IR7Contour.Next"); FAILED(hr))
    return hr;
  if (FNext >= FCommands.size())
    return S_FALSE;
  Cmd = FCommands[FNext++].ToR7();
  return S_OK;
}

HRESULT THostContour::AddCommand(const TR7ContourCommand& Cmd) {
  constexpr std::string_view method = "IR7Contour.AddCommand";
  // The text is built in a lambda, so that adding many commands costs no formatting while logging
  // is off and no failure is planned.
  if (HRESULT hr = Calls().Enter(method, [&] { return CommandArg(Cmd); }); FAILED(hr))
    return hr;
  // The kind is checked after Enter, so a refused command is still in the log, and before FromR7,
  // so only valid kinds are stored.
  if (!TCommandData::ValidKind(Cmd.Kind))
    return BadCommandKind(Calls(), method, Cmd.Kind);
  FCommands.push_back(TCommandData::FromR7(Cmd));
  return S_OK;
}

HRESULT THostContour::Reserved7() {
  return HostReserved(Calls(), "IR7Contour.Reserved7");
}

HRESULT THostContour::SetCommand(int32_t Index, const TR7ContourCommand& Cmd) {
  constexpr std::string_view method = "IR7Contour.SetCommand";
  if (HRESULT hr = Calls().Enter(method, [&] { return HostArg(Index) + "," + CommandArg(Cmd); });
      FAILED(hr))
    return hr;
  // The index is checked before the kind; when both are bad, the host's error speaks of the index.
  if (!InRange(Index, FCommands.size()))
    return HostBadIndex(Calls(), method, Index);
  if (!TCommandData::ValidKind(Cmd.Kind))
    return BadCommandKind(Calls(), method, Cmd.Kind);
  FCommands.Set(static_cast<size_t>(Index), TCommandData::FromR7(Cmd));
  return S_OK;
}

HRESULT THostContour::DeleteCommand(int32_t Index) {
  constexpr std::string_view method = "IR7Contour.DeleteCommand";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FCommands.size()))
    return HostBadIndex(Calls(), method, Index);
  // Later commands move down by one, so a caller that deletes several by index should go from the
  // highest to the lowest.
  FCommands.erase(static_cast<size_t>(Index));
  return S_OK;
}

HRESULT THostContour::GetCommand(int32_t Index, TR7ContourCommand& Cmd) {
  constexpr std::string_view method = "IR7Contour.GetCommand";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FCommands.size()))
    return HostBadIndex(Calls(), method, Index);
  Cmd = FCommands[static_cast<size_t>(Index)].ToR7();
  return S_OK;
}

HRESULT THostContour::GetCommandCount(int32_t& Count) {
  if (HRESULT hr = Calls().Enter("IR7Contour.GetCommandCount"); FAILED(hr))
    return hr;
  Count = Count32(FCommands.size());
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

THostShapeList::THostShapeList(std::shared_ptr<THostCalls> calls,
                               const std::vector<TShapeData>& shapes)
    : THostInterface(std::move(calls), IID_IR7ShapeList) {
  // Each shape gets a contour object of its own, made once here and kept with its style id. Later
  // calls of GetContour work with these objects, so a contour edited by the module stays edited.
  FShapes.reserve(shapes.size());
  for (const TShapeData& shape : shapes)
    FShapes.push_back(
        {TR7InterfaceRef<THostContour>(new THostContour(SharedCalls(), shape.Commands)),
         shape.StyleId});
}

HRESULT THostShapeList::Reserved3() {
  return HostReserved(Calls(), "IR7ShapeList.Reserved3");
}

HRESULT THostShapeList::Reserved4() {
  return HostReserved(Calls(), "IR7ShapeList.Reserved4");
}

HRESULT THostShapeList::Reserved5() {
  return HostReserved(Calls(), "IR7ShapeList.Reserved5");
}

HRESULT THostShapeList::Delete(int32_t Index) {
  constexpr std::string_view method = "IR7ShapeList.Delete";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FShapes.size()))
    return HostBadIndex(Calls(), method, Index);
  // Only the list's own reference to the contour goes with the entry. The shapes behind it move
  // down: after deleting 1 of 0, 1 and 2, the former 2 is at 1.
  FShapes.erase(FShapes.begin() + Index);
  return S_OK;
}

HRESULT THostShapeList::GetCount(int32_t& Count) {
  if (HRESULT hr = Calls().Enter("IR7ShapeList.GetCount"); FAILED(hr))
    return hr;
  Count = Count32(FShapes.size());
  return S_OK;
}

HRESULT THostShapeList::GetContour(int32_t Index, IR7Contour** Contour) {
  constexpr std::string_view method = "IR7ShapeList.GetContour";
  // A null pointer is refused before Enter, so such a call is neither logged nor counted and sets
  // no host error. Otherwise the result is cleared first, so that each failure after it leaves
  // null in the caller's pointer.
  if (Contour == nullptr)
    return E_POINTER;
  *Contour = nullptr;
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FShapes.size()))
    return HostBadIndex(Calls(), method, Index);
  // The stored contour itself is passed on, not a copy, so commands changed through it are seen by
  // Shapes.
  return HandOut<IR7Contour>(FShapes[static_cast<size_t>(Index)].Contour.Intf(), Contour);
}

HRESULT THostShapeList::GetStyleId(int32_t Index, TR7ID& Id) {
  constexpr std::string_view method = "IR7ShapeList.GetStyleId";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FShapes.size()))
    return HostBadIndex(Calls(), method, Index);
  Id.Assign(FShapes[static_cast<size_t>(Index)].StyleId);
  return S_OK;
}

// Rebuilds plain data from the current state: the commands are read from the live contours, so it
// reflects the module's edits and deletions and not the shapes given to the constructor. It does
// not go through Enter, so it leaves no trace in the log and meets no planned failure.
std::vector<TShapeData> THostShapeList::Shapes() const {
  std::vector<TShapeData> shapes;
  shapes.reserve(FShapes.size());
  for (const TShape& shape : FShapes)
    shapes.push_back({shape.StyleId, shape.Contour.Intf()->Commands()});
  return shapes;
}

// ---------------------------------------------------------------------------------------------

THostStyle::THostStyle(std::shared_ptr<THostCalls> calls, TStyleData style)
    : THostInterface(std::move(calls), IID_IR7Style), FStyle(std::move(style)) {}

HRESULT THostStyle::Reserved3() {
  return HostReserved(Calls(), "IR7Style.Reserved3");
}

HRESULT THostStyle::Reserved4() {
  return HostReserved(Calls(), "IR7Style.Reserved4");
}

HRESULT THostStyle::GetInfo(TR7StyleInfo& Info) {
  // The style's id is given as the argument text, although the method takes none, so that the log
  // tells apart calls on different styles.
  if (HRESULT hr = Calls().Enter("IR7Style.GetInfo", FStyle.Id); FAILED(hr))
    return hr;
  // The whole structure is zeroed first, so fields not set below read as zero and not as whatever
  // the caller's memory held.
  std::memset(&Info, 0, sizeof Info);
  Info.Flags = FStyle.Flags;
  Info.MinVertices = FStyle.MinVertices;
  Info.MaxVertices = FStyle.MaxVertices;
  return S_OK;
}

HRESULT THostStyle::GetElementCount(int32_t& Count) {
  if (HRESULT hr = Calls().Enter("IR7Style.GetElementCount", FStyle.Id); FAILED(hr))
    return hr;
  Count = Count32(FStyle.Elements.size());
  return S_OK;
}

HRESULT THostStyle::GetElement(int32_t Index, TR7StyleElement& Element) {
  constexpr std::string_view method = "IR7Style.GetElement";
  if (HRESULT hr = Calls().Enter(method, FStyle.Id + "," + HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FStyle.Elements.size()))
    return HostBadIndex(Calls(), method, Index);
  // As in GetInfo, the fields that are not filled must read as zero. This happens after the index
  // check, so a refused call leaves Element as it was.
  std::memset(&Element, 0, sizeof Element);
  Element.Field84 = FStyle.Elements[static_cast<size_t>(Index)].Field84;
  Element.Field88 = FStyle.Elements[static_cast<size_t>(Index)].Field88;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

THostParamsList::THostParamsList(std::shared_ptr<THostCalls> calls, std::vector<AnsiString> items)
    : THostInterface(std::move(calls), IID_IR7ParamsList), FItems(std::move(items)) {}

HRESULT THostParamsList::GetItem(int32_t Index, TR7String255& Value) {
  constexpr std::string_view method = "IR7ParamsList.GetItem";
  if (HRESULT hr = Calls().Enter(method, HostArg(Index)); FAILED(hr))
    return hr;
  if (!InRange(Index, FItems.size()))
    return HostBadIndex(Calls(), method, Index);
  Value.Assign(FItems[static_cast<size_t>(Index)]);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

THostMemoryStream::THostMemoryStream(std::shared_ptr<THostCalls> calls)
    : THostInterface(std::move(calls), IID_IStream) {}

HRESULT THostMemoryStream::Read(void* data, uint32_t count, uint32_t* read) {
  if (HRESULT hr = Calls().Enter("IStream.Read", HostArg(static_cast<int32_t>(count))); FAILED(hr))
    return hr;
  // A position past the end is allowed by Seek, and the unsigned subtraction would wrap there, so
  // nothing is available then. With 10 bytes and the position at 8, a read of 4 has 2 available,
  // copies 2 and leaves the position at 10.
  const uint64_t available = FPosition < FData.size() ? FData.size() - FPosition : 0;
  // The minimum is taken in 64 bits; it cannot exceed count, so the cast back loses nothing. A
  // short or empty read still answers S_OK, and the caller learns of the end from *read.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, available));
  if (n > 0)
    std::memcpy(data, FData.data() + FPosition, n);
  FPosition += n;
  if (read != nullptr)
    *read = n;
  return S_OK;
}

HRESULT THostMemoryStream::Write(const void* data, uint32_t count, uint32_t* written) {
  if (HRESULT hr = Calls().Enter("IStream.Write", HostArg(static_cast<int32_t>(count))); FAILED(hr))
    return hr;
  if (count > 0) {
    // The stream grows only when the write passes its end: with 10 bytes, 3 written at 4 keep the
    // size, and 3 written at 12 make it 15. The sum cannot wrap, since Seek keeps positions within
    // the int64_t range. When growing fails, the position has not moved and *written is not set.
    if (FPosition + count > FData.size() && !Resize(FPosition + count))
      return Calls().Fail(E_OUTOFMEMORY, "IStream.Write", Cp1251("Нет места для записи"));
    std::memcpy(FData.data() + FPosition, data, count);
    FPosition += count;
  }
  if (written != nullptr)
    *written = count;
  return S_OK;
}

HRESULT THostMemoryStream::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  constexpr std::string_view method = "IStream.Seek";
  if (HRESULT hr = Calls().Enter(method, std::to_string(move) + "," + std::to_string(origin));
      FAILED(hr))
    return hr;
  int64_t base = 0;
  if (origin == STREAM_SEEK_CUR)
    base = static_cast<int64_t>(FPosition);
  else if (origin == STREAM_SEEK_END)
    base = static_cast<int64_t>(FData.size());
  else if (origin != STREAM_SEEK_SET)
    return Calls().Fail(E_INVALIDARG, method, Cp1251("Неверное начало отсчёта"));
  // Written without adding base and move, which could overflow. For a base of 10, a move of -10
  // gives position 0 and -11 is refused; base is not negative here, so -base is always
  // representable.
  if (move < -base)
    return Calls().Fail(E_INVALIDARG, method, Cp1251("Позиция до начала потока"));
  if (move > std::numeric_limits<int64_t>::max() - base)
    return Calls().Fail(E_INVALIDARG, method, Cp1251("Позиция за пределами потока"));
  // Positions beyond the data are accepted without resizing; the stream grows when something is
  // written there. The refusals above leave FPosition and *newPosition unchanged.
  FPosition = static_cast<uint64_t>(base + move);
  if (newPosition != nullptr)
    *newPosition = FPosition;
  return S_OK;
}

HRESULT THostMemoryStream::SetSize(uint64_t size) {
  constexpr std::string_view method = "IStream.SetSize";
  if (HRESULT hr = Calls().Enter(method, std::to_string(size)); FAILED(hr))
    return hr;
  // The position stays where it is, even when the new size lies before it; Read then finds nothing
  // available.
  if (!Resize(size))
    return Calls().Fail(E_OUTOFMEMORY, method, Cp1251("Нет места для записи"));
  return S_OK;
}

// Both std::length_error and std::bad_alloc derive from std::exception, so either becomes false,
// and the caller turns that into E_OUTOFMEMORY under its own method name.
bool THostMemoryStream::Resize(uint64_t size) {
  // A size that memory cannot hold is the stream's failure, not an exception into the caller.
  try {
    FData.resize(size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// This and the methods below do no stream work. The name each passes is the one that appears in
// the log and as the error's source, and the one that FailOnCall must be given.
HRESULT THostMemoryStream::Reserved7() {
  return HostReserved(Calls(), "IStream.Reserved7");
}

HRESULT THostMemoryStream::Reserved8() {
  return HostReserved(Calls(), "IStream.Reserved8");
}

HRESULT THostMemoryStream::Reserved9() {
  return HostReserved(Calls(), "IStream.Reserved9");
}

HRESULT THostMemoryStream::Reserved10() {
  return HostReserved(Calls(), "IStream.Reserved10");
}

HRESULT THostMemoryStream::Reserved11() {
  return HostReserved(Calls(), "IStream.Reserved11");
}

HRESULT THostMemoryStream::Reserved12() {
  return HostReserved(Calls(), "IStream.Reserved12");
}

HRESULT THostMemoryStream::Reserved13() {
  return HostReserved(Calls(), "IStream.Reserved13");
}
