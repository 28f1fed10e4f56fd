/*
 * Checks which items an owning list frees, in what order, and when it calls its hooks. TNamed
 * writes a line to a shared TLog when it is destroyed, and TLoggingList adds a line from each
 * overridden hook, so one log shows how hooks and destructors interleave. The log is held by
 * reference and therefore must be declared before the list and the objects that write to it.
 */
#include "Libraries/DiZor/ObjLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

class TNamed : public TObject {
public:
  TNamed(std::string name, TLog& log) : FName(std::move(name)), FLog(log) {}
  ~TNamed() override { FLog.push_back("~" + FName); }
  const std::string& Name() const { return FName; }

private:
  std::string FName;
  TLog& FLog;
};

class TLoggingList : public TObjectList {
public:
  explicit TLoggingList(TLog& log) : FLog(log) {}
  // Clears here because the overrides below no longer take part once this destructor has ended;
  // the base destructor would free the items without logging.
  ~TLoggingList() override { Clear(); }

protected:
  void Added(TObject* item) override { FLog.push_back("added " + Name(item)); }
  void Removed(TObject* item) override {
    // The item has left the list by now.
    FLog.push_back("removed " + Name(item) + " of " + std::to_string(Count() + 1));
  }
  void FreeItem(TObject* item) override {
    FLog.push_back("free " + Name(item));
    TObjectList::FreeItem(item);
  }

private:
  static std::string Name(TObject* item) { return static_cast<TNamed*>(item)->Name(); }
  TLog& FLog;
};

TEST(TObjectList, ClearFreesLastToFirstAndSkipsNil) {
  TLog log;
  TLoggingList list(log);
  EXPECT_EQ(list.Add(new TNamed("a", log)), 0);
  EXPECT_EQ(list.Add(nullptr), 1);
  EXPECT_EQ(list.Add(new TNamed("b", log)), 2);
  list.Clear();
  // The null at index 1 calls no hook but still leaves the list, so "a" is removed as the last of
  // 1, not of 2.
  EXPECT_EQ(log, (TLog{"added a", "added b", "removed b of 3", "free b", "~b", "removed a of 1",
                       "free a", "~a"}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  // Still usable after clearing.
  list.Add(new TNamed("c", log));
  EXPECT_EQ(list.Count(), 1);
}

TEST(TObjectList, DestructionFreesTheItemsButDeleteDoesNot) {
  TLog log;
  auto* kept = new TNamed("kept", log);
  {
    TObjectList list;
    list.Add(new TNamed("x", log));
    list.Add(kept);
    list.Add(new TNamed("y", log));
    list.Delete(1);
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (TLog{"~y", "~x"}));
  delete kept;
}

// Frees a partner object itself on destruction, taking it out of the list first.
class TPartnerFreeing : public TObject {
public:
  TPartnerFreeing(TList& list, TObject* partner) : FList(list), FPartner(partner) {}
  ~TPartnerFreeing() override {
    FList.Remove(FPartner);
    delete FPartner;
  }

private:
  TList& FList;
  TObject* FPartner;
};

TEST(TObjectList, ClearReadsTheCountAgainAfterEachItem) {
  TLog log;
  TObjectList list;
  auto* partner = new TNamed("partner", log);
  list.Add(partner);
  list.Add(new TNamed("other", log));
  list.Add(new TPartnerFreeing(list, partner));
  list.Clear(); // a stale count would free the partner twice
  // Destroying index 2 also removes index 0, which moves "other" from index 1 to 0 and leaves a
  // count of 1.
  EXPECT_EQ(log, (TLog{"~partner", "~other"}));
  EXPECT_EQ(list.Count(), 0);
}

} // namespace
