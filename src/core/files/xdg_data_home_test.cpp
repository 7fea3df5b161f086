/*
 * Checks the overload that takes the variable's value, so no case depends on the environment of
 * the test run: absolute, unset, empty and relative values.
 */
#include "core/files/xdg_data_home.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(XdgDataHome, UsesAnAbsoluteValueElseTheHomeDefault) {
  const fs::path home = "/home/ann";
  EXPECT_EQ(xdg_data_home(home, "/data/ann"), fs::path("/data/ann"));
  EXPECT_EQ(xdg_data_home(home, std::nullopt), fs::path("/home/ann/.local/share"));
  EXPECT_EQ(xdg_data_home(home, ""), fs::path("/home/ann/.local/share"));
  EXPECT_EQ(xdg_data_home(home, "relative/data"), fs::path("/home/ann/.local/share"));
}

}  // namespace
}  // namespace corvelin
