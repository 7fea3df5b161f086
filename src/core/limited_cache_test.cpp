#include "core/limited_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvelin {
namespace {

TEST(LimitedCacheTest, ReplacesInPlaceAndEvictsByFirstInsertionNotByUse) {
  LimitedCache<int> cache(3);
  cache.set("a", 1);
  cache.set("b", 2);
  cache.set("c", 3);
  cache.set("a", 10);  // replaced, keeps its place as the oldest
  ASSERT_NE(cache.find("a"), nullptr);
  EXPECT_EQ(*cache.find("a"), 10);
  EXPECT_EQ(cache.size(), 3u);
  cache.set("d", 4);  // reading "a" above did not save it
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_NE(cache.find("b"), nullptr);
  EXPECT_NE(cache.find("d"), nullptr);
  EXPECT_EQ(cache.size(), 3u);
}

TEST(LimitedCacheTest, ABudgetOfBytesSendsTheOldestAwayButKeepsTheEntryJustSet) {
  const struct {
    std::vector<std::pair<std::string, std::string>> set;  // key, value; a value holds its length in bytes
    std::vector<std::string> kept;                         // in key order
    std::uint64_t bytes;
  } cases[] = {
      {{{"a", "xxxx"}, {"b", "xxxx"}}, {"a", "b"}, 8},
      {{{"a", "xxxx"}, {"b", "xxxx"}, {"c", "xxx"}}, {"b", "c"}, 7},
      // Growing the oldest entry sends the younger ones away, not the entry itself.
      {{{"a", "x"}, {"b", "xx"}, {"c", "xx"}, {"a", "xxxxxx"}}, {"a", "c"}, 8},
      // An entry beyond the budget alone stays until another comes.
      {{{"a", "xx"}, {"b", "xxxxxxxxxxxx"}}, {"b"}, 12},
      {{{"b", "xxxxxxxxxxxx"}, {"c", "x"}}, {"c"}, 1},
      // A smaller value in place gives its bytes back.
      {{{"a", "xxxxxxx"}, {"a", "x"}, {"b", "xxxxxxx"}}, {"a", "b"}, 8},
  };
  for (const auto& c : cases) {
    LimitedCache<std::string> cache(8, 8, [](const std::string& value) { return std::uint64_t{value.size()}; });
    for (const auto& [key, value] : c.set) cache.set(key, value);
    std::vector<std::string> kept;
    for (const char* key : {"a", "b", "c"})
      if (cache.find(key)) kept.emplace_back(key);
    EXPECT_EQ(kept, c.kept) << c.set.back().first << c.set.back().second;
    EXPECT_EQ(cache.bytes(), c.bytes) << c.set.back().first << c.set.back().second;
  }
  LimitedCache<std::string> cache(2, 8, [](const std::string& value) { return std::uint64_t{value.size()}; });
  cache.set("a", "x");
  cache.set("b", "x");
  cache.set("c", "x");  // the count still bounds it
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.bytes(), 2u);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace corvelin
