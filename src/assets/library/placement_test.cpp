/*
 * Checks how a library asset ends up in a project, from the naming and copying of its file to the
 * edit commands and usage rows that follow. The first tests call the placement functions directly
 * on hand-made assets and scratch folders. The later ones go through the library: a fake provider
 * supplies the file, the asset is put in the catalog, and use_ then fetches, places and records it
 * in one call. That order matters, since use_ is given just the asset id. The last test covers the
 * credits text, which needs neither files nor a library.
 */
#include "assets/library/placement.h"

#include <fstream>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/library/project_credits.h"
#include "assets/library/testing/library_test_support.h"
#include "assets/provider/provider_files.h"
#include "core/files/read_whole_file.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;
using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;
using testing_assets::remote_asset;

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line reads them. A file that can't be opened is not reported, so callers create the parent
// folder first. Binary mode keeps the bytes as given on every platform.
void write(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(PlacementCopy, ReusesIdenticalFilesAndNumbersTakenNames) {
  LibraryRoot scratch("placement-copy");
  const fs::path source_folder = scratch.folder() / "source";
  const fs::path target = scratch.folder() / "target";
  fs::create_directories(source_folder);
  fs::create_directories(target);
  write(source_folder / "logo.png", "the logo");
  write(source_folder / "notes", "some notes");
  write(target / "logo.png", "another logo");    // same name, other bytes
  write(target / "logo 2.png", "a third logo");  // so is the second name
  write(target / "notes", "other notes");        // same size as "some notes" but different bytes

  std::vector<std::string> copied;
  auto logo = placement::copy_into(target, copied, source_folder / "logo.png", "logo.png");
  // ASSERT rather than EXPECT, because the next lines dereference the result: a failed copy has to
  // end the test here, with the error's text in the output.
  ASSERT_TRUE(logo) << logo.error().to_string();
  // Both "logo.png" and "logo 2.png" hold other bytes, so the number goes up until a name is free:
  // 3 is the first one.
  EXPECT_EQ(*logo, target / "logo 3.png");
  EXPECT_EQ(read_whole_file(*logo).value_or(""), "the logo");

  // The same bytes again: the copy made before is reused.
  auto again = placement::copy_into(target, copied, source_folder / "logo.png", "logo.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, target / "logo 3.png");

  // Without an extension the number goes at the end of the whole name, giving "notes 2" with no
  // trailing dot.
  auto notes = placement::copy_into(target, copied, source_folder / "notes", "notes");
  ASSERT_TRUE(notes);
  EXPECT_EQ(*notes, target / "notes 2");
  // The list has an entry for each successful call, not for each file on disk, so the reused "logo
  // 3.png" appears twice. Callers can therefore rely on the list to name what they asked for even
  // when nothing new was written.
  EXPECT_EQ(copied, (std::vector<std::string>{(target / "logo 3.png").string(), (target / "logo 3.png").string(),
                                              (target / "notes 2").string()}));

  // A link planted at the name is never written through: the next name is taken.
  fs::create_symlink(scratch.folder() / "planted", target / "clip.png");
  // The link's target doesn't exist, and an existence check that follows links would report
  // "clip.png" as free. The link itself has to count as taking the name.
  auto clip = placement::copy_into(target, copied, source_folder / "logo.png", "clip.png");
  ASSERT_TRUE(clip);
  EXPECT_EQ(*clip, target / "clip 2.png");
  // Had the copy gone through the link, the bytes would have created this file outside the target
  // folder.
  EXPECT_FALSE(fs::exists(scratch.folder() / "planted"));

  // A failed copy leaves neither a file nor an entry behind.
  const std::size_t before = copied.size();
  auto failed = placement::copy_into(target, copied, source_folder / "missing.png", "missing.png");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AssetError::Kind::Invalid);
  EXPECT_EQ(copied.size(), before);
  // The scan covers what all the copies above left in the folder, the failed one included: a
  // temporary file that wasn't renamed or removed would show up as a name starting with a dot.
  for (const auto& entry : fs::directory_iterator(target))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// The codes are pinned as literal text because media ids and copied file names are built from
// them. A change to the alphabet or the hashing would give an asset a different id and file name
// from those already stored in projects.
TEST(PlacementNames, ShortCodesMediaIdsAndFileNames) {
  EXPECT_EQ(placement::short_code("fake:boom"), "rsctsyac");
  EXPECT_EQ(placement::short_code("pixabay:123"), "ndnc2wfb");
  EXPECT_EQ(placement::media_id("pixabay:123"), "med_ndnc2wfb");

  struct Case {
    std::string name;
    fs::path file;
    std::string expected;
  };
  // Accents are folded, and spaces and underscores both split words. A name with no usable words
  // leaves just the code, without a leading "-". In the third row the joined name is cut to 40
  // characters: 30 of "a", the "-" and 9 of "b". The code comes after the cut, so it is never
  // shortened.
  const std::vector<Case> cases = {
      {"Café Jazz_Loop", "/lib/normalised.WAV", "cafe-jazz-loop-ndnc2wfb.wav"},
      {"!!! ???", "/lib/original.png", "ndnc2wfb.png"},
      {std::string(30, 'a') + " " + std::string(30, 'b'), "/lib/x.mov",
       std::string(30, 'a') + "-" + std::string(9, 'b') + "-ndnc2wfb.mov"},
      {"No extension", "/lib/original", "no-extension-ndnc2wfb"},
  };
  for (const Case& c : cases) {
    // Provider "pixabay" and key "123" make the id "pixabay:123", which is why each expected name
    // carries the code ndnc2wfb.
    const Asset asset = remote_asset("pixabay", "123", AssetKind::image, c.name);
    EXPECT_EQ(placement::file_name(asset, c.file), c.expected) << c.name;
  }
  // The folder is worked out from the path alone, so "/p/Talk" doesn't have to exist.
  EXPECT_EQ(placement::project_folder(AssetKind::sfx, ProjectFolder::create("/p/Talk")),
            fs::path("/p/Talk/assets/sfx"));
}

TEST(PlacementMedia, FrameRateTexts) {
  struct Case {
    std::string text;
    std::optional<FrameRate> expected;
  };
  // Rates are matched by nearness, not by equal text: 29.97 becomes 30000/1001 (about 29.97003),
  // and 30.004 is close enough to 30 to count as whole. 12.5 is near none of the known rates, so
  // it is kept in thousandths as 12500/1000. "nan" may parse as a number, so it has to be turned
  // down separately from words such as "fast".
  const std::vector<Case> cases = {
      {"29.97", FrameRate{30000, 1001}},
      {"23.976", FrameRate{24000, 1001}},
      {"59.94", FrameRate{60000, 1001}},
      {"25.0", FrameRate{25, 1}},
      {"30.004", FrameRate{30, 1}},
      {"12.5", FrameRate{12500, 1000}},
      {"fast", std::nullopt},
      {"0", std::nullopt},
      {"-24", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(placement::frame_rate(c.text), c.expected) << c.text;
}

TEST(PlacementMedia, TheKindTableDecidesItemTrackAndSound) {
  struct Case {
    AssetKind kind;
    std::map<std::string, std::string> remote;
    std::optional<MediaKind> media;
    MediaRole role;
    std::optional<std::string_view> track;
    std::optional<double> gain;
    std::int64_t fade_out;
  };
  // A title has no media item until "mediaKind" names one, while a sticker merely has its default
  // replaced. An unknown word such as "hologram" falls back to the kind's default instead of
  // failing. Looks and fonts ignore the key altogether, so a stray value can't turn them into
  // media.
  const std::vector<Case> cases = {
      {AssetKind::music, {}, MediaKind::audio, MediaRole::music, "Music", -31, 2 * Time::per_second},
      {AssetKind::sfx, {}, MediaKind::audio, MediaRole::sfx, "SFX", -15, 0},
      {AssetKind::sticker, {}, MediaKind::video, MediaRole::sticker, "Graphics", std::nullopt, 0},
      {AssetKind::overlay, {}, MediaKind::video, MediaRole::graphic, "Graphics", std::nullopt, 0},
      {AssetKind::video, {}, MediaKind::video, MediaRole::broll, "B-roll", std::nullopt, 0},
      {AssetKind::image, {}, MediaKind::image, MediaRole::broll, "B-roll", std::nullopt, 0},
      {AssetKind::icon, {}, MediaKind::image, MediaRole::graphic, "Graphics", std::nullopt, 0},
      {AssetKind::logo, {}, MediaKind::image, MediaRole::graphic, "Graphics", std::nullopt, 0},
      {AssetKind::title, {}, std::nullopt, MediaRole::graphic, "Text", std::nullopt, 0},
      {AssetKind::title, {{"mediaKind", "video"}}, MediaKind::video, MediaRole::graphic, "Text", std::nullopt, 0},
      {AssetKind::sticker, {{"mediaKind", "image"}}, MediaKind::image, MediaRole::sticker, "Graphics", std::nullopt, 0},
      {AssetKind::sticker,
       {{"mediaKind", "hologram"}},
       MediaKind::video,
       MediaRole::sticker,
       "Graphics",
       std::nullopt,
       0},
      {AssetKind::lut, {{"mediaKind", "image"}}, std::nullopt, MediaRole::other, std::nullopt, std::nullopt, 0},
      {AssetKind::font, {{"mediaKind", "image"}}, std::nullopt, MediaRole::other, std::nullopt, std::nullopt, 0},
      {AssetKind::transition, {}, std::nullopt, MediaRole::other, std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // The override is part of the label because several rows share a kind and would otherwise be
    // indistinguishable in a failure.
    const std::string label = std::string(word_of(c.kind)) + " " + (c.remote.empty() ? "" : c.remote.begin()->second);
    Asset asset = remote_asset("p", "1", c.kind, "One");
    asset.remote = c.remote;
    const placement::KindPlacement placed = placement::kind_placement(c.kind);
    EXPECT_EQ(placed.role, c.role) << label;
    EXPECT_EQ(placed.track, c.track) << label;
    EXPECT_EQ(placed.audio ? std::optional<double>(placed.audio->gainDB) : std::nullopt, c.gain) << label;
    // The fade is compared just for kinds that come with sound settings; the 0 in the other rows
    // is filler.
    if (placed.audio) {
      EXPECT_EQ(placed.audio->fadeOut.flicks, c.fade_out) << label;
    }
    const auto item = placement::media_item(asset, "assets/x", placed.role);
    EXPECT_EQ(item ? std::optional<MediaKind>(item->kind) : std::nullopt, c.media) << label;
    if (item) {
      EXPECT_EQ(item->role, c.role) << label;
    }
  }
}

TEST(PlacementMedia, TheItemTakesTheAssetsFacts) {
  Asset clip = remote_asset("p", "1", AssetKind::video, "Clip");
  clip.duration = 1.5;
  clip.width = 1920;
  clip.height = 1080;
  clip.has_alpha = true;
  // The texts "1" and "0" override what the kind implies: this video is marked as having sound and
  // no picture.
  clip.remote = {{"frameRate", "29.97"}, {"hasAudio", "1"}, {"hasVideo", "0"}};
  const auto item = placement::media_item(clip, "assets/video/clip.mov", MediaRole::broll);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, placement::media_id("p:1"));
  // Time counts flicks, 705,600,000 to the second, so 1.5 seconds is 1,058,400,000.
  EXPECT_EQ(item->duration, Time{1'058'400'000});
  EXPECT_EQ(item->frameRate, (FrameRate{30000, 1001}));
  EXPECT_EQ(item->width, 1920);
  EXPECT_TRUE(item->hasAudio);
  EXPECT_FALSE(item->hasVideo);
  EXPECT_TRUE(item->hasAlpha);

  // Without the keys: sound for audio, picture for video and images; pictures never get a duration.
  Asset picture = remote_asset("p", "2", AssetKind::image, "Picture");
  picture.duration = 3;
  // For an image the key has no effect: the same "0" that cleared hasVideo on the clip above
  // leaves it true here.
  picture.remote = {{"hasVideo", "0"}};
  const auto still = placement::media_item(picture, "assets/image/p.png", MediaRole::broll);
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->duration);
  EXPECT_TRUE(still->hasVideo);
  EXPECT_FALSE(still->hasAudio);
}

TEST(PlacementCommands, AddsTheMediaOnlyWhenTheProjectLacksIt) {
  AssetPlacement placed;
  placed.media = MediaItem::with_id("med_abcdefgh", "assets/sfx/boom.wav", MediaKind::audio, MediaRole::sfx);
  Project project = Project::create("Talk");
  const Time at = Time::from_seconds(2);

  auto commands = AssetPlacement::edit_commands(placed, at, project, Time::from_seconds(1), InsertMode::insert);
  ASSERT_EQ(commands.size(), 2u);
  // The item has to be added first, because the second command refers to it by id alone.
  EXPECT_EQ(commands[0], EditCommand(AddMediaArgs{*placed.media}));
  PlaceMediaArgs expected;
  expected.mediaIDs = {"med_abcdefgh"};
  expected.at = at;
  expected.duration = Time::from_seconds(1);
  expected.mode = InsertMode::insert;
  EXPECT_EQ(commands[1], EditCommand(expected));

  // With the item now in the project, the same call yields the place command by itself, so placing
  // an asset repeatedly doesn't add its media again.
  project.media.push_back(*placed.media);
  commands = AssetPlacement::edit_commands(placed, at, project, Time::from_seconds(1), InsertMode::insert);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], EditCommand(expected));

  placed.media.reset();
  EXPECT_TRUE(AssetPlacement::edit_commands(placed, at, project).empty());
}

TEST(PlacementUse, CopiesIntoTheProjectAndRecordsTheUse) {
  LibraryRoot scratch("placement-use");
  auto provider = std::make_shared<FakeProvider>("fake");
  // 4800 samples at 48000 a second last 0.1 seconds, the duration expected of the media item
  // below.
  provider->fetcher = testing_assets::wav_fetcher(48000, 4800);
  auto library = scratch.open({provider});
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->catalog()->upsert(remote_asset("fake", "boom", AssetKind::sfx, "Big Boom")));
  const ProjectFolder project = ProjectFolder::create(scratch.folder() / "Talk");

  auto placed = library->use_("fake:boom", project, "prj_1");
  ASSERT_TRUE(placed) << placed.error().to_string();
  const std::string file = "assets/sfx/big-boom-" + placement::short_code("fake:boom") + ".wav";
  EXPECT_EQ(placed->files, std::vector<std::string>{file});
  EXPECT_TRUE(fs::exists(project.folder() / file));
  EXPECT_EQ(placed->track, "SFX");
  EXPECT_FALSE(placed->shared);
  ASSERT_TRUE(placed->audio);
  EXPECT_EQ(placed->audio->gainDB, -15);
  ASSERT_TRUE(placed->media);
  EXPECT_EQ(placed->media->path, file);
  EXPECT_EQ(placed->media->kind, MediaKind::audio);
  EXPECT_EQ(placed->media->duration, Time::from_seconds(0.1));

  // Placing it again reuses the copy and the media id.
  auto twice = library->use_("fake:boom", project, "prj_1", (scratch.folder() / "Talk" / ".").string());
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->files, placed->files);
  EXPECT_EQ(twice->media->id, placed->media->id);

  auto usage = library->catalog()->usage_for_project("prj_1");
  ASSERT_TRUE(usage);
  // Each use is recorded, even one that reused the copy, so two calls give two rows.
  ASSERT_EQ(usage->size(), 2u);
  for (const AssetUsage& use : *usage) {
    EXPECT_EQ(use.asset_id, "fake:boom");
    // The second call passed the folder with a trailing "/.", yet both rows hold the same
    // standardized path. Different spellings of one folder therefore don't look like different
    // projects.
    EXPECT_EQ(use.project_path, standardized_path(scratch.folder() / "Talk"));
    EXPECT_EQ(use.media_id, placed->media->id);
    EXPECT_EQ(use.media_path, file);
  }
}

TEST(PlacementUse, AProjectFolderThatCantTakeTheFileIsAnErrorWithNoUsage) {
  LibraryRoot scratch("placement-blocked");
  auto provider = std::make_shared<FakeProvider>("fake");
  provider->fetcher = testing_assets::wav_fetcher(48000, 4800);
  auto library = scratch.open({provider});
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->catalog()->upsert(remote_asset("fake", "boom", AssetKind::sfx, "Boom")));
  // "assets" is a file, so the per-kind folder can't be made (read-only folders don't bind the superuser).
  const fs::path folder = scratch.folder() / "Blocked";
  fs::create_directories(folder);
  write(folder / "assets", "not a folder");
  auto refused = library->use_("fake:boom", ProjectFolder::create(folder), "prj_2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), AssetError::Kind::Invalid);
  // A use is recorded only if the file could be placed, so the failed call leaves the project
  // without a row for an asset it doesn't contain.
  EXPECT_TRUE(library->catalog()->usage_for_project("prj_2")->empty());
}

TEST(PlacementUse, ASharedFontIsReferencedWhereItLies) {
  // The test needs the DejaVu fonts installed at this path; if they are absent, copy_file throws
  // and the test fails.
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  LibraryRoot scratch("placement-shared-font");
  const fs::path fonts = scratch.folder() / "Shared" / "Fonts";
  fs::create_directories(fonts);
  fs::copy_file(dejavu / "DejaVuSans.ttf", fonts / "Sans.ttf");
  auto provider = std::make_shared<FakeProvider>("shared", std::set<AssetKind>{AssetKind::font});
  provider->fetcher = [&](const Asset& asset, const fs::path& folder) -> Result<FetchedOriginal, AssetError> {
    FetchedOriginal original = FetchedOriginal::create(asset, fonts / "Sans.ttf");
    // Overwriting lets the fetcher run again on the same folder, where copy_file would otherwise
    // throw because the file exists.
    fs::copy_file(dejavu / "DejaVuSans-Bold.ttf", folder / "Sans-Bold.ttf", fs::copy_options::overwrite_existing);
    original.extra_files = {folder / "Sans-Bold.ttf", folder / "missing.ttf"};
    return original;
  };
  auto library = scratch.open({provider});
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->catalog()->upsert(remote_asset("shared", "Fonts/Sans.ttf", AssetKind::font, "Sans")));
  const ProjectFolder project = ProjectFolder::create(scratch.folder() / "Talk");

  auto placed = library->use_("shared:Fonts/Sans.ttf", project, "prj_3");
  ASSERT_TRUE(placed) << placed.error().to_string();
  EXPECT_TRUE(placed->shared);
  EXPECT_FALSE(placed->media);
  EXPECT_FALSE(placed->track);
  // The provider listed two extra files but wrote just one. The missing one is dropped, and the
  // kept one is stored by name, not by full path.
  EXPECT_EQ(placed->asset.remote.at("extraFiles"), "Sans-Bold.ttf");
  // The main font is listed at its place in the shared folder, while the extra file is listed in
  // the library's own folder for the asset, where the fetcher put it.
  EXPECT_EQ(placed->files,
            (std::vector<std::string>{standardized_path(fonts / "Sans.ttf"),
                                      standardized_path(library->folder_for(placed->asset) / "Sans-Bold.ttf")}));
  EXPECT_FALSE(fs::exists(project.folder() / "assets"));
  auto usage = library->catalog()->usage_for_project("prj_3");
  ASSERT_TRUE(usage);
  ASSERT_EQ(usage->size(), 1u);
  // A font has no media item, so its row carries no media id, but the use is still recorded.
  EXPECT_EQ(usage->front().media_id, std::nullopt);
}

TEST(ProjectCreditsText, CreditsThenThanks) {
  const auto entry = [](std::string line, bool needs) {
    ProjectCreditsEntry made;
    made.credit_line = std::move(line);
    made.needs_credit = needs;
    return made;
  };
  const auto of = [](std::vector<ProjectCreditsEntry> entries) {
    ProjectCredits credits;
    credits.entries = std::move(entries);
    return credits;
  };
  const ProjectCredits mixed = of({entry("Photo by A", true), entry("Icons by B", false), entry("Music by C", true)});
  const ProjectCredits thanks_only = of({entry("Icons by B", false), entry("Font by D", false)});
  struct Case {
    // The rows point at the credits objects declared above, which must stay alive until the loop
    // has finished.
    const ProjectCredits* credits;
    bool thanks;
    std::string expected;
  };
  const ProjectCredits none;
  // Entries keep their order within each group. The blank line before "Thanks to" appears only
  // when credit lines come before it. With thanks alone the "Credits" heading still opens the
  // text, and with nothing to list the text is empty, heading included.
  const std::vector<Case> cases = {
      {&mixed, false, "Credits\nPhoto by A\nMusic by C"},
      {&mixed, true, "Credits\nPhoto by A\nMusic by C\n\nThanks to\nIcons by B"},
      {&thanks_only, false, ""},
      {&thanks_only, true, "Credits\nThanks to\nIcons by B\nFont by D"},
      {&none, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectCredits::text(*c.credits, c.thanks), c.expected) << c.expected;
}

}  // namespace
}  // namespace corvelin
