/*
 * Checks the online tabs' bookkeeping, pictures, font changes, credits message and key steps. The
 * bookkeeping tests drive Thumbnails and Downloads by hand with made-up ids, so they need neither
 * files nor a service. Tests that reach the disk or the service build an OnlineLibrary, set the
 * service's answers first and then call the run_ steps. Several tests go on with the state their
 * earlier lines left, so the order of the lines within a test matters.
 */
#include "app/library_tabs/online/online_assets.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/library_tabs/online/testing/online_fixture.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/files/raster_image.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/library/project_credits.h"
#include "assets/library_folders/library_folders.h"
#include "assets/preview_cache/preview_cache.h"
#include "core/commands/command_args.h"
#include "core/files/read_whole_file.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::library_tabs::online {
namespace {

using testing::OnlineLibrary;
using testing::tile;

// Takes one set of entries through its states: a0 becomes ready, a1 and a3 fail, and a2 stays
// loading to the end.
TEST(Thumbnails, AtMostSixFetchesAndOneEntryAnAsset) {
  Thumbnails thumbnails;
  // Fills the six slots with a0 to a5.
  for (int n = 0; n < 6; ++n) EXPECT_TRUE(thumbnails.begin("a" + std::to_string(n)));
  EXPECT_FALSE(thumbnails.begin("a6"));  // asked again on a later draw
  // A refused begin must leave no entry; one would read as loading with no fetch behind it, and
  // the picture would never come.
  EXPECT_FALSE(thumbnails.map.contains("a6"));
  EXPECT_EQ(thumbnails.in_flight, 6u);

  thumbnails.finish("a0", std::filesystem::path("/p/a0.png"));
  thumbnails.finish("a1", unexpected(std::string("It has no thumbnail.")));
  // A success and a failure each give back a slot: 6 - 2 = 4.
  EXPECT_EQ(thumbnails.in_flight, 4u);
  // With four under way the limit no longer refuses anything, so these three refusals come from
  // the entries themselves.
  EXPECT_FALSE(thumbnails.begin("a0"));  // ready
  EXPECT_FALSE(thumbnails.begin("a1"));  // failed: not tried again until the failures are forgotten
  EXPECT_FALSE(thumbnails.begin("a2"));  // loading

  // The same call on two states: the loading entry has to survive it, the failed one has to go.
  thumbnails.forget("a2");
  thumbnails.forget("a1");
  EXPECT_EQ(thumbnails.map.at("a2"), Thumbnail{Thumbnail::Loading{}});
  EXPECT_FALSE(thumbnails.map.contains("a1"));

  thumbnails.finish("a3", unexpected(std::string("gone")));
  // a1 is already gone, so a3 is the failure removed here; the ready a0 must come through
  // untouched.
  thumbnails.forget_failures();
  EXPECT_FALSE(thumbnails.map.contains("a3"));
  EXPECT_EQ(thumbnails.map.at("a0"), (Thumbnail{Thumbnail::Ready{"/p/a0.png"}}));

  Thumbnails fresh;
  fresh.finish("x", std::filesystem::path("/p/x.png"));  // no begin
  // The count has to stay at 0 rather than wrap round, or the limit would block every later begin.
  EXPECT_EQ(fresh.in_flight, 0u);
  EXPECT_EQ(fresh.map.at("x"), (Thumbnail{Thumbnail::Ready{"/p/x.png"}}));
}

// Reads the width straight from the file's header, so the tests needn't decode the picture. It
// gives 0 for a file that is too short or isn't a PNG, and an unreadable file fails at value().
std::uint32_t png_width(const std::filesystem::path& png) {
  const std::string bytes = read_whole_file(png).value();
  // The first signature byte isn't a letter, so the comparison starts at index 1. The 24 bytes
  // reach to the end of the width and height fields.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return 0;
  std::uint32_t width = 0;
  // The width is four bytes, highest first: 160 is 00 00 00 A0. Without the cast A0 would be
  // negative where char is signed and would fill the upper bits with ones.
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(bytes[i]);
  return width;
}

TEST(Thumbnails, PicturesComeFromTheLibraryTheCacheOrAnSvgDrawnOnce) {
  OnlineLibrary bench("online-thumbnails");
  // These bytes are no real JPEG, which doesn't matter: a fetched file that isn't an SVG is handed
  // back without being decoded.
  bench.service.answer("/photo.jpg", 200, "jpeg bytes");
  bench.service.answer("/logo.svg", 200,
                       R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16">)"
                       R"(<rect width="32" height="16" fill="red"/></svg>)");
  bench.service.answer("/broken.svg", 200, "<svg not really");

  // Has no thumbnail file, no address and no original, so it falls through to the sentence of
  // local_thumbnail.
  Asset none = tile("svgl:none", AssetKind::logo).asset;
  EXPECT_EQ(run_thumbnail(bench.library, none).error(), "It has no thumbnail.");

  // A thumbnail file of the library's own wins over the address.
  Asset local = tile("svgl:local", AssetKind::logo).asset;
  local.thumbnail_url = bench.service.url("/photo.jpg");
  local.files.thumbnail = "thumbnail.png";
  // The library names this path although nothing is there yet, which is the case the next check
  // needs.
  const std::filesystem::path kept = bench.library->url(local, AssetFileKind::thumbnail).value();
  EXPECT_NE(run_thumbnail(bench.library, local).value(), kept);  // not there yet: the address is fetched
  std::filesystem::create_directories(kept.parent_path());
  std::ofstream(kept) << "png";
  // The address is still set, so this shows that the library's file comes first once it exists.
  EXPECT_EQ(run_thumbnail(bench.library, local).value(), kept);

  Asset photo = tile("pixabay:image-1", AssetKind::image).asset;
  photo.thumbnail_url = bench.service.url("/photo.jpg");
  const auto fetched = run_thumbnail(bench.library, photo);
  ASSERT_TRUE(fetched) << fetched.error();
  // Compares the content, since the name of the file in the cache is the cache's own affair.
  EXPECT_EQ(read_whole_file(*fetched).value(), "jpeg bytes");

  Asset logo = tile("svgl:logo", AssetKind::logo).asset;
  logo.thumbnail_url = bench.service.url("/logo.svg");
  const auto drawn = run_thumbnail(bench.library, logo);
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(drawn->extension(), ".png");
  // The fetched SVG stays beside its PNG.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*drawn).replace_extension(".svg")));
  // The drawing is 32 by 16, so its longer side has been scaled up to 160.
  EXPECT_EQ(png_width(*drawn), kIconPictureSide);
  // Made once: the picture beside the drawing is used as it stands.
  std::ofstream(*drawn, std::ios::trunc) << "kept";
  EXPECT_EQ(run_thumbnail(bench.library, logo).value(), *drawn);
  // Text was written over the picture, so a second drawing would show here as changed content.
  EXPECT_EQ(read_whole_file(*drawn).value(), "kept");

  Asset broken = tile("svgl:broken", AssetKind::logo).asset;
  broken.thumbnail_url = bench.service.url("/broken.svg");
  const auto refused = run_thumbnail(bench.library, broken);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("SVG"), std::string::npos) << refused.error();
  // A failed drawing must leave nothing under the PNG's name, because the next call would take
  // whatever stands there for the finished picture.
  EXPECT_FALSE(
      std::filesystem::exists(bench.library->previews().file(*broken.thumbnail_url).replace_extension(".png")));

  // Only web addresses are fetched.
  Asset odd = tile("svgl:odd", AssetKind::logo).asset;
  odd.thumbnail_url = "file:///etc/passwd";
  const auto not_web = run_thumbnail(bench.library, odd);
  ASSERT_FALSE(not_web);
  // The refusal has to come before anything is stored under the name the cache gives this address.
  EXPECT_FALSE(std::filesystem::exists(bench.library->previews().file(*odd.thumbnail_url)));
}

// A file already on this computer (a sticker put in the shared folder) needs no fetch: its tile's picture is
// made from the file, at most 512 pixels a side, once a version of the file.
TEST(Thumbnails, AFileOnThisComputerIsPicturedFromItself) {
  OnlineLibrary bench("online-local-pictures");
  const std::filesystem::path shared = bench.folder / "Shared";
  std::filesystem::create_directories(shared);
  // Sets only the original, with its full path and no thumbnail address, so run_thumbnail has to
  // go on to local_thumbnail. It doesn't check that the file exists, which the gone.png case
  // relies on.
  const auto asset_of = [&](const std::string& name, AssetKind kind) {
    Asset asset = tile("shared:Stickers/" + name, kind).asset;
    asset.files.original = (shared / name).string();
    return asset;
  };
  std::ofstream(shared / "star.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                                        R"(<circle cx="20" cy="20" r="18" fill="gold"/></svg>)";
  // Wider than the limit on purpose: 1024 by 256 has to come out 512 wide.
  RasterImage wide = RasterImage::filled(1024, 256, 0x3366CC);
  ASSERT_TRUE(ImageFiles::write(wide, shared / "banner.png", false, 0.85));
  // Four bytes are enough, as a sound is expected to give no picture.
  std::ofstream(shared / "click.wav") << "RIFF";

  // One row for each outcome: an SVG drawn at its own size, a picture scaled down, a sound without
  // a picture and a file that was never written.
  const struct {
    const char* name;
    AssetKind kind;
    std::uint32_t width;  // of the picture made; 0: none is made
  } cases[] = {
      {"star.svg", AssetKind::sticker, kIconPictureSide},
      {"banner.png", AssetKind::image, 512},
      {"click.wav", AssetKind::sfx, 0},
      {"gone.png", AssetKind::sticker, 0},
  };
  for (const auto& c : cases) {
    const auto picture = run_thumbnail(bench.library, asset_of(c.name, c.kind));
    if (c.width == 0) {
      EXPECT_FALSE(picture) << c.name;
      continue;
    }
    ASSERT_TRUE(picture) << c.name << ": " << picture.error();
    EXPECT_EQ(png_width(*picture), c.width) << c.name;
    EXPECT_FALSE(picture->string().starts_with(shared.string())) << "the shared folder is only read";
    // The same path must come back, since size and write time are unchanged.
    EXPECT_EQ(run_thumbnail(bench.library, asset_of(c.name, c.kind)).value(), *picture) << "made once";
  }
  // A changed file is pictured anew.
  const auto before = run_thumbnail(bench.library, asset_of("banner.png", AssetKind::image)).value();
  // The new picture replaces the old one under the same name, so only its size and write time can
  // tell the cache apart.
  ASSERT_TRUE(ImageFiles::write(RasterImage::filled(300, 100, 0xFF0000), shared / "banner.png", false, 0.85));
  const auto after = run_thumbnail(bench.library, asset_of("banner.png", AssetKind::image));
  ASSERT_TRUE(after) << after.error();
  EXPECT_NE(*after, before);
  // 300 is below the limit of 512, and a small picture isn't enlarged.
  EXPECT_EQ(png_width(*after), 300u);
}

TEST(Downloads, OnePerAssetTaggedWithItsSerialAndProject) {
  const Gesture add{Gesture::Add{}};
  Downloads downloads;
  // The first serial is 1, so it can't be mistaken for the 0 of a refused begin.
  EXPECT_EQ(downloads.begin("a", 7, add), (std::pair<bool, std::uint64_t>{true, 1}));
  EXPECT_EQ(downloads.begin("a", 7, Gesture::at_playhead(2, false)), (std::pair<bool, std::uint64_t>{false, 0}));
  // The refused call brought another gesture; the running download must keep the one it started
  // with.
  EXPECT_EQ(downloads.going.at("a").gesture, add);

  // A failure stays until the next download of the asset, which clears it.
  downloads.fail("a", 1, "Couldn't fetch it.");
  EXPECT_TRUE(downloads.going.empty());
  EXPECT_EQ(downloads.failed.at("a"), "Couldn't fetch it.");
  // The counter goes on after a failure. Starting again at 1 would let late results of the first
  // run pass for the second's.
  EXPECT_EQ(downloads.begin("a", 7, add).second, 2u);
  EXPECT_FALSE(downloads.failed.contains("a"));

  // A stale serial changes nothing.
  downloads.fail("a", 1, "late");
  // Serial 1 belongs to the failed run while 2 is under way. The project matches in both calls, so
  // only the serial can be the reason for the refusal.
  EXPECT_FALSE(downloads.downloaded("a", 1, 7));
  EXPECT_EQ(downloads.finished("a", 1, 7), std::nullopt);
  EXPECT_TRUE(downloads.going.contains("a"));
  EXPECT_FALSE(downloads.failed.contains("a"));

  struct Case {
    std::optional<ProjectIdentity> project;
    bool wanted;
  };
  // The download is started for project 7, then asked about with the same project open, with
  // another one and with none.
  for (const Case& c : {Case{7, true}, Case{8, false}, Case{std::nullopt, false}}) {
    Downloads d;
    const std::uint64_t serial = d.begin("a", 7, add).second;
    EXPECT_EQ(d.downloaded("a", serial, c.project), c.wanted);
    EXPECT_EQ(d.going.contains("a"), c.wanted);  // an unwanted download is over

    // A second set is needed because downloaded has already ended the unwanted entries in the
    // first.
    Downloads e;
    const std::uint64_t second = e.begin("a", 7, add).second;
    const std::optional<Going> done = e.finished("a", second, c.project);
    EXPECT_EQ(done, c.wanted ? std::optional<Going>(Going{add, second, 7}) : std::nullopt);
    // The entry is gone even where nothing was handed back, so the asset is free for another
    // download.
    EXPECT_TRUE(e.going.empty());
  }
  // Plain truncation of 48000.96 samples would give exactly one second, so this value shows that
  // the time goes to the nearest sample.
  EXPECT_EQ(Gesture::at_playhead(1.00002, true),
            (Gesture{Gesture::Place{std::nullopt, Time{Time::per_second + Time::per_sample_48k}, true}}));
}

TEST(Downloads, AnAssetThatVanishedGivesTheLibrarysSentence) {
  OnlineLibrary bench("online-download");
  // No answer has been set for this asset, so the fetch has to fail.
  const auto missing = run_download(bench.library, "pixabay:image-404");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
  const auto unused = run_use(bench.library, "pixabay:image-404",
                              project_folder::ProjectFolder::create(bench.folder / "p"), "prj_00000001");
  ASSERT_FALSE(unused);
  // Using an asset the library can't get gives the same sentence as downloading it, so the user
  // reads one wording for both.
  EXPECT_EQ(unused.error(), missing.error());
}

// A timeline with a title, a section card, captions and a picture on one track, music on an audio
// track and a second title on another video track. The font tests pick from these by clip id.
Project font_project() {
  using namespace test_timeline;
  GraphicContent graphic;
  // The template name is what makes this graphic clip a section card.
  graphic.template_name = std::string(section_card::template_name);
  Clip captions = text_clip("captions", 4, 2);
  // The tag sets this text clip apart from a title, so font_targets must pass it over.
  captions.tags = {"captions"};
  Project project = test_timeline::timeline({
      video("v1", "Graphics", RippleMode::follow,
            {text_clip("title", 0, 2), clip_of("card", 2, 2, ClipContent::graphic(graphic)), captions,
             clip_of("picture", 6, 2), text_clip("unselected", 8, 2)}),
      audio("a1", "Music", RippleMode::cut, {media_clip("music", 0, 4)}),
      video("v2", "Top", RippleMode::follow, {text_clip("upper", 0, 2)}),
  });
  project.media.front().hasVideo = project.media.front().hasAudio = true;
  return project;
}

TEST(Fonts, TargetsAreTheSelectedTitlesAndSectionCards) {
  const Project project = font_project();
  // The selection names a clip of each kind and one id that doesn't exist. Only three may come
  // back, in timeline order, and the title nobody selected must stay out.
  EXPECT_EQ(font_targets(project, {"upper", "music", "picture", "captions", "card", "title", "gone"}),
            (std::vector<std::string>{"title", "card", "upper"}));
  EXPECT_TRUE(font_targets(project, {}).empty());
}

TEST(Fonts, OneStepSetsTheTitlesFontAndTheCardsFont) {
  const Project project = font_project();
  // The card is named first on purpose, as the order of the commands mustn't depend on the order
  // of the ids.
  const auto step = font_step(project, {"card", "title"}, "Inter");
  ASSERT_TRUE(step) << step.error();
  EXPECT_EQ(step->label, "Change Font");
  EXPECT_EQ(step->author, "user");
  std::vector<std::string> changed;
  // std::get throws if a command is of another kind, so the loop also checks that the step holds
  // nothing but clip updates.
  for (const EditCommand& command : step->commands) changed.push_back(std::get<UpdateClipArgs>(command.value).clipID);
  EXPECT_EQ(changed, (std::vector<std::string>{"title", "card"}));  // the titles' change first

  // A title deleted while the font downloaded is left out; with nothing left the step says so.
  const auto one_left = font_step(project, {"gone", "upper"}, "Inter");
  ASSERT_TRUE(one_left) << one_left.error();
  EXPECT_EQ(one_left->commands.size(), 1u);
  EXPECT_EQ(font_step(project, {"gone"}, "Inter").error(), "That title isn't there any more.");
  // This clip does exist but has no font to set, so it ends in the same sentence as a missing one.
  EXPECT_EQ(font_step(project, {"picture"}, "Inter").error(), "That title isn't there any more.");
  EXPECT_EQ(font_step(project, {}, "Inter").error(), "That title isn't there any more.");
}

TEST(Fonts, FamilyOfAFontFileWithOrWithoutOne) {
  OnlineLibrary bench("online-font-family");
  Asset font = tile("fontsource:inter", AssetKind::font).asset;
  EXPECT_EQ(font_family(*bench.library, font), std::nullopt);  // no file
  // A bare file name, which playable_url turns into a path for this asset; the test then puts its
  // files at that path.
  font.files.original = "original.ttf";
  const std::filesystem::path file = library_folders::playable_url(bench.library->root(), font).value();
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "not a font";
  // The file is there but holds no font, which must read as no family rather than as an error.
  EXPECT_EQ(font_family(*bench.library, font), std::nullopt);
  // A system font the build machines install (scripts/debian-packages.txt).
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", file,
                             std::filesystem::copy_options::overwrite_existing);
  // The asset is the same as before and only the content of its file has changed, so the family is
  // read from the file and not from the asset's id.
  EXPECT_EQ(font_family(*bench.library, font), "DejaVu Sans");
}

TEST(Credits, MessagesForNoneOneAndMoreWithTheFirstNote) {
  // Fills only the two fields the cases depend on; the rest of the entry keeps its defaults.
  const auto entry = [](std::string line, bool needs) {
    ProjectCreditsEntry e;
    e.credit_line = std::move(line);
    e.needs_credit = needs;
    return e;
  };
  struct Case {
    std::vector<ProjectCreditsEntry> entries;
    std::vector<std::string> notes;
    bool copies;
    std::string message;
  };
  // The second case has a credit line that isn't required, which gives neither a text nor a count.
  // The last one has two notes, of which only the first may appear.
  const Case cases[] = {
      {{}, {}, false, "Nothing in this project needs a credit."},
      {{entry("Thanks, Noto", false)}, {}, false, "Nothing in this project needs a credit."},
      {{entry("Photo by Anna", true)}, {}, true, "Copied 1 credit for the description."},
      {{entry("Photo by Anna", true), entry("Music by Ben", true)},
       {"Two assets have no licence.", "later"},
       true,
       "Copied 2 credits for the description. Two assets have no licence."},
  };
  for (const Case& c : cases) {
    ProjectCredits credits;
    credits.entries = c.entries;
    credits.notes = c.notes;
    const CreditsCopy copy = credits_copy(credits);
    EXPECT_EQ(copy.message, c.message);
    EXPECT_EQ(copy.text.has_value(), c.copies) << c.message;
    if (copy.text) {
      // The text must be passed on unchanged, so it is compared with what ProjectCredits gives for
      // the same credits.
      EXPECT_EQ(*copy.text, ProjectCredits::text(credits, false));
    }
  }
}

// A store that can only be read.
class ReadOnlyStore final : public SecretStore {
 public:
  // Answers with a key for any name, so the refusals tested below can't come from a missing key.
  std::optional<std::string> secret(std::string_view) override { return "SECRETKEY1"; }
  // A null writer is how a store says that it can't be changed.
  SecretWriter* as_writer() override { return nullptr; }
};

TEST(PixabayKey, SaveLookAndRemove) {
  OnlineLibrary bench("online-key");
  // Blanks and line breaks alone count as no key.
  EXPECT_EQ(run_key_save(*bench.secrets, "  \n").error(), "Paste a key first.");
  EXPECT_EQ(run_key_save(*bench.secrets, " SECRETKEY1\n").value(), KeyState::Stored);
  // The blank before and the line break after the pasted key are gone from what was stored.
  EXPECT_EQ(bench.secrets->secret("pixabay"), "SECRETKEY1");
  const KeyCheck stored = run_key_check(bench.library);
  EXPECT_EQ(stored.state.value(), KeyState::Stored);
  EXPECT_EQ(stored.note, std::nullopt);

  // A key the service refused: the provider's note comes with the check.
  bench.service.answer("/api/", 401, "");
  (void)run_provider(bench.library, {ProviderQuery::create("sea"), {AssetKind::image}, "pixabay", 1});
  // The search above met the 401 and the provider kept it as its status, which is where
  // run_key_check finds the note.
  EXPECT_EQ(run_key_check(bench.library).note, "Pixabay didn't accept the saved key. Check it and save it again.");

  EXPECT_EQ(run_key_remove(*bench.secrets).value(), KeyState::Missing);
  // Asked through the library this time, which shows that it looks at the same store the key was
  // removed from.
  EXPECT_EQ(run_key_check(bench.library).state.value(), KeyState::Missing);

  ReadOnlyStore fixed;
  // Saving and removing are refused with one sentence, and this key isn't blank, so the blank
  // check can't be what answers.
  EXPECT_EQ(run_key_save(fixed, "OTHER").error(), "Keys can't be changed in this run.");
  EXPECT_EQ(run_key_remove(fixed).error(), "Keys can't be changed in this run.");
}

}  // namespace
}  // namespace corvelin::app::library_tabs::online
