#include "host/LayerObjects.h"

#include "host/ProjectData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<AnsiString> Listed(const TLayerObjects& list) {
  return {list.begin(), list.end()};
}

// Deletions in the layer's order, in reverse, at random, and of ids it does not list, mixed
// with additions: the list follows a plain vector through holes and compactions.
TEST(LayerObjects, FollowsAPlainList) {
  std::mt19937 random(20270102);
  for (const char* order : {"forward", "backward", "random"}) {
    SCOPED_TRACE(order);
    TLayerObjects list;
    std::vector<AnsiString> plain;
    int next = 0;
    for (int round = 0; round < 6; ++round) {
      for (int k = 0; k < 300; ++k) {
        const AnsiString id = "o" + std::to_string(next++);
        list.push_back(id);
        plain.push_back(id);
      }
      std::vector<AnsiString> doomed = plain;
      if (order == std::string("backward"))
        std::reverse(doomed.begin(), doomed.end());
      if (order == std::string("random"))
        std::shuffle(doomed.begin(), doomed.end(), random);
      doomed.resize(doomed.size() * 2 / 3);
      for (const AnsiString& id : doomed) {
        ASSERT_TRUE(list.erase(id)) << id;
        plain.erase(std::find(plain.begin(), plain.end(), id));
        EXPECT_FALSE(list.erase(id)) << id;
      }
      EXPECT_FALSE(list.erase("missing"));
      ASSERT_EQ(list.size(), plain.size());
      ASSERT_EQ(Listed(list), plain);
      EXPECT_TRUE(list == plain);
    }
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
  }
}

TEST(LayerObjects, EqualityLooksAtTheIdsNotTheHoles) {
  TLayerObjects a{"a", "b", "c"};
  TLayerObjects b{"a", "x", "b", "c"};
  EXPECT_FALSE(a == b);
  ASSERT_TRUE(b.erase("x"));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(b == (std::vector<AnsiString>{"a", "b", "c"}));
  // A hole at the beginning is skipped as well.
  ASSERT_TRUE(b.erase("a"));
  EXPECT_EQ(*b.begin(), "b");
}

// Deletions that go back and forth between two layers of two maps, and an id deleted, added to
// another layer and deleted again: each layer keeps the others' ids, in order.
TEST(LayerObjects, TheProjectDeletesFromTheLayerThatListsTheObject) {
  TProjectData project;
  project.AddMap("M1");
  project.AddMap("M2");
  project.AddLayer("M1", "L1");
  project.AddLayer("M2", "L2");
  for (const char* id : {"a", "b", "c", "d"})
    project.AddObject("L1", id);
  for (const char* id : {"e", "f", "g"})
    project.AddObject("L2", id);
  for (const char* id : {"b", "f", "a", "g", "d"})
    ASSERT_TRUE(project.DeleteObject(id)) << id;
  EXPECT_FALSE(project.DeleteObject("b"));
  EXPECT_EQ(Listed(project.FindLayer("L1")->Objects), (std::vector<AnsiString>{"c"}));
  EXPECT_EQ(Listed(project.FindLayer("L2")->Objects), (std::vector<AnsiString>{"e"}));

  project.AddObject("L2", "a");
  project.AddObject("L1", "h");
  ASSERT_TRUE(project.DeleteObject("a"));
  EXPECT_EQ(Listed(project.FindLayer("L1")->Objects), (std::vector<AnsiString>{"c", "h"}));
  EXPECT_EQ(Listed(project.FindLayer("L2")->Objects), (std::vector<AnsiString>{"e"}));
  EXPECT_EQ(project.FindObject("a"), nullptr);
}

} // namespace
