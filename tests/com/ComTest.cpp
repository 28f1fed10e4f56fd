/*
 * Pins the binary and textual contracts that COM code relies on: the numeric result codes, the
 * memory layout and text form of a GUID, the shape of IUnknown, and the guard that turns
 * exceptions into result codes. The GUID tests go both ways, from text to bytes and from bytes to
 * text, and check that a refused text leaves the target untouched. Some checks are static_asserts
 * and so fail when compiling rather than when running.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

constexpr GUID kAddonClass = GUIDFromText("{E5CD1C11-453B-11D1-B5E9-00C058207692}");

TEST(ComTest, ResultCodesHaveWindowsValues) {
  struct Case {
    HRESULT Code;
    uint32_t Bits;
  };
  const Case cases[] = {
      {S_OK, 0u},
      {S_FALSE, 1u},
      {E_NOTIMPL, 0x80004001u},
      {E_NOINTERFACE, 0x80004002u},
      {E_POINTER, 0x80004003u},
      {E_FAIL, 0x80004005u},
      {E_UNEXPECTED, 0x8000FFFFu},
      {E_OUTOFMEMORY, 0x8007000Eu},
      {E_INVALIDARG, 0x80070057u},
      {CLASS_E_NOAGGREGATION, 0x80040110u},
      {CLASS_E_CLASSNOTAVAILABLE, 0x80040111u},
      {SELFREG_E_CLASS, 0x80040201u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(c.Code), c.Bits);
    // Success is decided by the top bit alone, so S_FALSE (1) counts as a success while 0x80004001
    // is a failure.
    EXPECT_EQ(SUCCEEDED(c.Code), c.Bits < 0x80000000u) << c.Bits;
    EXPECT_EQ(FAILED(c.Code), !SUCCEEDED(c.Code)) << c.Bits;
  }
}

TEST(ComTest, GuidHasWindowsMemoryLayout) {
  // The first three fields are stored with the low byte first, so E5CD1C11 becomes 11 1C CD E5 and
  // 453B becomes 3B 45. The last eight bytes keep the order of the text.
  const uint8_t expected[16] = {0x11, 0x1C, 0xCD, 0xE5, 0x3B, 0x45, 0xD1, 0x11,
                                0xB5, 0xE9, 0x00, 0xC0, 0x58, 0x20, 0x76, 0x92};
  EXPECT_EQ(std::memcmp(&kAddonClass, expected, 16), 0);
}

TEST(ComTest, GuidTextRoundTrips) {
  EXPECT_EQ(GUIDToString(kAddonClass), "{E5CD1C11-453B-11D1-B5E9-00C058207692}");
  EXPECT_EQ(GUIDToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  // Parsing has to work in a constant expression, because the interface and class ids are
  // constexpr constants.
  static_assert(GUIDFromText("{00000000-0000-0000-C000-000000000046}") == IID_IUnknown);

  GUID g{};
  // Lower-case digits are accepted on input, although GUIDToString writes upper case.
  ASSERT_TRUE(TryStringToGUID("{e5cd1c11-453b-11d1-b5e9-00c058207692}", g));
  EXPECT_EQ(g, kAddonClass);
  const GUID all = GUIDFromText("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
  ASSERT_TRUE(TryStringToGUID(GUIDToString(all), g));
  EXPECT_EQ(g, all);
}

TEST(ComTest, MalformedGuidTextIsRejectedAndLeavesGuidAlone) {
  const char* bad[] = {
      "",
      "E5CD1C11-453B-11D1-B5E9-00C058207692",     // no braces
      "{E5CD1C11-453B-11D1-B5E9-00C05820769}",    // short
      "{E5CD1C11-453B-11D1-B5E9-00C0582076920}",  // long
      "{E5CD1C11-453B-11D1-B5E900C058207692-}",   // dash misplaced
      "{E5CD1C11-453B-11D1-B5E9-00C05820769G}",   // not hex
      " {E5CD1C11-453B-11D1-B5E9-00C058207692}",  // blank
      "{E5CD1C11-453B-11D1-B5E9-00C058207692}\n", // trailing byte
  };
  for (const char* text : bad) {
    // The target starts with a known id, so a parser that stored fields before reaching the bad
    // character would be caught.
    GUID g = IID_IUnknown;
    EXPECT_FALSE(TryStringToGUID(text, g)) << text;
    EXPECT_EQ(g, IID_IUnknown) << text;
  }
}

TEST(ComTest, GuidEqualityComparesEveryByte) {
  for (int byte = 0; byte < 16; ++byte) {
    GUID g = kAddonClass;
    // One bit is flipped in one byte at a time. If the comparison skipped a byte, the failure
    // would name its index.
    reinterpret_cast<uint8_t*>(&g)[byte] ^= 1;
    EXPECT_NE(g, kAddonClass) << byte;
  }
}

// A slot table without data: one pointer, the vtable, and the three methods in COM order.
TEST(ComTest, IUnknownIsABareSlotTable) {
  static_assert(sizeof(IUnknown) == sizeof(void*));
  static_assert(std::is_abstract_v<IUnknown>);
  // A virtual destructor would add entries to the vtable after the three methods and shift the
  // slots of every derived interface.
  static_assert(!std::has_virtual_destructor_v<IUnknown>);
}

// The one guard: what the body answers, the failure's answer for an exception, and the fallback
// when the failure's handling raises too; nothing leaves.
TEST(ComTest, GuardedCallLetsNothingOut) {
  EXPECT_EQ(GuardedCall([] { return S_FALSE; }, E_FAIL), S_FALSE);
  EXPECT_EQ(GuardedCall([]() -> HRESULT { throw 1; }, E_UNEXPECTED), E_UNEXPECTED);
  int reported = 0;
  // The bare throw is valid only while an exception is being handled. GuardedCall must therefore
  // call the failure handler from inside its catch block; outside one, the rethrow would end the
  // program.
  const auto report = [&]() -> HRESULT {
    try {
      throw;
    } catch (int code) {
      reported = code;
    }
    return E_POINTER;
  };
  EXPECT_EQ(GuardedCall([]() -> HRESULT { throw 7; }, report, E_FAIL), E_POINTER);
  EXPECT_EQ(reported, 7);
  EXPECT_EQ(GuardedCall([]() -> HRESULT { throw 1; }, []() -> HRESULT { throw 2; }, E_FAIL),
            E_FAIL);
}

} // namespace
