#include "host/ObjectTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace {

// Additions, look-ups and erasures in a small id space, so that runs of the index collide and
// erasures move slots back, against the standard map; references stay valid till their erasure.
TEST(ObjectTable, FollowsTheStandardMap) {
  std::mt19937 random(11);
  TObjectTable<int> table;
  std::unordered_map<AnsiString, int> plain;
  std::unordered_map<AnsiString, int*> places;
  for (int step = 0; step < 50000; ++step) {
    const AnsiString id = "o" + std::to_string(random() % 700);
    switch (random() % 3) {
    case 0: {
      const auto [it, added] = table.try_emplace(id);
      EXPECT_EQ(added, plain.try_emplace(id, step).second) << id;
      if (added) {
        it->second = step;
        places[id] = &it->second;
      }
      break;
    }
    case 1:
      if (auto it = table.find(id); it != table.end()) {
        table.erase(it);
        plain.erase(id);
        places.erase(id);
      } else {
        EXPECT_FALSE(plain.contains(id)) << id;
      }
      break;
    default:
      ASSERT_EQ(table.contains(id), plain.contains(id)) << id;
      if (plain.contains(id)) {
        EXPECT_EQ(table.find(id)->second, plain[id]);
        EXPECT_EQ(&table.find(id)->second, places[id]) << "the entry moved";
      }
    }
  }
  ASSERT_EQ(table.size(), plain.size());
  size_t listed = 0;
  for (const auto& [id, value] : table) {
    EXPECT_EQ(value, plain.at(id));
    ++listed;
  }
  EXPECT_EQ(listed, plain.size());
  // A walk in the order of addition, and one in another order, find every entry.
  for (const auto& [id, value] : table)
    EXPECT_EQ(&table.find(id)->second, places[id]);
  for (const auto& [id, value] : plain)
    EXPECT_EQ(table.find(id)->second, value);

  TObjectTable<int> copy = table;
  EXPECT_TRUE(copy == table);
  EXPECT_NE(&copy.begin()->second, &table.find(copy.begin()->first)->second);
  copy.erase(copy.begin());
  EXPECT_FALSE(copy == table);
  copy[table.begin()->first] = table.begin()->second;
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_FALSE(copy.contains(table.begin()->first));
}

} // namespace
