#include "media/io/frames/spare_planes.h"

#include <gtest/gtest.h>

namespace corvelin::spare_planes {
namespace {

Plane plane_of(std::size_t bytes, std::uint8_t value) { return Plane{std::vector<std::uint8_t>(bytes, value), 1}; }

// A buffer given back is taken again only at its exact size, the one given back last first, as it was left;
// past the few kept the oldest go, and letting go empties the lot.
TEST(SparePlanes, BuffersAreTakenAgainAtTheirSizeAndTheOldestGoFirst) {
  let_go();
  give_back({plane_of(64, 1), plane_of(32, 2)});
  give_back({plane_of(64, 3), Plane{}});
  EXPECT_TRUE(take(48).empty());
  EXPECT_EQ(take(64), std::vector<std::uint8_t>(64, 3));
  EXPECT_EQ(take(64), std::vector<std::uint8_t>(64, 1));
  EXPECT_TRUE(take(64).empty());
  EXPECT_EQ(take(32), std::vector<std::uint8_t>(32, 2));

  for (std::size_t i = 0; i < kKept + 2; ++i) give_back({plane_of(16 + i, 0)});
  EXPECT_TRUE(take(16).empty());
  EXPECT_TRUE(take(17).empty());
  EXPECT_EQ(take(18).size(), 18u);
  std::uint64_t rest = 0;
  for (std::size_t i = 3; i < kKept + 2; ++i) rest += 16 + i;
  EXPECT_EQ(let_go(), rest);
  EXPECT_EQ(let_go(), 0u);
}

}  // namespace
}  // namespace corvelin::spare_planes
