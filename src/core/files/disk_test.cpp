/*
 * Checks the free-space probe on the real temporary folder and on paths it has to refuse, directly
 * and through the function object.
 */
#include "core/files/disk.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(Disk, AvailableBytes) {
  const auto here = disk::available_bytes(std::filesystem::temp_directory_path());
  ASSERT_TRUE(here.has_value());
  EXPECT_GT(*here, 0u);
  EXPECT_EQ(disk::available_bytes("/no/such/folder/anywhere"), std::nullopt);
  // The explicit length of 7 keeps the NUL and the "/x" after it; a bare literal would end at
  // "/tmp".
  EXPECT_EQ(disk::available_bytes(std::string("/tmp\0/x", 7)), std::nullopt) << "a NUL byte is refused";
  EXPECT_EQ(disk::available_bytes(""), std::nullopt);

  const disk::AvailableBytes probe = disk::available_bytes_function();
  EXPECT_TRUE(probe(std::filesystem::temp_directory_path()).has_value());
  EXPECT_EQ(probe("/no/such/folder/anywhere"), std::nullopt);
}

}  // namespace
}  // namespace corvelin
