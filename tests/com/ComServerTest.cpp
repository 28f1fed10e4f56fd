/*
 * Drives an in-process COM server through its Dll entry points, from factory lookup to object
 * creation, unloading and registration. A factory made by the fixture is listed with the class
 * manager, DllGetClassObject finds it by class id, and its CreateInstance builds a TThing. Live
 * objects, factory references and locks each hold DllCanUnloadNow at S_FALSE. The registration
 * tests compare text dumps of a scoped registry. Initialization has to run for ComObj before
 * ComServ, and finalization in the opposite order.
 */
#include "platform/com/ComServ.h"
#include "tests/winapi/RegistryDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr GUID IID_ITestThing = GUIDFromText("{6A1F0C2E-0000-4000-8000-00000000A001}");
constexpr GUID CLSID_Thing = GUIDFromText("{6A1F0C2E-0000-4000-8000-00000000C001}");
constexpr GUID CLSID_Other = GUIDFromText("{6A1F0C2E-0000-4000-8000-00000000C002}");

class ITestThing : public IUnknown {
public:
  virtual HRESULT Ping(int32_t& value) = 0;

protected:
  // Protected and not virtual, so deleting through the interface pointer does not compile. Clients
  // can end an object's life only by calling Release.
  ~ITestThing() = default;
};

// Raised by the constructor and lowered by the destructor, so an object left behind by a failed
// creation shows up even though the caller got no pointer to it.
int ThingsAlive = 0;
bool FailInitialize = false;

class TThing : public TComObject, public ITestThing {
public:
  explicit TThing(TComObjectFactory* factory) : TComObject(factory) { ++ThingsAlive; }
  ~TThing() override { --ThingsAlive; }
  static TComObject* Create(TComObjectFactory* factory) { return new TThing(factory); }

  void Initialize() override {
    if (FailInitialize)
      throw Exception("no");
  }
  // The IUnknown methods forward to the Obj methods of TComObject, so a reference taken through
  // ITestThing and one taken through another interface land in the same count.
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    return ObjQueryInterface(iid, obj);
  }
  uint32_t AddRef() override { return ObjAddRef(); }
  uint32_t Release() override { return ObjRelease(); }
  HRESULT Ping(int32_t& value) override {
    value = 42;
    return S_OK;
  }

protected:
  // The cast matters because the result travels as void*: the caller turns it back into
  // ITestThing*, so it must point at that base and not at the start of the object. The reference
  // is taken before the pointer is handed out and belongs to the receiver. Other ids go on to the
  // base class.
  bool GetInterface(const GUID& iid, void** obj) override {
    if (iid == IID_ITestThing) {
      *obj = static_cast<ITestThing*>(this);
      ObjAddRef();
      return true;
    }
    return TComObject::GetInterface(iid, obj);
  }
};

int FactoriesFreed = 0;

class TCountedFactory : public TComObjectFactory {
public:
  using TComObjectFactory::TComObjectFactory;
  ~TCountedFactory() override { ++FactoriesFreed; }
};

// A server whose module sits at a path with a blank.
class TBlankPathServer : public TComServerObject {
public:
  // The counts are stubs; what the registration test needs from this server is the file name with
  // the blank in it.
  int32_t CountObject(bool) override { return 0; }
  int32_t CountFactory(bool) override { return 0; }
  AnsiString ServerFileName() override { return "/opt/My Programs/orbisk.so"; }
  AnsiString ServerName() override { return "orbisk"; }
};

class ComServerTest : public ::testing::Test {
protected:
  // The flags are globals that outlive a single test. FailedCreationsLeaveNothingAlive ends with
  // FailInitialize still true, so without the reset here a later test could not create objects.
  void SetUp() override {
    ComObjInitialization();
    ComServInitialization();
    FactoriesFreed = 0;
    FailInitialize = false;
  }
  void TearDown() override {
    ComServFinalization();
    ComObjFinalization();
  }

  // The returned pointer is not owned by the caller. The factory stays listed until it is deleted
  // or until ComServFinalization frees it in TearDown.
  TComObjectFactory* MakeFactory(const GUID& clsid = CLSID_Thing, const char* className = "",
                                 TThreadingModel model = tmSingle) {
    return new TCountedFactory(ComServer, &TThing::Create, clsid, className, "A thing",
                               ciMultiInstance, model);
  }
  IClassFactory* GetFactory(const GUID& clsid) {
    // Starting from a non-null value proves that a failed lookup clears the output; with a null
    // start, an untouched pointer would pass as well.
    void* obj = reinterpret_cast<void*>(1);
    const HRESULT hr = DllGetClassObject(clsid, IID_IClassFactory, &obj);
    EXPECT_EQ(hr == S_OK, obj != nullptr);
    return static_cast<IClassFactory*>(obj);
  }

  // A member of the fixture is constructed before SetUp runs and destroyed after TearDown, so the
  // scoped registry covers the whole life of the server.
  TScopedRegistryFile Registry{"com"};
};

TEST_F(ComServerTest, ObjectsAnswerTheirInterfaceTableAndCountInTheServer) {
  MakeFactory();
  IClassFactory* factory = GetFactory(CLSID_Thing);
  ASSERT_NE(factory, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestThing, &obj), S_OK);
  auto* thing = static_cast<ITestThing*>(obj);
  EXPECT_EQ(ComServer->ObjectCount(), 1);
  int32_t value = 0;
  EXPECT_EQ(thing->Ping(value), S_OK);
  EXPECT_EQ(value, 42);

  // One identity: IUnknown is the same pointer from every interface.
  void* unknown1 = nullptr;
  void* unknown2 = nullptr;
  ASSERT_EQ(thing->QueryInterface(IID_IUnknown, &unknown1), S_OK);
  ASSERT_EQ(static_cast<IUnknown*>(unknown1)->QueryInterface(IID_IUnknown, &unknown2), S_OK);
  EXPECT_EQ(unknown1, unknown2);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(thing->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(thing->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // CreateInstance gave one reference and the two queries one each, making three. The releases
  // therefore answer 2, 1 and finally 0, at which point the object is destroyed.
  EXPECT_EQ(static_cast<IUnknown*>(unknown1)->Release(), 2u);
  EXPECT_EQ(static_cast<IUnknown*>(unknown2)->Release(), 1u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // the object and the factory reference
  EXPECT_EQ(thing->Release(), 0u);
  EXPECT_EQ(ThingsAlive, 0);
  EXPECT_EQ(ComServer->ObjectCount(), 0);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // the factory reference
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ComServerTest, LocksKeepTheServerLoaded) {
  MakeFactory();
  IClassFactory* factory = GetFactory(CLSID_Thing);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // Release gives up the reference but does not destroy the factory, which is still listed with
  // the server. That is why the pointer can be used for the unlock calls below.
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED); // no lock left to take away
  // The refused unlock must not have lowered the count, so it stays at 0 rather than going
  // negative.
  EXPECT_EQ(ComServer->FactoryCount(), 0);
}

TEST_F(ComServerTest, FailedCreationsLeaveNothingAlive) {
  MakeFactory();
  IClassFactory* factory = GetFactory(CLSID_Thing);
  // The cases fail for different reasons: a non-null outer object (the factory merely serves as
  // some IUnknown), an interface the object does not have, and an exception from Initialize. The
  // last must come back as a result code and not cross the COM boundary.
  struct {
    IUnknown* outer;
    GUID iid;
    bool failInitialize;
    HRESULT expected;
  } const cases[] = {
      {factory, IID_ITestThing, false, CLASS_E_NOAGGREGATION},
      {nullptr, IID_IClassFactory, false, E_NOINTERFACE},
      {nullptr, IID_ITestThing, true, E_UNEXPECTED},
  };
  for (const auto& c : cases) {
    FailInitialize = c.failInitialize;
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(c.outer, c.iid, &obj), c.expected);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(ThingsAlive, 0);
    EXPECT_EQ(ComServer->ObjectCount(), 0);
  }
  factory->Release();

  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(CLSID_Other, IID_IClassFactory, &obj), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ComServerTest, FinalizationFreesTheFactoriesStillListed) {
  MakeFactory(CLSID_Thing);
  TComObjectFactory* other = MakeFactory(CLSID_Other);
  // Deleting a factory takes it off the list, leaving a count of 1. Finalization then frees just
  // the remaining one, which brings the total to 2; a stale entry would be deleted twice.
  delete other;
  EXPECT_EQ(FactoriesFreed, 1);
  EXPECT_EQ(ComClassManager->Count(), 1);
  ComServFinalization();
  EXPECT_EQ(FactoriesFreed, 2);
  EXPECT_EQ(ComClassManager->Count(), 0);
  ComServInitialization(); // for TearDown
}

TEST_F(ComServerTest, RegistersTheClassKeysOnly) {
  MakeFactory();
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // The server is linked into the test program, so the module path to be registered is that of the
  // running executable.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  const std::vector<std::string> expected = {
      "CLSID",
      "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C001}",
      "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C001}|@=A thing",
      "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C001}\\InprocServer32",
      "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C001}\\InprocServer32|@=" + program,
  };
  // In the dump a key stands on a line of its own and a value follows its key after a bar, with @
  // for the default value. Comparing the full dump also catches extra entries, such as a ProgID or
  // ThreadingModel that this factory did not ask for.
  EXPECT_EQ(DumpRegistry(HKEY_CLASSES_ROOT), expected);
  EXPECT_TRUE(DumpRegistry(HKEY_LOCAL_MACHINE).empty());

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Unregistering removes the class key with its contents but leaves the shared CLSID parent in
  // place.
  EXPECT_EQ(DumpRegistry(HKEY_CLASSES_ROOT), std::vector<std::string>{"CLSID"});
}

TEST_F(ComServerTest, AThreadingModelAndAClassNameAreRegisteredWhenGiven) {
  MakeFactory(CLSID_Thing, "Thing", tmApartment);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // The ProgID joins the server name and the class name with a dot. It is written in both
  // directions, from the class key to the ProgID and back, and both must go again on
  // unregistering.
  const AnsiString progID = ComServer->ServerName() + ".Thing";
  const std::vector<std::string> lines = DumpRegistry(HKEY_CLASSES_ROOT);
  const std::string classKey = "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C001}";
  for (const std::string& line :
       {classKey + "\\InprocServer32|ThreadingModel=Apartment", classKey + "\\ProgID|@=" + progID,
        progID + "|@=A thing", progID + "\\Clsid|@={6A1F0C2E-0000-4000-8000-00000000C001}"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(DumpRegistry(HKEY_CLASSES_ROOT), std::vector<std::string>{"CLSID"});
}

TEST_F(ComServerTest, APathWithABlankIsWrittenAsItIs) {
  TBlankPathServer server;
  // This factory is tied to the local server and not to ComServer. Being declared after the
  // server, it is destroyed first, while the server it points to still exists.
  TComObjectFactory factory(&server, &TThing::Create, CLSID_Other, "", "Blank", ciMultiInstance);
  factory.UpdateRegistry(true);
  EXPECT_EQ(DumpRegistry(HKEY_CLASSES_ROOT).back(),
            "CLSID\\{6A1F0C2E-0000-4000-8000-00000000C002}\\InprocServer32|@=/opt/My "
            "Programs/orbisk.so");
}

TEST_F(ComServerTest, RegistrationFailsWithoutTheRightToWrite) {
  MakeFactory();
  SetRegistryReadOnly(true);
  EXPECT_EQ(DllRegisterServer(), E_FAIL);
  // Write access comes back before the dump, which then has to show that the failed registration
  // left no partial keys.
  SetRegistryReadOnly(false);
  EXPECT_TRUE(DumpRegistry(HKEY_CLASSES_ROOT).empty());
}

} // namespace
