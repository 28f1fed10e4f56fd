/*
 * Exercises three flavours of reference-counted interface object that differ in who is destroyed
 * by the last Release. TInterface frees itself, TAggregatedInterface with a controller passes its
 * IUnknown calls on and counts nothing, and TControlledInterface frees its owner, which in turn
 * frees the interface. Destruction is observed through bool references held by the test, because
 * the objects themselves can no longer be asked. Counts start at 0, so the first AddRef belongs to
 * the first receiver.
 */
#include "Libraries/DiZor/AClasses.h"

#include <gtest/gtest.h>

namespace {

constexpr GUID IID_IProbe = GUIDFromText("{6B1F3E20-0C4A-4E59-9A51-2D7C0F1B8E01}");
constexpr GUID IID_IOther = GUIDFromText("{6B1F3E20-0C4A-4E59-9A51-2D7C0F1B8E02}");

class IProbe : public IUnknown {
public:
  virtual HRESULT Ping(int32_t& answer) = 0;

protected:
  ~IProbe() = default;
};

// The pattern of every interface object of the module: answer the interface, forward IUnknown.
class TProbe : public TInterface, public IProbe {
public:
  // The flag is held by reference and written in the destructor, so the test's variable has to
  // outlive the object.
  explicit TProbe(bool& destroyed) : FDestroyed(destroyed) {}
  ~TProbe() override { FDestroyed = true; }

  // TProbe has two IUnknown bases, one through TInterface and one through IProbe. These overrides
  // serve both; without them the slots inherited from IProbe would stay pure and the class could
  // not be instantiated.
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    return TInterface::QueryInterface(iid, obj);
  }
  uint32_t AddRef() override { return TInterface::AddRef(); }
  uint32_t Release() override { return TInterface::Release(); }
  HRESULT Ping(int32_t& answer) override {
    answer = 7;
    return S_OK;
  }

protected:
  // The pointer must be adjusted to the IProbe base before it becomes void*, since the caller
  // casts it straight back to IProbe*. The reference taken here is the receiver's.
  bool GetInterface(const GUID& iid, void** obj) override {
    if (iid == IID_IProbe) {
      *obj = static_cast<IProbe*>(this);
      AddRef();
      return true;
    }
    return TInterface::GetInterface(iid, obj);
  }

private:
  bool& FDestroyed;
};

TEST(TInterfaceTest, CountStartsAtZeroAndTheLastReleaseFrees) {
  bool destroyed = false;
  auto* probe = new TProbe(destroyed);
  EXPECT_EQ(probe->RefCount(), 0);
  IProbe* handedOut = probe; // the receiver's reference is the first
  EXPECT_EQ(handedOut->AddRef(), 1u);
  EXPECT_EQ(handedOut->AddRef(), 2u);
  EXPECT_EQ(handedOut->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(handedOut->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(TInterfaceTest, QueryInterfaceAnswersItsOwnTableWithAReference) {
  bool destroyed = false;
  auto* probe = new TProbe(destroyed);
  void* obj = nullptr;

  ASSERT_EQ(probe->QueryInterface(IID_IProbe, &obj), S_OK);
  EXPECT_EQ(obj, static_cast<IProbe*>(probe));
  EXPECT_EQ(probe->RefCount(), 1);
  int32_t answer = 0;
  static_cast<IProbe*>(obj)->Ping(answer);
  EXPECT_EQ(answer, 7);

  ASSERT_EQ(probe->QueryInterface(IID_IUnknown, &obj), S_OK);
  // A direct cast to IUnknown would be ambiguous, so the path is spelled out. The object's
  // identity is the IUnknown reached through TAggregatedInterface.
  EXPECT_EQ(obj, static_cast<IUnknown*>(static_cast<TAggregatedInterface*>(probe)));
  EXPECT_EQ(probe->RefCount(), 2);

  // Any non-null address will do here; it shows that a refused query sets the output to null. The
  // refusals must not change the count either.
  obj = &answer;
  EXPECT_EQ(probe->QueryInterface(IID_IOther, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(probe->QueryInterface(IID_IOther, nullptr), E_POINTER);
  EXPECT_EQ(probe->RefCount(), 2);

  // The two references are given back through different bases, yet both calls lower the same
  // count, from 2 to 1 and then to 0.
  static_cast<IUnknown*>(static_cast<TAggregatedInterface*>(probe))->Release();
  EXPECT_EQ(static_cast<IProbe*>(probe)->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

// An outer object that answers every IUnknown call with fixed values and counts the calls.
class TController : public IUnknown {
public:
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    ++Queries;
    *obj = iid == IID_IOther ? this : nullptr;
    return iid == IID_IOther ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override {
    ++AddRefs;
    // An unlikely count for a new object, so getting 41 from the inner object proves that the
    // answer came from here.
    return 41;
  }
  uint32_t Release() override {
    ++Releases;
    return 0;
  }

  int Queries = 0, AddRefs = 0, Releases = 0;
};

TEST(TAggregatedInterfaceTest, AControllerAnswersEverythingAndCountsNothingHere) {
  TController controller;
  // The inner object lives on the stack, so freeing itself on a Release that answers 0 would be
  // fatal.
  TAggregatedInterface inner(&controller); // its lifetime is the controller's business
  EXPECT_EQ(inner.Controller(), &controller);
  EXPECT_EQ(inner.AddRef(), 41u);
  EXPECT_EQ(inner.Release(), 0u); // the controller's answer; inner is not freed
  EXPECT_EQ(inner.Release(), 0u);
  EXPECT_EQ(inner.RefCount(), 0);

  void* obj = nullptr;
  EXPECT_EQ(inner.QueryInterface(IID_IOther, &obj), S_OK); // the outer object's interface
  EXPECT_EQ(obj, &controller);
  // Even IUnknown is left to the controller, which refuses it. An inner object that answered with
  // its own pointer would give the pair two identities.
  EXPECT_EQ(inner.QueryInterface(IID_IUnknown, &obj), E_NOINTERFACE);
  EXPECT_EQ(controller.Queries, 2);
  EXPECT_EQ(controller.AddRefs, 1);
  EXPECT_EQ(controller.Releases, 2);
  EXPECT_EQ(inner.RefCount(), 0);
}

class TTrackedInterface : public TControlledInterface {
public:
  TTrackedInterface(TObject* owner, bool& destroyed)
      : TControlledInterface(owner), FDestroyed(destroyed) {}
  ~TTrackedInterface() override { FDestroyed = true; }

private:
  bool& FDestroyed;
};

// Owns its interface object and frees it on destruction, as a map editor does.
class TOwner : public TObject {
public:
  TOwner(bool& ownerDestroyed, bool& impDestroyed)
      : FImp(new TTrackedInterface(this, impDestroyed)), FDestroyed(ownerDestroyed) {}
  // The owner deletes its interface object, so that object must not also delete itself when its
  // count runs out. The order is Release, then the owner's destructor, then the interface's
  // destructor, after which Release still has to return 0 without reading a member.
  ~TOwner() override {
    delete FImp;
    FDestroyed = true;
  }
  TTrackedInterface* Imp() const { return FImp; }

private:
  TTrackedInterface* FImp;
  bool& FDestroyed;
};

TEST(TControlledInterfaceTest, TheLastReleaseFreesTheOwnerWhichFreesTheInterface) {
  bool ownerDestroyed = false, impDestroyed = false;
  auto* owner = new TOwner(ownerDestroyed, impDestroyed);
  IUnknown* imp = owner->Imp();
  EXPECT_EQ(owner->Imp()->Owner(), owner);
  EXPECT_EQ(imp->AddRef(), 1u);
  EXPECT_EQ(imp->AddRef(), 2u);
  EXPECT_EQ(imp->Release(), 1u);
  EXPECT_FALSE(ownerDestroyed);
  EXPECT_EQ(imp->Release(), 0u); // the count is answered after both are gone
  EXPECT_TRUE(ownerDestroyed);
  EXPECT_TRUE(impDestroyed);
}

TEST(TControlledInterfaceTest, WithoutAnOwnerItFreesItself) {
  bool destroyed = false;
  // With no owner to destroy, the last Release has to delete the interface object directly, or it
  // would leak.
  auto* imp = new TTrackedInterface(nullptr, destroyed);
  EXPECT_EQ(imp->Owner(), nullptr);
  imp->AddRef();
  EXPECT_EQ(imp->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

} // namespace
