/*
 * Tests the helpers that name an object, check a reference count and release a reference.
 * TRefProbe sets a flag in the test when it is destroyed, so a test can see the end of an object
 * without touching freed memory; TPlainProbe stands for objects that are not counted. Releasing
 * depends on what the object really is: a counted one loses a reference, another is left alone and
 * the pointer is just cleared.
 */
#include "Libraries/DiZor/RefObjects.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

// Outside any namespace so that its class name reads as written.
class TRefProbe : public TInterfacedObject {
public:
  explicit TRefProbe(bool& destroyed) : FDestroyed(destroyed) {}
  ~TRefProbe() override { FDestroyed = true; }

private:
  bool& FDestroyed;
};

class TPlainProbe : public TObject {};

namespace {

TEST(RefObjectsTest, ClassNameOrUnknown) {
  bool destroyed = false;
  TRefProbe probe(destroyed);
  AnsiString name;
  GetClassNameSafe(&probe, name);
  EXPECT_EQ(name, "TRefProbe");
  GetClassNameSafe(nullptr, name);
  EXPECT_EQ(name, Cp1251("Не известно"));
}

TEST(RefObjectsTest, CheckRefCountNeedsOneOrMore) {
  TPlainProbe probe;
  EXPECT_NO_THROW(CheckRefCount(1, &probe));
  for (int32_t count : {0, -1}) {
    try {
      CheckRefCount(count, &probe);
      ADD_FAILURE() << count;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message, Cp1251("Объект не инициализирован, имя класса \"TPlainProbe\""));
    }
  }
  EXPECT_THROW(CheckRefCount(0, nullptr), EAssertionFailed);
}

TEST(RefObjectsTest, ReleaseAndNilReleasesCountedObjectsOnce) {
  bool destroyed = false;
  auto* probe = new TRefProbe(destroyed);
  probe->AddRef();
  probe->AddRef();
  TRefProbe* ref = probe;
  ReleaseAndNil(ref);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(probe->RefCount(), 1);

  // The object is now held through a plain TObject pointer, so the release has to find out at run
  // time that it is counted.
  TObject* last = probe;
  ReleaseAndNil(last);
  EXPECT_EQ(last, nullptr);
  EXPECT_TRUE(destroyed);

  TRefProbe* none = nullptr;
  ReleaseAndNil(none);
  ReleaseRef(nullptr);
}

TEST(RefObjectsTest, ReleaseAndNilOfAnUncountedObjectRaisesAndKeepsIt) {
  bool destroyed = false;
  // No AddRef here: the count is still 0, and releasing must fail before it changes the pointer.
  auto* probe = new TRefProbe(destroyed);
  TRefProbe* ref = probe;
  EXPECT_THROW(ReleaseAndNil(ref), EAssertionFailed);
  EXPECT_EQ(ref, probe);
  EXPECT_FALSE(destroyed);
  EXPECT_THROW(ReleaseRef(probe), EAssertionFailed);
  delete probe;
}

TEST(RefObjectsTest, ReleaseAndNilOfAnyOtherObjectOnlyClearsThePointer) {
  auto* probe = new TPlainProbe;
  TPlainProbe* ref = probe;
  ReleaseAndNil(ref);
  EXPECT_EQ(ref, nullptr);
  delete probe; // still alive
}

} // namespace
