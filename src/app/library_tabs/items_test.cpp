/*
 * Checks the keys and tooltips of the rail's tabs and the ids of template items. Every tab's key
 * has to lead back to that tab, near misses have to give none, and a template's id has to show its
 * pack only when the template counts as saved.
 */
#include "app/library_tabs/items.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/graphic_templates/graphic_template.h"
#include "core/graphic_templates/pack_templates.h"

namespace corvelin::app::library_tabs {
namespace {

TEST(LibraryRail, KeysNameTabsExactly) {
  for (Tab tab : kTabs) EXPECT_EQ(rail::tab_from_key(tab_key(tab)), tab) << tab_key(tab);
  // Lookup neither folds case nor trims, so "Media" and "media " are refused.
  const struct {
    const char* key;
    std::optional<Tab> tab;
  } cases[] = {
      {"media", Tab::Media},    {"brands", Tab::Brands},   {"Media", std::nullopt},     {"", std::nullopt},
      {"media ", std::nullopt}, {"library", std::nullopt}, {"graphics", Tab::Graphics},
  };
  for (const auto& c : cases) EXPECT_EQ(rail::tab_from_key(c.key), c.tab) << '"' << c.key << '"';
}

TEST(LibraryRail, TooltipsCountTabsFromOne) {
  const struct {
    Tab tab;
    bool mac_keys;
    const char* tooltip;
  } cases[] = {
      {Tab::Media, false, "Media  Ctrl+Alt+1"},
      {Tab::Brands, false, "Brands  Ctrl+Alt+7"},
      {Tab::Effects, true, "Effects  \u2325\u23184"},
      {Tab::Audio, true, "Audio  \u2325\u23186"},
  };
  for (const auto& c : cases) EXPECT_EQ(rail::tooltip(c.tab, c.mac_keys), c.tooltip);
}

TEST(LibraryItemIds, SavedTemplatesCarryTheirPack) {
  ASSERT_FALSE(packs::graphics().empty());
  // A copy, so changing its pack below leaves the shared list alone.
  graphic_templates::GraphicTemplate graphic = packs::graphics().front();
  ASSERT_TRUE(graphic.pack.has_value()) << "built-in templates carry their pack";
  const std::string bare = graphic.id;
  EXPECT_EQ(template_item_id(graphic), "template:" + bare);

  graphic.pack = "my";
  EXPECT_EQ(template_item_id(graphic), "template:my/" + bare);
  graphic.pack = "kit/Acme";
  EXPECT_EQ(template_item_id(graphic), "template:kit/Acme/" + bare);
  // The packs my and kit/Acme count as saved, so the test for a kit must look further than its
  // first three letters.
  graphic.pack = "kitchen";
  EXPECT_EQ(template_item_id(graphic), "template:" + bare) << "a pack merely starting with kit is built in";
}

}  // namespace
}  // namespace corvelin::app::library_tabs
