#include "media/render/colour/lut_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "media/io/testing/still_test_support.h"

namespace corvelin {
namespace {

using av::platform::testing::ScratchFolder;

// The file written with a fixed modification time, so that a rewrite can keep or change the stamp.
void write(const std::filesystem::path& path, const std::string& text, int stamp) {
  std::ofstream(path, std::ios::binary) << text;
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type{} + std::chrono::seconds(1'700'000'000 + stamp));
}

std::string cube(float value) { return "LUT_3D_SIZE 1\n" + std::to_string(value) + " 0 0\n"; }

TEST(LUTCache, ParsesOncePerStampAndCachesFailuresQuietly) {
  const ScratchFolder folder("lut-cache");
  const std::filesystem::path path = folder / "look.cube";
  LUTCache cache;

  write(path, cube(0.25f), 1);
  ASSERT_TRUE(cache.lut(path) != nullptr);
  // The same stamp is the same table, whatever the file now says.
  write(path, cube(0.5f), 1);
  EXPECT_EQ(cache.lut(path)->data.front(), 0.25f);
  write(path, cube(0.5f), 2);
  EXPECT_EQ(cache.lut(path)->data.front(), 0.5f);

  // A refused file is logged once and not read again until it changes.
  write(path, "LUT_3D_SIZE 2\n0 0 0\n", 3);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cache.lut(path) != nullptr);
  EXPECT_FALSE(cache.lut(path) != nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZevedoVurudi: couldn't read LUT " + path.string() + ": The .cube file should have 8 entries but has 1.\n");

  // Unreadable and non-UTF-8 files are none, silently.
  write(path, "LUT_3D_SIZE 1\n\xFF 0 0\n", 4);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cache.lut(path) != nullptr);
  EXPECT_FALSE(cache.lut(folder / "missing.cube") != nullptr);
  EXPECT_FALSE(cache.lut(folder.path()) != nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LUTCache, LeastRecentlyUsedTablesLeaveBeyondTheBudget) {
  const ScratchFolder folder("lut-budget");
  // One 2-point table is 8 entries of 16 bytes; the budget holds two.
  LUTCache cache(256);
  const auto path = [&](int i) { return folder / ("t" + std::to_string(i) + ".cube"); };
  const std::string eight = "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n";
  for (int i = 0; i < 3; ++i) write(path(i), "LUT_3D_SIZE 2\n" + eight + std::to_string(i) + " 0 0\n", 1);
  ASSERT_TRUE(cache.lut(path(0)));
  ASSERT_TRUE(cache.lut(path(1)));
  ASSERT_TRUE(cache.lut(path(0)));  // the first is now the more recent
  ASSERT_TRUE(cache.lut(path(2)));  // and the second leaves
  for (int i = 0; i < 3; ++i) write(path(i), "LUT_3D_SIZE 2\n" + eight + "9 0 0\n", 1);
  EXPECT_EQ(cache.lut(path(0))->data.at(28), 0);
  EXPECT_EQ(cache.lut(path(2))->data.at(28), 2);
  EXPECT_EQ(cache.lut(path(1))->data.at(28), 9);  // read again
}

}  // namespace
}  // namespace corvelin
