/*
 * Runs add-ons through the path a host takes: class factory, proxy, add-on, and back to the host
 * as an HRESULT plus an error report. TTestAddon raises on demand in a chosen operation, while
 * frame::TTestHost records the interfaces taken from it, their release and the messages it
 * receives. The fixture starts the units before each test and shuts them down after it. Add-ons
 * are mostly created with a bare new and left to that shut-down, which frees them through their
 * factories. Global state such as CurrentAddOn, HostErrorInfo and Application is shared by the
 * units, so the tests check it directly and bring it to a known value where needed.
 */
#include "addon/R7AddonD.h"
#include "addon/FrameUnits.h"
#include "addon/R7AddonImp.h"
#include "platform/com/ComServ.h"
#include "platform/vcl/Forms.h"
#include "tests/addon/FrameTestHost.h"
#include "tests/winapi/RegistryDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// Allocations that fail on purpose: while armed, the N-th allocation from now raises
// std::bad_alloc. New and delete are replaced together (malloc and free), so that the sanitizer
// build sees one allocator; kept out of line, so that the compiler does not pair a new that it
// sees inlined with the free inside.
namespace {
// Zero means unarmed. With 3, two allocations succeed and the third raises; the counter is then
// zero again, so later allocations work normally.
int gAllocationsLeft = 0;
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  // The test for a positive value comes first, so an unarmed counter stays at zero instead of
  // running into negative numbers.
  if (gAllocationsLeft > 0 && --gAllocationsLeft == 0)
    throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory here; asking for one byte
  // avoids that.
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
// The compiler may call this sized form instead of the plain one, so it has to release through
// free as well.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Arms the failure of the N-th allocation from now until disarmed or gone.
class TFailingAllocation {
public:
  // Counting starts at once: an allocation made between this line and the code under test uses up
  // one of the n.
  explicit TFailingAllocation(int n) { gAllocationsLeft = n; }
  ~TFailingAllocation() { Disarm(); }
  void Disarm() { gAllocationsLeft = 0; }
  // The armed failure has not fallen yet.
  bool Pending() const { return gAllocationsLeft > 0; }
};

constexpr GUID kClassID = GUIDFromText("{E5CD1C11-453B-11D1-B5E9-00C058207692}");
constexpr GUID kOtherClassID = GUIDFromText("{0B5C1A22-0000-4000-8000-000000000002}");

// The numeric value goes into the failure text, so each operation has a message of its own:
// opGetInfo ends in 1, opSaveBitmap in 7.
enum TOperation {
  opNone,
  opGetInfo,
  opConnect,
  opDisconnect,
  opGetMacroAttrs,
  opExecuteMacro,
  opNotify,
  opSaveBitmap
};

// An add-on of the tests' own: counts its destruction and raises in the operation it is told.
class TTestAddon : public TR7CustomAddon {
public:
  TTestAddon(const GUID& classID, const AnsiString& name, const AnsiString& description,
             int* destroyed = nullptr)
      : TR7CustomAddon(classID, name, description, 384), FDestroyed(destroyed) {}
  // The count goes up once per destructor run, so a double delete or a missed one shows as a wrong
  // total.
  ~TTestAddon() override {
    if (FDestroyed != nullptr)
      ++*FDestroyed;
  }

  static AnsiString FailureText(TOperation op) {
    return Cp1251("Сбой операции ") + std::to_string(op);
  }

  void GetInfo(TR7AddOnInfo& Info) override {
    // Raises before the base class has written to Info, so the failing case can demand an
    // untouched buffer.
    Check(opGetInfo);
    TR7CustomAddon::GetInfo(Info);
  }
  void Connect(IUnknown* Host) override {
    // Raises before the base class takes anything from the host, so a connection made earlier
    // stays as it was.
    Check(opConnect);
    TR7CustomAddon::Connect(Host);
  }
  void Disconnect() override {
    // Raises before the base class releases anything, so the host is still held and can be told of
    // the failure.
    Check(opDisconnect);
    TR7CustomAddon::Disconnect();
  }
  void GetMacroAttrs(TR7MacroAttrsList& List) override {
    TR7CustomAddon::GetMacroAttrs(List); // a list that the failure must not leak
    Check(opGetMacroAttrs);
  }
  void ExecuteMacro(int32_t Index, int32_t Param) override {
    Check(opExecuteMacro);
    TR7CustomAddon::ExecuteMacro(Index, Param);
  }
  void Notify(int32_t Event, IR7ParamsList* Params) override {
    Check(opNotify);
    TR7CustomAddon::Notify(Event, Params);
  }
  bool SaveBitmap(IStream* Stream, HBITMAP Bitmap) override {
    Check(opSaveBitmap);
    // The proxy turns true into S_OK and false into S_FALSE; BitmapAnswer lets a test see both
    // without a real bitmap.
    return BitmapAnswer ? true : TR7CustomAddon::SaveBitmap(Stream, Bitmap);
  }

  TOperation Fail = opNone;
  bool BitmapAnswer = false;

private:
  // No operation passes opNone, so the default value of Fail lets each call through.
  void Check(TOperation op) const {
    if (Fail == op)
      throw Exception(FailureText(op));
  }

  // May be null when a test does not count. Otherwise the counter must outlive the add-on, which
  // may be freed only at shut-down.
  int* FDestroyed;
};

// An object the add-on owns; it marks its destruction.
class TOwned : public TObject {
public:
  explicit TOwned(bool& freed) : FFreed(freed) {}
  ~TOwned() override { FFreed = true; }

private:
  // Refers to a flag of the test, which must still exist when the owner frees this object.
  bool& FFreed;
};

// The units' start-up and shut-down in the module's order, around each test.
class R7AddonDTest : public ::testing::Test {
protected:
  void SetUp() override { FrameUnitsInitialization(); }
  void TearDown() override {
    // The error interface is held in a global and not in an add-on, so it is emptied separately,
    // before the units go.
    HostErrorInfo.Clear();
    FrameUnitsFinalization();
  }

  // The host's way to the add-on: class factory, then a new COM object.
  static IR7AddOn* CreateProxy(const GUID& classID = kClassID) {
    // Failures here are recorded without ending the test, and a missing factory gives null, so
    // callers that depend on the proxy check it.
    void* obj = nullptr;
    EXPECT_EQ(DllGetClassObject(classID, IID_IClassFactory, &obj), S_OK);
    auto* factory = static_cast<IClassFactory*>(obj);
    if (factory == nullptr)
      return nullptr;
    void* addOn = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IR7AddOn, &addOn), S_OK);
    // The proxy does not need this reference to the factory. The caller receives one reference to
    // the proxy and has to release it.
    factory->Release();
    return static_cast<IR7AddOn*>(addOn);
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the test's
  // registry file is in place for the units' whole life.
  TScopedRegistryFile Registry{"addon"};
};

TEST_F(R7AddonDTest, GetInfoHandsOutTheRecordByteForByte) {
  // Longer than 31 and 63 characters: cut.
  const AnsiString name = Cp1251("Проверка объекта и ещё немного текста!!");
  const AnsiString description =
      Cp1251("ГИС Расширение Проверка объекта, описание длиннее шестидесяти трёх знаков");
  ASSERT_GT(name.size(), 31u);
  ASSERT_GT(description.size(), 63u);
  new TTestAddon(kClassID, name, description);

  // The record is 120 bytes: a 16-byte class id, a length byte with 31 characters, a length byte
  // with 63 characters, and two 32-bit numbers. The first three parts of the class id are stored
  // low byte first, so E5CD1C11 becomes 11 1C CD E5, while its last eight bytes keep the order of
  // the text.
  uint8_t expected[120] = {0x11, 0x1C, 0xCD, 0xE5, 0x3B, 0x45, 0xD1, 0x11,
                           0xB5, 0xE9, 0x00, 0xC0, 0x58, 0x20, 0x76, 0x92};
  // Offsets follow from the sizes: the name takes 16 to 47, the description 48 to 111, and the
  // numbers start at 112. The length bytes hold the cut lengths, 31 and 63, not those of the
  // original strings.
  expected[16] = 31;
  std::memcpy(expected + 17, name.data(), 31);
  expected[48] = 63;
  std::memcpy(expected + 49, description.data(), 63);
  // Low byte first: 0x180 is 384, the number TTestAddon passes to its base class, and 0x104 is
  // 260.
  const uint8_t tail[8] = {0x80, 0x01, 0, 0, 0x04, 0x01, 0, 0}; // 384, 260
  std::memcpy(expected + 112, tail, 8);

  IR7AddOn* proxy = CreateProxy();
  ASSERT_NE(proxy, nullptr);
  TR7AddOnInfo info;
  // Filled with a value other than zero, so a byte that GetInfo leaves unwritten fails the
  // comparison.
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(proxy->GetInfo(info), S_OK); // before any Connect
  EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);

  // A short name leaves zeroes after its length.
  new TTestAddon(kOtherClassID, "Ab", "Cd");
  IR7AddOn* other = CreateProxy(kOtherClassID);
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(other->GetInfo(info), S_OK);
  // The initializer sets the remaining bytes to zero, so the comparison covers the padding as well
  // as the length and the two letters.
  uint8_t shortName[32] = {2, 'A', 'b'};
  uint8_t shortDescription[64] = {2, 'C', 'd'};
  EXPECT_EQ(std::memcmp(&info.Name, shortName, 32), 0);
  EXPECT_EQ(std::memcmp(&info.Description, shortDescription, 64), 0);
  other->Release();
  proxy->Release();
}

TEST_F(R7AddonDTest, EveryFailingOperationGivesEFailAndTellsTheHost) {
  const AnsiString description = Cp1251("ГИС Расширение Проверка объекта");
  auto* addOn = new TTestAddon(kClassID, "Name", description);
  frame::TTestHost host;
  IR7AddOn* proxy = CreateProxy();
  // Connected before a failure is set, because the reports checked in the loop need the host's
  // error interface.
  ASSERT_EQ(proxy->Connect(&host), S_OK);

  const TOperation operations[] = {opGetInfo,      opConnect, opDisconnect, opGetMacroAttrs,
                                   opExecuteMacro, opNotify,  opSaveBitmap};
  for (TOperation op : operations) {
    SCOPED_TRACE(op);
    addOn->Fail = op;
    // Emptied for each operation, so a message left by the previous one cannot pass for a new
    // report.
    host.ErrorInfo.LastMsg.clear();
    host.ErrorInfo.LastSource.clear();
    TR7AddOnInfo info;
    std::memset(&info, 0xAB, sizeof info);
    // The pointer is only a marker and is not called through. A failing GetMacroAttrs must replace
    // it with null, so that the host does not take it for a list.
    IR7MacroAttrsList* list = reinterpret_cast<IR7MacroAttrsList*>(&host); // not nil on entry
    HRESULT hr = S_OK;
    switch (op) {
    case opGetInfo:
      hr = proxy->GetInfo(info);
      break;
    case opConnect:
      // The connection from before the loop survives this failure and the one in Disconnect, since
      // both raise ahead of the base class. That is why the operations after them can still report
      // to the host.
      hr = proxy->Connect(&host);
      break;
    case opDisconnect:
      hr = proxy->Disconnect();
      break;
    case opGetMacroAttrs:
      hr = proxy->GetMacroAttrs(&list);
      EXPECT_EQ(list, nullptr);
      break;
    case opExecuteMacro:
      hr = proxy->ExecuteMacro(0, 0);
      break;
    case opNotify:
      hr = proxy->Notify(128, nullptr);
      break;
    case opSaveBitmap:
      hr = proxy->SaveBitmap(nullptr, 0);
      break;
    case opNone:
      break;
    }
    EXPECT_EQ(hr, E_FAIL);
    // The text contains the number of the operation, so a report from a different method would not
    // match.
    EXPECT_EQ(host.ErrorInfo.LastMsg, TTestAddon::FailureText(op));
    EXPECT_EQ(host.ErrorInfo.LastSource, description);
    if (op == opGetInfo) { // the host's buffer is left alone
      uint8_t untouched[sizeof info];
      std::memset(untouched, 0xAB, sizeof untouched);
      EXPECT_EQ(std::memcmp(&info, untouched, sizeof info), 0);
    }
  }

  addOn->Fail = opNone;
  // The base class saves nothing here and returns false, which is an answer and not an error:
  // S_FALSE instead of E_FAIL.
  EXPECT_EQ(proxy->SaveBitmap(nullptr, 7), S_FALSE);
  addOn->BitmapAnswer = true;
  EXPECT_EQ(proxy->SaveBitmap(nullptr, 7), S_OK);
  EXPECT_EQ(proxy->ExecuteMacro(0, 0), S_OK);
  EXPECT_EQ(proxy->Notify(256, nullptr), S_OK);

  // On success the host holds the one reference to a new, empty list.
  IR7MacroAttrsList* list = nullptr;
  // The add-on's own reference to the list must be gone by now; the final Release returns zero
  // only if the host's was the last.
  ASSERT_EQ(proxy->GetMacroAttrs(&list), S_OK);
  ASSERT_NE(list, nullptr);
  int32_t count = -1;
  EXPECT_EQ(list->GetCount(count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list->Release(), 0u);

  EXPECT_EQ(proxy->Disconnect(), S_OK);
  EXPECT_EQ(host.HeldReferences(), 0);

  // Without a host nothing can be told, and the answer is still E_FAIL.
  addOn->Fail = opExecuteMacro;
  host.ErrorInfo.Calls.clear();
  EXPECT_EQ(proxy->ExecuteMacro(0, 0), E_FAIL);
  EXPECT_TRUE(host.ErrorInfo.Calls.empty());
  proxy->Release();
}

TEST_F(R7AddonDTest, ConnectTakesTheHostAndDisconnectGivesItBack) {
  auto* addOn = new TTestAddon(kClassID, "Name", "Description");
  // Constructing an add-on already makes it current. Clearing that first means that the later
  // check shows what Connect does.
  SetCurrentAddOn(nullptr);
  frame::TTestHost host;
  // The prefix has 8 one-byte characters, so the title is 2008 long. Connect keeps the first 1024:
  // the prefix and 1016 of the x's.
  const AnsiString title = Cp1251("Карта — ") + std::string(2000, 'x');
  SetWindowText(host.AddOnManager.AppWindow, title.c_str());
  bool ownedFreed = false;
  // The add-on's object list owns this from here on, and Disconnect is expected to free it.
  addOn->Objects()->Add(new TOwned(ownedFreed));

  IR7AddOn* proxy = CreateProxy();
  ASSERT_EQ(proxy->Connect(&host), S_OK);
  EXPECT_TRUE(addOn->Connected());
  EXPECT_EQ(CurrentAddOn, addOn);
  EXPECT_EQ(Application->Handle(), host.AddOnManager.AppWindow);
  EXPECT_EQ(Application->Title(), title.substr(0, 1024));
  EXPECT_EQ(DllParentWindow, host.AddOnManager.MainWindow);
  EXPECT_EQ(HostErrorInfo.Intf(), &host.ErrorInfo);
  EXPECT_EQ(addOn->MapView().Intf(), &host.MapView);
  EXPECT_EQ(addOn->Preferences().Intf(), &host.Preferences);
  // One reference for each of eight interfaces: the seven that the add-on keeps and the error
  // interface in HostErrorInfo.
  EXPECT_EQ(host.HeldReferences(), 8);

  // A second Connect replaces what is held.
  ASSERT_EQ(proxy->Connect(&host), S_OK);
  // Still eight and not sixteen: the old references are given back as the new ones are taken. The
  // add-on's own objects are not touched by this.
  EXPECT_EQ(host.HeldReferences(), 8);
  EXPECT_FALSE(ownedFreed);

  host.ReleaseLog.clear();
  ASSERT_EQ(proxy->Disconnect(), S_OK);
  // The error interface goes last, so reporting stays possible while the other seven are being
  // released.
  EXPECT_EQ(host.ReleaseLog,
            (std::vector<std::string>{"AddOnManager", "GISDatabase", "MapProject", "MapObjects",
                                      "MapView", "GeometryLib", "Preferences", "ErrorInfo"}));
  EXPECT_EQ(host.HeldReferences(), 0);
  EXPECT_TRUE(ownedFreed);
  EXPECT_EQ(addOn->Objects()->Count(), 0);
  EXPECT_FALSE(addOn->Connected());
  EXPECT_FALSE(HostErrorInfo.Assigned());
  EXPECT_EQ(Application->Handle(), 0u);
  EXPECT_EQ(Application->Title(), title.substr(0, 1024)); // the title stays
  EXPECT_EQ(DllParentWindow, 0u);
  proxy->Release();
}

TEST_F(R7AddonDTest, ConnectStopsAtTheFirstMissingInterface) {
  const AnsiString description = "Description";
  auto* addOn = new TTestAddon(kClassID, "Name", description);
  // A title set beforehand shows later whether Connect got as far as the Application object.
  Application->SetTitle("before");
  frame::TTestHost host;
  // The host now refuses this one interface, which comes after five others in the order in which
  // Connect takes them.
  host.Withheld.insert("MapView");
  IR7AddOn* proxy = CreateProxy();

  EXPECT_EQ(proxy->Connect(&host), E_FAIL);
  // This message can reach the host only because the error interface was taken before the one that
  // is missing.
  EXPECT_EQ(host.ErrorInfo.LastMsg, "Interface not supported");
  EXPECT_EQ(host.ErrorInfo.LastSource, description);
  // What was taken before the missing one stays held.
  EXPECT_EQ(HostErrorInfo.Intf(), &host.ErrorInfo);
  EXPECT_EQ(addOn->AddOnManager().Intf(), &host.AddOnManager);
  EXPECT_EQ(addOn->GISDatabase().Intf(), &host.GISDatabase);
  EXPECT_EQ(addOn->MapProject().Intf(), &host.MapProject);
  EXPECT_EQ(addOn->MapObjects().Intf(), &host.MapObjects);
  EXPECT_FALSE(addOn->MapView().Assigned());
  EXPECT_FALSE(addOn->GeometryLib().Assigned());
  EXPECT_FALSE(addOn->Preferences().Assigned());
  // The error interface and the four taken before MapView. Nothing is rolled back, so the host
  // must call Disconnect after a failed Connect to get them back.
  EXPECT_EQ(host.HeldReferences(), 5);
  // The window handle, title and parent window are set only after the interfaces have been
  // collected, so they still have their earlier values.
  EXPECT_FALSE(addOn->Connected());
  EXPECT_EQ(Application->Handle(), 0u);
  EXPECT_EQ(Application->Title(), "before");
  EXPECT_EQ(DllParentWindow, 0u);

  host.ReleaseLog.clear();
  EXPECT_EQ(proxy->Disconnect(), S_OK);
  // The three interfaces that were not obtained are skipped, and the order is otherwise that of a
  // full Disconnect.
  EXPECT_EQ(host.ReleaseLog, (std::vector<std::string>{"AddOnManager", "GISDatabase", "MapProject",
                                                       "MapObjects", "ErrorInfo"}));
  EXPECT_EQ(host.HeldReferences(), 0);

  // No host object at all: nothing is taken.
  EXPECT_EQ(proxy->Connect(nullptr), E_FAIL);
  EXPECT_FALSE(HostErrorInfo.Assigned());
  proxy->Release();
}

TEST_F(R7AddonDTest, AFailingHostCallInConnectIsReportedWithTheHostsText) {
  auto* addOn = new TTestAddon(kClassID, "Name", "Description");
  frame::TTestHost host;
  // The interfaces are all available in this test; it is a method called on one of them that
  // fails.
  host.AddOnManager.Results["GetAppWindow"] = E_FAIL;
  host.ErrorInfo.ErrorMsg = Cp1251("Нет окна");
  host.ErrorInfo.ErrorSource = Cp1251("Хост");
  IR7AddOn* proxy = CreateProxy();

  EXPECT_EQ(proxy->Connect(&host), E_FAIL);
  // The host's message and source are joined as "message. [source]", while the source reported
  // with them is the add-on's description.
  EXPECT_EQ(host.ErrorInfo.LastMsg, Cp1251("Нет окна. [Хост]"));
  EXPECT_EQ(host.ErrorInfo.LastSource, "Description");
  EXPECT_EQ(host.HeldReferences(), 8); // the steps done stay done
  // Connected means that Connect ran to its end, not that interfaces are held. Disconnect must
  // therefore release by what is held and not by this flag.
  EXPECT_FALSE(addOn->Connected());
  EXPECT_EQ(DllParentWindow, 0u);
  EXPECT_EQ(proxy->Disconnect(), S_OK);
  EXPECT_EQ(host.HeldReferences(), 0);
  proxy->Release();
}

TEST_F(R7AddonDTest, RegisterAddOnWritesTheHostsKeys) {
  const AnsiString description = Cp1251("ГИС Расширение Проверка объекта");
  new TTestAddon(kClassID, "Name", description);
  const std::string base = "Software\\Brenvo\\GIS\\";
  const std::string clsid = "{E5CD1C11-453B-11D1-B5E9-00C058207692}";
  // A null or empty application id selects "AddOns", and a name selects "AppliedAddOns" with that
  // name below it. Backslashes at the ends of the name are not doubled: "\Orbis\Map\" gives
  // "AppliedAddOns\Orbis\Map\" and then the class id. Any active value other than zero is written
  // as "1", as the case with 5 shows.
  struct {
    const char* appId;
    BOOL active;
    std::string key;
    const char* activeText;
  } const cases[] = {
      {nullptr, TRUE, base + "AddOns\\" + clsid, "1"},
      {"", FALSE, base + "AddOns\\" + clsid, "0"},
      {"Orbis", 5, base + "AppliedAddOns\\Orbis\\" + clsid, "1"},
      {"\\Orbis", TRUE, base + "AppliedAddOns\\Orbis\\" + clsid, "1"},
      {"Orbis\\", FALSE, base + "AppliedAddOns\\Orbis\\" + clsid, "0"},
      {"\\Orbis\\Map\\", TRUE, base + "AppliedAddOns\\Orbis\\Map\\" + clsid, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appId == nullptr ? "nil" : c.appId);
    SetRegistryFile((Registry.Dir / "case.reg").string());
    // Each case starts without a file, so keys written by the previous case cannot satisfy or
    // disturb this one.
    std::filesystem::remove(Registry.Dir / "case.reg");
    ASSERT_EQ(R7DllRegisterAddOn(c.appId, c.active), S_OK);
    const std::vector<std::string> lines = DumpRegistry(HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(lines.empty());
    // The key itself, its default value and "Active", and the keys above it: nothing more.
    EXPECT_EQ(lines[lines.size() - 3], c.key);
    EXPECT_EQ(lines[lines.size() - 2], c.key + "|@=" + description);
    EXPECT_EQ(lines[lines.size() - 1], c.key + "|Active=" + c.activeText);
    // Each earlier line must be a parent of the key: "Software" has 8 characters, and the first 9
    // of the key must be "Software\". Comparing with the backslash rejects a key that merely
    // starts with the same letters. Writing i + 3 on the left avoids an unsigned subtraction that
    // could wrap.
    for (size_t i = 0; i + 3 < lines.size(); ++i)
      EXPECT_EQ(c.key.compare(0, lines[i].size() + 1, lines[i] + "\\"), 0) << lines[i];
    EXPECT_TRUE(DumpRegistry(HKEY_CLASSES_ROOT).empty());
  }
}

TEST_F(R7AddonDTest, RegisterAddOnStopsAtTheFirstFailureAndTellsNobody) {
  EXPECT_EQ(R7DllRegisterAddOn(nullptr, TRUE), S_OK); // no add-on: nothing to do
  EXPECT_TRUE(DumpRegistry(HKEY_LOCAL_MACHINE).empty());

  new TTestAddon(kClassID, "First", "First add-on");
  auto* second = new TTestAddon(kOtherClassID, "Second", "Second add-on");
  frame::TTestHost host;
  IR7AddOn* proxy = CreateProxy();
  ASSERT_EQ(proxy->Connect(&host), S_OK);
  // Forgets what connecting may have recorded, so the check at the end speaks of the registration
  // calls alone.
  host.ErrorInfo.Calls.clear();

  // The second add-on fails: the first one's keys stay.
  second->Fail = opGetInfo;
  // Registration goes through the add-ons in the order of their creation and asks each for its
  // info, so the first is complete before the second raises. Its keys are not undone.
  EXPECT_EQ(R7DllRegisterAddOn(nullptr, TRUE), E_FAIL);
  const std::string key = "Software\\Brenvo\\GIS\\AddOns\\";
  EXPECT_EQ(DumpRegistry(HKEY_LOCAL_MACHINE),
            (std::vector<std::string>{"Software", "Software\\Brenvo", "Software\\Brenvo\\GIS",
                                      "Software\\Brenvo\\GIS\\AddOns",
                                      key + "{E5CD1C11-453B-11D1-B5E9-00C058207692}",
                                      key + "{E5CD1C11-453B-11D1-B5E9-00C058207692}|@=First add-on",
                                      key + "{E5CD1C11-453B-11D1-B5E9-00C058207692}|Active=1"}));
  second->Fail = opNone;

  // Each add-on's key is built afresh: both sit side by side under the application's key.
  ASSERT_EQ(R7DllRegisterAddOn("Orbis", FALSE), S_OK);
  const std::string applied = "Software\\Brenvo\\GIS\\AppliedAddOns\\Orbis\\";
  const std::vector<std::string> lines = DumpRegistry(HKEY_LOCAL_MACHINE);
  // Looked up one by one, because the dump also contains the keys that the first, failed call left
  // under "AddOns".
  for (const std::string& line :
       {applied + "{E5CD1C11-453B-11D1-B5E9-00C058207692}|@=First add-on",
        applied + "{E5CD1C11-453B-11D1-B5E9-00C058207692}|Active=0",
        applied + "{0B5C1A22-0000-4000-8000-000000000002}|@=Second add-on",
        applied + "{0B5C1A22-0000-4000-8000-000000000002}|Active=0"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

  // Without the right to create keys: E_FAIL, and the file is as it was.
  std::ifstream before(Registry.File);
  std::stringstream beforeText;
  beforeText << before.rdbuf();
  SetRegistryReadOnly(true);
  EXPECT_EQ(R7DllRegisterAddOn("Orbis", TRUE), E_FAIL);
  // Lifted right after the call, so the restriction does not reach the rest of the test.
  SetRegistryReadOnly(false);
  std::ifstream after(Registry.File);
  std::stringstream afterText;
  afterText << after.rdbuf();
  EXPECT_EQ(afterText.str(), beforeText.str());

  // A host was connected throughout, so an empty list means that both failed registrations were
  // answered by their result alone.
  EXPECT_TRUE(host.ErrorInfo.Calls.empty()); // reported nothing
  EXPECT_EQ(proxy->Disconnect(), S_OK);
  proxy->Release();
}

TEST_F(R7AddonDTest, RegisterServerWritesTheClassKeysOnly) {
  new TTestAddon(kClassID, "Name", "The description");
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string key = "CLSID\\{E5CD1C11-453B-11D1-B5E9-00C058207692}";
  // The units are linked into the test program here, so the path registered for the server is that
  // of the running executable. canonical resolves the link to the real path.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  EXPECT_EQ(
      DumpRegistry(HKEY_CLASSES_ROOT),
      (std::vector<std::string>{"CLSID", key, key + "|@=The description", key + "\\InprocServer32",
                                key + "\\InprocServer32|@=" + program}));
  EXPECT_TRUE(DumpRegistry(HKEY_LOCAL_MACHINE).empty()); // not the host's add-on keys

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Unregistering removes the class's own key with what is below it, but leaves the shared parent
  // "CLSID" in place.
  EXPECT_EQ(DumpRegistry(HKEY_CLASSES_ROOT), std::vector<std::string>{"CLSID"});
}

// The host calls the add-on by slot number.
TEST_F(R7AddonDTest, TheProxysMethodsSitAtTheirSlots) {
  auto* addOn = new TTestAddon(kClassID, "Name", "Description");
  frame::TTestHost host;
  IR7AddOn* proxy = CreateProxy();
  TR7AddOnInfo info{};
  // Slots 0 to 2 belong to IUnknown, so the add-on's methods start at 3. Arguments taken by
  // reference are passed as pointers.
  EXPECT_EQ(fake::CallSlot(proxy, 3, &info), S_OK);
  EXPECT_EQ(info.Version, 260);
  EXPECT_EQ(fake::CallSlot(proxy, 4, static_cast<IUnknown*>(&host)), S_OK);
  EXPECT_TRUE(addOn->Connected());
  IR7MacroAttrsList* list = nullptr;
  EXPECT_EQ(fake::CallSlot(proxy, 6, &list), S_OK);
  ASSERT_NE(list, nullptr);
  list->Release();
  // A successful ExecuteMacro or Notify leaves nothing to observe. Making just that operation fail
  // proves that the slot reaches it: a neighbouring method would not give E_FAIL.
  addOn->Fail = opExecuteMacro;
  EXPECT_EQ(fake::CallSlot(proxy, 7, 0, 0), E_FAIL);
  addOn->Fail = opNotify;
  EXPECT_EQ(fake::CallSlot(proxy, 8, 128, static_cast<IR7ParamsList*>(nullptr)), E_FAIL);
  addOn->Fail = opNone;
  addOn->BitmapAnswer = true;
  EXPECT_EQ(fake::CallSlot(proxy, 9, static_cast<IStream*>(nullptr), HBITMAP{0}), S_OK);
  // Slot 5 is called last, out of numeric order, because its effect shows as the end of the
  // connection made through slot 4.
  EXPECT_EQ(fake::CallSlot(proxy, 5), S_OK);
  EXPECT_FALSE(addOn->Connected());
  proxy->Release();
}

TEST_F(R7AddonDTest, TheModuleStaysWhileAProxyLives) {
  auto* addOn = new TTestAddon(kClassID, "Name", "Description");
  // The add-on alone does not keep the module loaded; only the objects given to the host count.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IR7AddOn* first = CreateProxy();
  IR7AddOn* second = CreateProxy();
  // Each creation gives a new proxy, and both lead to the same add-on.
  ASSERT_NE(first, second);
  EXPECT_EQ(static_cast<TR7AddonProxy*>(first)->AddOn(), addOn);
  EXPECT_EQ(static_cast<TR7AddonProxy*>(second)->AddOn(), addOn);
  void* unknown = nullptr;
  // An additional reference to a living proxy is taken and returned, which must not change the
  // number of objects.
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, &unknown), S_OK);
  static_cast<IUnknown*>(unknown)->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  first->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  second->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(ComServer->ObjectCount(), 0);
}

// Whichever allocation of the construction fails, nothing keeps the half-made add-on: not the
// add-on list, not the current add-on, not the factory list.
TEST_F(R7AddonDTest, AConstructionThatFailsLeavesNoTrace) {
  // A finished add-on stands beside the failing ones, so the clean-up is seen to remove the
  // half-made one and leave its neighbour.
  auto* other = new TTestAddon(kOtherClassID, "Other", "Other add-on");
  int failures = 0;
  // n grows until a construction finishes with the failure still pending. With n = 1 the first
  // allocation fails, with n = 2 the second, and so on, so the loop ends once n exceeds the number
  // of allocations.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    TTestAddon* addOn = nullptr;
    // Armed after the trace text has been built, so the string's own allocations are not counted.
    TFailingAllocation failing(n);
    try {
      addOn = new TTestAddon(kClassID, "Name", "Description");
    } catch (...) {
    }
    // Has to be read before Disarm, which sets the counter to zero and would make each round look
    // as if the failure had fallen.
    const bool fell = !failing.Pending();
    failing.Disarm();
    if (!fell) {
      ASSERT_NE(addOn, nullptr);
      delete addOn;
      break;
    }
    if (addOn != nullptr) {
      // The failure fell on an allocation that the construction does not need to succeed.
      delete addOn;
      continue;
    }
    ++failures;
    // Only the finished add-on may remain in the list and only its factory in the class manager.
    // The current add-on may be null, since the failed construction may already have replaced it.
    EXPECT_EQ(AddOnList->Count(), 1);
    EXPECT_EQ(AddOnList->Get(0), other);
    EXPECT_TRUE(CurrentAddOn == other || CurrentAddOn == nullptr);
    EXPECT_EQ(ComClassManager->Count(), 1);
    EXPECT_EQ(ComClassManager->GetFactoryFromClassID(kClassID), nullptr);
  }
  // Guards against an empty pass: without this the loop would also succeed if no construction had
  // been interrupted.
  EXPECT_GE(failures, 3);
  delete other;
}

// A factory whose add-on is gone makes no proxy: the creation answers E_UNEXPECTED and leaves
// no object alive.
TEST_F(R7AddonDTest, NoProxyIsMadeWithoutItsAddOn) {
  auto* addOn = new TTestAddon(kClassID, "Name", "Description");
  TR7AddonFactory* factory = addOn->Factory();
  IR7AddOn* before = CreateProxy();
  ASSERT_NE(before, nullptr);
  // The factory stays registered after this, but its link to the add-on and that of the existing
  // proxy are cut.
  delete addOn;
  // Not null on entry, so the check below shows that a failed creation clears the result.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IR7AddOn, &obj), E_UNEXPECTED);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(ComServer->ObjectCount(), 1) << "only the proxy made before";
  // The proxy made before answers without reaching the freed add-on.
  TR7AddOnInfo info{};
  EXPECT_EQ(before->GetInfo(info), E_UNEXPECTED);
  EXPECT_EQ(before->Connect(nullptr), E_UNEXPECTED);
  EXPECT_EQ(static_cast<TR7AddonProxy*>(before)->AddOn(), nullptr);
  before->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  delete factory;
}

// Every interface object that the module hands out keeps it loaded while it lives.
TEST_F(R7AddonDTest, TheModuleStaysWhileAListOrAnEditorLives) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IR7IDsList* ids = new IR7IDsListImp;
  // The list starts with no references, so this one is the first and the Release below frees it.
  ids->AddRef();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  ids->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // Unlike the list, an editor is born holding a reference to itself, so it keeps the module
  // loaded without an AddRef.
  auto* editor = new TR7CustomEditor;
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  editor->Imp()->Release(); // the editor's own reference: frees it
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(ComServer->ObjectCount(), 0);
}

TEST_F(R7AddonDTest, AddOnAndFactoryAreEachFreedOnceInEitherOrder) {
  int destroyed = 0;
  // The add-on first (as the module's entry does at unload), then the factory.
  auto* addOn = new TTestAddon(kClassID, "Name", "Description", &destroyed);
  TR7AddonFactory* factory = addOn->Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->AddOn(), addOn);
  EXPECT_EQ(AddOnList->Count(), 1);
  EXPECT_EQ(CurrentAddOn, addOn);
  delete addOn;
  EXPECT_EQ(destroyed, 1);
  // Deleting the add-on clears the factory's pointer to it. Without that, deleting the factory
  // below would free the add-on a second time.
  EXPECT_EQ(factory->AddOn(), nullptr);
  EXPECT_EQ(AddOnList->Count(), 0);
  EXPECT_EQ(CurrentAddOn, nullptr);
  // The factory outlives its add-on and still answers for the class id until it is deleted itself.
  EXPECT_EQ(ComClassManager->GetFactoryFromClassID(kClassID), factory);
  delete factory;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ComClassManager->Count(), 0);

  // The factory first: it takes the add-on with it.
  addOn = new TTestAddon(kClassID, "Name", "Description", &destroyed);
  delete addOn->Factory();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(AddOnList->Count(), 0);

  // Left to the shut-down: the COM server frees the factory, after the add-on list is gone.
  new TTestAddon(kClassID, "Name", "Description", &destroyed);
  // The add-on unit goes down before the COM server, so the factory frees its add-on when the list
  // that held it no longer exists. The add-on's destructor must cope with that.
  R7AddonDFinalization();
  ComServFinalization();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(ComClassManager->Count(), 0);
  // Started again in the reverse of the shut-down order, because TearDown will shut both units
  // down once more.
  ComServInitialization(); // for TearDown
  R7AddonDInitialization();
}

} // namespace
