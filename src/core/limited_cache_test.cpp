#include "core/limited_cache.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvelin
