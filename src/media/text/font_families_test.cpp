/*
 * Checks how family lists are cleaned, sorted and merged, first with made-up names and then with a
 * real file registered for the process.
 */
#include "media/text/font_families.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/font_registry.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::text {
namespace {

using Names = std::vector<std::string>;

TEST(FontFamilies, CleanedSortedAndRegisteredFirst) {
  // "ALPHA" repeats the earlier "alpha" and goes. Installed "Beta" and "BETA" first shrink to
  // "Beta", which then goes because "beta" is registered. "Zeta" follows "beta" because sorting
  // ignores its capital.
  const auto families = FontFamilies::from({"Zeta", ".Hidden", "", "alpha", "Émile", "ALPHA", "beta"},
                                           {"Beta", "delta", ".SF NS", "Delta", "émile", "Gamma", "BETA"});
  EXPECT_EQ(families.registered, (Names{"alpha", "beta", "Zeta", "Émile"}));
  // "émile" stays: only ASCII letters fold when looking for repeats.
  EXPECT_EQ(families.installed, (Names{"delta", "Gamma", "émile"}));
  EXPECT_EQ(families.all(), (Names{"alpha", "beta", "Zeta", "Émile", "delta", "Gamma", "émile"}));
}

TEST(FontFamilies, NowListsRegisteredFilesFirst) {
  const auto& outside = test_fonts::use_test_font_config();
  const auto serif = outside / "DejaVuSerif.ttf";
  // The file lies outside the test configuration's own fonts, so its family can reach the lists
  // only through this registration.
  ASSERT_EQ(FontRegistry::shared().register_files({serif}), std::vector<std::filesystem::path>{serif});
  const auto families = FontFamilies::now();
  platform::unregister(serif);  // leave fontconfig as other tests expect it
  EXPECT_NE(std::find(families.registered.begin(), families.registered.end(), "DejaVu Serif"),
            families.registered.end());
  // Once registered, the family must not show up a second time among the installed ones.
  EXPECT_EQ(std::find(families.installed.begin(), families.installed.end(), "DejaVu Serif"), families.installed.end());
  EXPECT_NE(std::find(families.installed.begin(), families.installed.end(), "DejaVu Sans"), families.installed.end());
}

}  // namespace
}  // namespace corvelin::text
