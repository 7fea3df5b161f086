/*
 * Checks the credit functions against a catalogue opened from a scratch file and filled by small
 * helpers. The first test fixes how names are quoted and joined, the second how assets and licence
 * records become entries, used assets and notes, and the third which usage rows and clip tags
 * count as use of an asset. Expected lists are compared whole and in order, so a change in sorting
 * or wording fails them as well as a missing item.
 */
#include "assets/library/credits.h"

#include <fstream>

#include <gtest/gtest.h>

#include "assets/asset_licence.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/testing/catalog_test_support.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::CatalogFile;

// Stores an asset and returns it. The id is made of provider and pid, so "p" and "a" give the
// "p:a" that the tests use. The class and line set here are the asset's own, which a licence
// record can override.
Asset stored(AssetCatalog& catalog, const std::string& provider, const std::string& pid, const std::string& name,
             LicenceClass cls, std::optional<std::string> credit = std::nullopt) {
  Asset asset = Asset::create(provider, pid, AssetKind::sfx, name);
  asset.licence_class = cls;
  asset.credit_line = std::move(credit);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_TRUE(catalog.upsert(asset));
  return asset;
}

// Builds a record without storing it; the id passed to add_licence ties it to an asset.
AssetLicence licence(std::string name, LicenceClass cls, std::optional<std::string> holder = std::nullopt,
                     std::optional<std::string> credit = std::nullopt) {
  AssetLicence l;
  l.name = std::move(name);
  l.licence_class = cls;
  l.holder = std::move(holder);
  l.credit_line = std::move(credit);
  return l;
}

// Both media fields may be absent, since their presence decides by which rule the row is judged.
AssetUsage usage(const std::string& asset, const std::string& project, std::optional<std::string> media_id,
                 std::optional<std::string> media_path) {
  AssetUsage u = AssetUsage::create(asset, project);
  u.media_id = std::move(media_id);
  u.media_path = std::move(media_path);
  return u;
}

TEST(CreditsList, QuotesNamesForASentence) {
  EXPECT_EQ(credits::list({}), "");
  EXPECT_EQ(credits::list({"a"}), "\"a\"");
  EXPECT_EQ(credits::list({"a", "b"}), "\"a\" and \"b\"");
  EXPECT_EQ(credits::list({"a", "b", "c"}), "\"a\", \"b\" and \"c\"");
}

TEST(CreditsForAssets, GroupsLinesClassifiesAndWarns) {
  CatalogFile file("credits-assets");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  // Two assets with one credit line share an entry; the record's class and line win over the asset's.
  stored(*catalog, "p", "a", "Rain", LicenceClass::noCredit, "Sounds by Ana");
  // Stored as unknown and without a line; the record added next supplies both the class and the
  // line shared with Rain.
  stored(*catalog, "p", "b", "Wind", LicenceClass::unknown);
  ASSERT_TRUE(catalog->add_licence(licence("CC-BY 4.0", LicenceClass::creditNeeded, {}, "Sounds by Ana"), "p:b"));
  // Needs a credit, has no line; two of them make the plural sentence.
  stored(*catalog, "p", "c", "Door", LicenceClass::creditNeeded);
  stored(*catalog, "p", "d", "Bell", LicenceClass::creditNeeded);
  // Three subscription assets of one holder, the first sets the note.
  for (const char* pid : {"s1", "s2", "s3"}) {
    stored(*catalog, "stock", pid, pid, LicenceClass::subscription);
    // The holder becomes the label, so the note says "Stockhouse" and not "Stock plan".
    AssetLicence sub = licence("Stock plan", LicenceClass::subscription, "Stockhouse");
    // Notes on the first record alone show that the note is taken when the label is first met and
    // kept for the other two.
    if (std::string(pid) == "s1") sub.notes = "Renew yearly.";
    ASSERT_TRUE(catalog->add_licence(sub, std::string("stock:") + pid));
  }
  // A subscription asset without a record falls back to its provider and the default note.
  stored(*catalog, "vault", "v", "Vaulted", LicenceClass::subscription);

  // The last two ids aren't stored: one has a provider part, the other has none. Both must be
  // reported, and neither is an error.
  auto made = credits::for_assets(
      *catalog, {"p:a", "p:b", "p:c", "p:d", "stock:s1", "stock:s2", "stock:s3", "vault:v", "gone:x", "noprovider"});
  ASSERT_TRUE(made) << made.error().to_string();
  // Of ten assets only Rain and Wind have a credit line, and theirs is the same.
  ASSERT_EQ(made->entries.size(), 1u);
  EXPECT_EQ(made->entries[0].credit_line, "Sounds by Ana");
  EXPECT_EQ(made->entries[0].asset_ids, (std::vector<std::string>{"p:a", "p:b"}));
  EXPECT_EQ(made->entries[0].names, (std::vector<std::string>{"Rain", "Wind"}));
  EXPECT_TRUE(made->entries[0].needs_credit);  // Wind's record needs one
  // The entry keeps the class of its first asset, Rain, although Wind is what raised needs_credit.
  EXPECT_EQ(made->entries[0].licence_class, LicenceClass::noCredit);

  ASSERT_EQ(made->used.size(), 10u);
  EXPECT_EQ(made->used[1].licence, "CC-BY 4.0");
  EXPECT_EQ(made->used[1].licence_class, LicenceClass::creditNeeded);
  const ProjectCreditsUsedAsset& gone = made->used[8];
  EXPECT_EQ(gone.name, "gone:x");
  EXPECT_EQ(gone.provider, "gone");
  EXPECT_EQ(gone.licence_class, LicenceClass::unknown);
  EXPECT_EQ(made->used[9].provider, "");

  EXPECT_EQ(made->notes,
            (std::vector<std::string>{
                "No licence on record for \"gone:x\" and \"noprovider\". Add a vantle-licence.json to their import "
                "folder, or replace them.",
                "\"Door\" and \"Bell\" need a credit but have no credit line. Check the licence and write one.",
                "3 assets from Stockhouse. Renew yearly.",
                "1 asset from vault. Covered only while the subscription is active on a plan that allows this channel.",
            }));

  // One asset without a line switches both verbs to the singular.
  auto single = credits::for_assets(*catalog, {"p:c"});
  ASSERT_TRUE(single);
  EXPECT_EQ(single->notes, (std::vector<std::string>{"\"Door\" needs a credit but has no credit line. Check the "
                                                     "licence and write one."}));
}

TEST(CreditsOfProject, CountsRowsStillInTheProjectAndAssetTags) {
  CatalogFile file("credits-project");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  const fs::path folder = file.folder() / "talk";
  fs::create_directories(folder / "media");
  // The one media file made on disk, so kept.wav and lost.wav tell a file found from one missing.
  std::ofstream(folder / "media" / "kept.wav") << "x";
  const auto project_folder = project_folder::ProjectFolder::create(folder);

  Project project = Project::create("Talk");
  // Usage rows are matched with these ids and paths. The file live.wav is never made on disk,
  // which shows that a row matched by media id isn't checked there.
  project.media.push_back(MediaItem::with_id("med_live", "media/live.wav", MediaKind::audio, MediaRole::other));
  project.media.push_back(MediaItem::with_id("med_other", "media/moved.wav", MediaKind::audio, MediaRole::other));
  const std::string pid = project.id;
  // p:elsewhere carries another project's id, so the catalogue query has to leave it out; with no
  // media id and no path it would otherwise count.
  for (const AssetUsage& u : {
           usage("p:live", pid, "med_live", "media/live.wav"),        // its media item is there
           usage("p:removed", pid, "med_gone", "media/removed.wav"),  // media item and path gone
           usage("p:byPath", pid, "med_old", "media/moved.wav"),      // the path is still used
           usage("p:fileKept", pid, std::nullopt, "media/kept.wav"),  // no media id, file still there
           usage("p:fileGone", pid, std::nullopt, "media/lost.wav"),  // no media id, file gone
           usage("p:live", pid, "med_live", "media/live.wav"),        // repeated
           usage("p:elsewhere", "prj_other", std::nullopt, std::nullopt),
       }) {
    ASSERT_TRUE(catalog->record_usage(u));
  }
  Track track;
  track.id = "trk_a";
  Clip clip = Clip::create(ClipContent::solid(RGBA{}), Time{0}, Time{Time::per_second});
  // A bare prefix gives no id, "kit:x" has another prefix, and p:live is already known from the
  // rows, so one tag of four adds something.
  clip.tags = {"asset:", "asset:p:tagged", "kit:x", "asset:p:live"};
  track.clips.push_back(clip);
  project.audioTracks.push_back(track);

  auto with_folder = credits::used_asset_ids(*catalog, project, &project_folder);
  ASSERT_TRUE(with_folder) << with_folder.error().to_string();
  // p:live is listed once though two rows and a tag name it, and p:tagged comes last because tags
  // are read after rows.
  EXPECT_EQ(*with_folder, (std::vector<std::string>{"p:live", "p:byPath", "p:fileKept", "p:tagged"}));
  // Without a folder nothing can be checked on disk, so rows without a media id all count.
  auto without = credits::used_asset_ids(*catalog, project, nullptr);
  ASSERT_TRUE(without);
  // p:removed stays out here too: its media id is checked against the project, not the disk.
  EXPECT_EQ(*without, (std::vector<std::string>{"p:live", "p:byPath", "p:fileKept", "p:fileGone", "p:tagged"}));

  // No rows and no clips give an empty id list, and from that credits equal to the default value.
  auto empty = credits::for_assets(*catalog, *credits::used_asset_ids(*catalog, Project::create("Empty"), nullptr));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, ProjectCredits{});
}

}  // namespace
}  // namespace corvelin
