/*
 * Checks the built-in list on its own, then its arrival in a real catalogue on a scratch root. The
 * first test fixes the size, the order and samples from each group. The second saves the settings
 * and an already fetched rocket before installing, since both have to be in place for the install
 * to meet them.
 */
#include "assets/library/starter_content.h"

#include <gtest/gtest.h>

#include "assets/asset_settings.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/library/testing/library_test_support.h"

namespace corvelin {
namespace {

using testing_assets::LibraryRoot;

TEST(StarterContent, NinetyRemoteAssetsEmojiIconsThenLogos) {
  const std::vector<Asset> assets = StarterContent::assets("#112233");
  ASSERT_EQ(assets.size(), 90u);
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // The 43 emoji take places 0 to 42, the 32 icons 43 to 74 and the 15 logos 75 to 89, so a row
    // added to a table moves these bounds.
    const AssetKind expected = i < 43 ? AssetKind::sticker : i < 75 ? AssetKind::icon : AssetKind::logo;
    EXPECT_EQ(assets[i].kind, expected) << assets[i].id;
    EXPECT_EQ(assets[i].remote.at("starter"), "1") << assets[i].id;
    EXPECT_EQ(assets[i].state, AssetState::remote);
  }
  // A repeated id would leave the set smaller than the list.
  std::set<std::string> ids;
  for (const Asset& a : assets) ids.insert(a.id);
  EXPECT_EQ(ids.size(), 90u);

  // The emoji are the Noto provider's own assets for the row, with no popularity.
  const Asset& rocket = assets[0];
  EXPECT_EQ(rocket.id, "noto:1f680");
  // The alias without its colons comes first, then the category, then the character itself. Unlike
  // the logos, the emoji get no "starter" tag.
  EXPECT_EQ(rocket.tags, (std::vector<std::string>{"rocket", "Travel and places", "\U0001F680"}));
  EXPECT_EQ(rocket.popularity, std::nullopt);
  EXPECT_EQ(rocket.licence_class, LicenceClass::creditNeeded);

  const Asset& check = assets[43];
  EXPECT_EQ(check.id, "iconify:mdi:check-bold");
  EXPECT_EQ(check.remote.at("colour"), "#112233");
  EXPECT_EQ(check.summary, "Material Design Icons by Pictogrammers, Apache 2.0");
  EXPECT_EQ(check.licence_class, LicenceClass::noCredit);

  auto wordmark =
      std::find_if(assets.begin(), assets.end(), [](const Asset& a) { return a.id == "svgl:supabase_wordmark_dark"; });
  ASSERT_NE(wordmark, assets.end());
  EXPECT_EQ(wordmark->name, "Supabase wordmark (for dark backgrounds)");
  EXPECT_EQ(wordmark->tags,
            (std::vector<std::string>{"Supabase", "logo", "Database", "Software", "wordmark", "dark", "starter"}));
  EXPECT_EQ(wordmark->summary, "Supabase logo, a trademark of its owner");
  EXPECT_TRUE(wordmark->preview_url && wordmark->preview_url->ends_with("/library/supabase_wordmark_dark.svg"));
  EXPECT_EQ(wordmark->remote.at("svg"), *wordmark->preview_url);
  EXPECT_EQ(wordmark->remote.at("title"), "Supabase");
  // The first logo has neither wordmark nor variant, so its name is the bare title.
  EXPECT_EQ(assets[75].name, "Supabase");
}

TEST(StarterContent, InstallUsesTheSettingsColourAndKeepsFetchedAssets) {
  LibraryRoot root("starter-content");
  AssetSettings settings;
  settings.icon_colour = "#ABCDEF";
  ASSERT_TRUE(AssetSettings::save(settings, root.root()));
  // No providers are given: installing needs just the catalogue and the settings.
  auto library = root.open({});
  ASSERT_TRUE(library);

  // The rocket was fetched before: installing must not send it back to remote.
  Asset fetched = StarterContent::assets("#000000")[0];
  fetched.state = AssetState::original;
  fetched.files.original = "original-512.webp";
  ASSERT_TRUE(library->catalog()->upsert(fetched));

  auto installed = library->install_starter_content();
  ASSERT_TRUE(installed) << installed.error().to_string();
  // The rocket is counted among the 90 although its fetched state is kept.
  EXPECT_EQ(installed->size(), 90u);
  auto rocket = library->asset("noto:1f680").value();
  ASSERT_TRUE(rocket);
  EXPECT_EQ(rocket->state, AssetState::original);
  EXPECT_EQ(rocket->files.original, "original-512.webp");
  auto icon = library->asset("iconify:mdi:robot").value();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->remote.at("colour"), "#ABCDEF");
  // The "#" has to be escaped as %23, since a bare one would start the fragment and cut the colour
  // from the query.
  EXPECT_NE(icon->remote.at("svg").find("color=%23ABCDEF"), std::string::npos);
}

}  // namespace
}  // namespace corvelin
