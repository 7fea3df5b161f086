#include "api/render/srgb_table.h"

#include <gtest/gtest.h>

namespace corvelin::video_709_to_srgb {
namespace {

TEST(Video709ToSrgb, RunsFromBlackToWhiteThroughTheDisplayedLight) {
  const auto& t = table();
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[255], 1.0f);
  // Code 1 shows light below sRGB's linear toe; code 128 shows about a quarter of full light.
  EXPECT_NEAR(t[1], 2.4671e-4, 1e-7);
  EXPECT_NEAR(t[128], 0.545735, 1e-5);
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]) << i;
  EXPECT_EQ(&table(), &t);
}

}  // namespace
}  // namespace corvelin::video_709_to_srgb
