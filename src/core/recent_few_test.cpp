#include "core/recent_few.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin {
namespace {

// A key asked again gets the value made for it the first time; a new key beyond the few pushes out the one asked
// least recently (not the one made first), which is made anew when asked again.
TEST(RecentFew, KeepsTheValuesOfTheKeysAskedLatest) {
  RecentFew<int, std::string, 3> recent;
  std::vector<int> made;
  const auto get = [&](int key) {
    return recent.get(key, [&] {
      made.push_back(key);
      return "value " + std::to_string(key) + " #" + std::to_string(made.size());
    });
  };
  EXPECT_EQ(get(1), "value 1 #1");
  EXPECT_EQ(get(2), "value 2 #2");
  EXPECT_EQ(get(3), "value 3 #3");
  EXPECT_EQ(get(1), "value 1 #1");  // kept, and now the latest asked
  EXPECT_EQ(get(4), "value 4 #4");  // pushes out 2, the least recently asked
  EXPECT_EQ(recent.size(), 3u);
  EXPECT_EQ(get(3), "value 3 #3");
  EXPECT_EQ(get(1), "value 1 #1");
  EXPECT_EQ(get(2), "value 2 #5");
  EXPECT_EQ(made, (std::vector<int>{1, 2, 3, 4, 2}));
}

}  // namespace
}  // namespace corvelin
