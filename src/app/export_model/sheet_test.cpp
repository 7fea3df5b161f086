/*
 * Drives the ExportSheet model without a window. The tests change a sheet through calls such as
 * choose_preset, pick, type_target, toggle_tick and saved_as, or by setting its fields, then check
 * what it derives from them: the current preset, files asked for, jobs with their paths, blocking
 * reasons and notes. The fixture gives each test its own support folder for the preset store and
 * an exports folder, where real files are created to force name clashes. Many tests build up state
 * step by step, so the order of their statements matters.
 */
#include "app/export_model/sheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;

// A playhead of NaN compares false with every bound, so take_at has to give no take for it, not
// the last one.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Members are initialised in the order declared: home must come first because both paths are built
// from it, and sheet last because create needs support.
struct ExportSheetTest : ::testing::Test {
  ScratchHome home{"sheet"};
  fs::path support = home.root() / "support";
  fs::path exports = home.root() / "exports";
  ExportSheet sheet = ExportSheet::create(support);

  // An ofstream doesn't create missing folders, so without this touch would fail silently and the
  // name clash tests would find no file.
  void SetUp() override { fs::create_directories(exports); }

  // The stream is a temporary that closes at the end of the statement, so the file is on disk
  // before the next call looks for it.
  void touch(const fs::path& path) { std::ofstream(path) << "x"; }

  // The chapters are numbered from 1 and lie end to end, 60 seconds each, so a chapter's number
  // and range can be told apart in an expectation: chapter 2 is 60 to 120.
  static ChapterList three_chapters() {
    return ChapterList{{Chapter{1, "Intro", 0, 60}, Chapter{2, "Setup", 60, 120}, Chapter{3, "Demo", 120, 180}},
                       "From the section markers on the timeline.",
                       true,
                       ChapterSource::markers};
  }

  // Keeps the order of the jobs and drops the folder, so expectations check order and naming
  // without spelling out the scratch path.
  std::vector<std::string> job_names(const std::vector<NewJob>& jobs) {
    std::vector<std::string> out;
    for (const NewJob& j : jobs) out.push_back(j.path.filename().string());
    return out;
  }
};

// Reads the built-in list afresh instead of the sheet's, so the expected options don't depend on
// anything the test did to the sheet.
ExportOptions options_of(const std::string& id) {
  for (const ExportPreset& p : built_ins())
    if (p.id == id) return p.options;
  // A fatal assertion can only be used in a function returning void. This one records the failure
  // and carries on with default options.
  ADD_FAILURE() << id;
  return {};
}

TEST_F(ExportSheetTest, MadeFromWhatWasRemembered) {
  EXPECT_EQ(sheet.chosen, "builtin.youtube-1080p");
  EXPECT_EQ(sheet.options, options_of("builtin.youtube-1080p"));
  // The ASSERT stops the test here when there is no current preset, since the next line
  // dereferences it.
  ASSERT_TRUE(sheet.current());
  EXPECT_EQ(sheet.current()->name, "YouTube 1080p");
  EXPECT_FALSE(sheet.changed_from());
  // The store is empty at this point, so these six are the built-ins alone. Later tests count on
  // that and find added presets from index 6 on.
  EXPECT_EQ(sheet.presets.size(), 6u);
  EXPECT_FALSE(sheet.chapters.read);
  EXPECT_FALSE(sheet.folder);

  // These options differ from the fallback preset's, which is why the stale sheet has no current
  // preset but does report the one it was changed from.
  ExportOptions remembered;
  remembered.codec = Codec::prores422;
  // A preset that is gone falls back to the second one, keeping the remembered options.
  const ExportSheet stale = ExportSheet::create(support, remembered, "own-id-that-was-deleted", fs::path("/videos"));
  EXPECT_EQ(stale.chosen, "builtin.youtube-1080p");
  EXPECT_EQ(stale.options, remembered);
  EXPECT_FALSE(stale.current());
  EXPECT_EQ(stale.changed_from()->id, "builtin.youtube-1080p");
  EXPECT_EQ(stale.folder, fs::path("/videos"));

  // With no remembered options the sheet takes those of the remembered preset.
  const ExportSheet kept = ExportSheet::create(support, std::nullopt, "builtin.short");
  EXPECT_EQ(kept.chosen, "builtin.short");
  EXPECT_EQ(kept.options, options_of("builtin.short"));
}

// A chosen preset is reported by current() while the options equal its own, and by changed_from()
// once they differ. At most one of the two gives a preset, and neither does when nothing is
// chosen.
TEST_F(ExportSheetTest, CurrentUntilAnySettingDiffers) {
  sheet.choose_preset("builtin.course-1080p");
  EXPECT_EQ(sheet.current()->id, "builtin.course-1080p");
  // The second argument is the project's loudness target. It only matters when a pick turns on the
  // file's own target, so most calls here pass an arbitrary -14.
  sheet.pick(RangeChoice::chapters, -14);
  EXPECT_FALSE(sheet.current());
  EXPECT_EQ(sheet.changed_from()->id, "builtin.course-1080p");
  // Putting the range back makes the preset current again, so having been changed once leaves no
  // mark.
  sheet.pick(RangeChoice::whole, -14);
  EXPECT_TRUE(sheet.current());
  // The target's presence counts, not only its value.
  sheet.pick(FileTarget{false}, -14);
  EXPECT_EQ(sheet.changed_from()->id, "builtin.course-1080p");

  // An unknown id is ignored and the earlier choice stays.
  sheet.choose_preset("no-such-preset");
  EXPECT_EQ(sheet.chosen, "builtin.course-1080p");
  sheet.chosen.reset();
  EXPECT_FALSE(sheet.current());
  EXPECT_FALSE(sheet.changed_from());
}

// Checks what each pick does to the file's own loudness target and to a pending target error, then
// how the picked settings read in the summary.
TEST_F(ExportSheetTest, PickingSettings) {
  struct Case {
    const char* what;
    std::optional<double> target_before;
    Pick pick;
    std::optional<double> target_after;
  };
  const Case cases[] = {
      {"own target on takes the project's", std::nullopt, FileTarget{true}, -18},
      {"own target on keeps the one it had", -12.5, FileTarget{true}, -12.5},
      {"own target off", -12.5, FileTarget{false}, std::nullopt},
      {"mastering off drops the target", -12.5, MastersLoudness{false}, std::nullopt},
      {"mastering on keeps it", -12.5, MastersLoudness{true}, -12.5},
      {"a codec leaves it", -12.5, Codec::hevc, -12.5},
  };
  for (const Case& c : cases) {
    // Only the target and its error are reset for each row. Other settings carry over, so
    // mastering turned off by one row stays off until the next turns it on.
    sheet.options.loudness_target = c.target_before;
    sheet.target_error = "A target is a number from \u221230 to \u22128 LUFS.";
    sheet.pick(c.pick, -18);
    EXPECT_EQ(sheet.options.loudness_target, c.target_after) << c.what;
    // The error goes when the target is switched on or off, or when mastering is switched off.
    // Turning mastering on or changing the codec leaves it standing.
    const bool clears = std::holds_alternative<FileTarget>(c.pick) ||
                        (std::holds_alternative<MastersLoudness>(c.pick) && !std::get<MastersLoudness>(c.pick).on);
    EXPECT_EQ(sheet.target_error.has_value(), !clears) << c.what;
  }

  // Nothing below picks a codec: the HEVC in the summary is left from the last row of the table.
  // Mastering goes off last, which also drops the -12.5 that row left, so the summary mentions no
  // sound setting.
  sheet.pick(Resolution::uhd4K, -14);
  sheet.pick(BurnCaptions{false}, -14);
  sheet.pick(RangeChoice::currentTake, -14);
  sheet.pick(Frame::portrait, -14);
  sheet.pick(MastersLoudness{false}, -14);
  EXPECT_EQ(sheet.options.summary(), "HEVC \u00b7 4K \u00b7 no captions \u00b7 this take \u00b7 9:16");
}

TEST_F(ExportSheetTest, TypingATarget) {
  // Accepted text may use a hyphen or the U+2212 minus, an exponent, and blanks around it,
  // including a no-break space. Both ends of the range count: -30 and -8 pass while -30.01 and
  // -7.9 fail. A plus sign, hex, units, infinities and NaN are refused.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"\u221216", -16}, {"-8.0", -8},        {"\u221230", -30}, {"-8e0", -8}, {" \u00a0-12.5\t", -12.5},
      {"-30.0", -30},    {"nan", {}},         {"inf", {}},       {"-inf", {}}, {"", {}},
      {"   ", {}},       {"\u221230.01", {}}, {"-31", {}},       {"-7.9", {}}, {"loud", {}},
      {"-16 LUFS", {}},  {"+16", {}},         {"\u2212", {}},    {"--16", {}}, {"0x10", {}},
  };
  for (const auto& [text, value] : cases) {
    // No row types -20, so finding it afterwards shows that refused text left the old target
    // alone, and losing it shows that accepted text was stored.
    sheet.options.loudness_target = -20;
    sheet.target_error.reset();
    sheet.type_target(text);
    if (value) {
      EXPECT_EQ(sheet.options.loudness_target, *value) << text;
      EXPECT_FALSE(sheet.target_error) << text;
    } else {
      EXPECT_EQ(sheet.options.loudness_target, -20) << text;
      EXPECT_EQ(sheet.target_error, "A target is a number from \u221230 to \u22128 LUFS.") << text;
    }
  }
}

// The ticked list holds ids in the order they were ticked and ignores unknown ones, while
// ticked_presets follows the order of the preset list.
TEST_F(ExportSheetTest, TicksNamePresetsThatExist) {
  sheet.toggle_tick("builtin.review-720p");
  sheet.toggle_tick("no-such-preset");
  sheet.toggle_tick("builtin.youtube-4k");
  EXPECT_EQ(sheet.ticked, (std::vector<std::string>{"builtin.review-720p", "builtin.youtube-4k"}));
  // In the order they are offered, not ticked.
  EXPECT_EQ(sheet.ticked_presets().front().id, "builtin.youtube-4k");
  sheet.toggle_tick("builtin.review-720p");
  EXPECT_EQ(sheet.ticked, (std::vector<std::string>{"builtin.youtube-4k"}));

  // Saving goes to the store. The sheet's own list picks it up on refresh_presets, which puts the
  // new preset at the back.
  ASSERT_TRUE(sheet.store.save("Mine", sheet.options));
  sheet.refresh_presets();
  // Copied rather than referenced, because the refresh below rebuilds the list this id comes from.
  const std::string own = sheet.presets.back().id;
  sheet.toggle_tick(own);
  ASSERT_TRUE(sheet.store.remove(own));
  // The refresh also drops ticks whose preset has gone, so a batch can't name a deleted one.
  sheet.refresh_presets();
  EXPECT_EQ(sheet.ticked, (std::vector<std::string>{"builtin.youtube-4k"}));
}

TEST_F(ExportSheetTest, KitPresetsSitBetweenTheBuiltInsAndTheOwn) {
  ASSERT_TRUE(sheet.store.save("Mine", sheet.options));
  ExportPreset kit{ExportOptions{}, "kit.brand", "Brand", 0};
  // Setting the kit also brings in the preset just saved, with no refresh in between: six
  // built-ins, then the kit at index 6 and the saved one at index 7.
  sheet.set_kit_presets({kit});
  ASSERT_EQ(sheet.presets.size(), 8u);
  EXPECT_EQ(sheet.presets[6].name, "Brand");
  EXPECT_EQ(sheet.presets[7].name, "Mine");
  sheet.toggle_tick("kit.brand");
  sheet.set_kit_presets({kit});  // the same list: nothing changes
  EXPECT_EQ(sheet.ticked.size(), 1u);
  // Taking the kit away removes its tick along with it.
  sheet.set_kit_presets({});
  EXPECT_TRUE(sheet.ticked.empty());
  // The count of 7 is the six built-ins and Mine. The ticked and kit lists are empty, which leaves
  // the double space and the trailing one in the text.
  EXPECT_EQ(sheet.describe(),
            "sheet closed preset builtin.youtube-1080p current true [H.264 \u00b7 1080p \u00b7 Mastered] typed \"\" "
            "presets 7 own Mine ticked  kit ");
}

TEST_F(ExportSheetTest, NamingAPreset) {
  EXPECT_TRUE(sheet.commit_name("anything"));  // not naming: nothing to save

  sheet.naming = Naming{Naming::New{}};
  EXPECT_FALSE(sheet.commit_name("  "));
  EXPECT_EQ(sheet.name_error, "Give the preset a name.");
  // The name clashes with a built-in once blanks are trimmed and case is ignored, and the message
  // quotes the trimmed text. A refused name keeps the naming open, so the user can correct it.
  EXPECT_FALSE(sheet.commit_name(" youtube 4k "));
  EXPECT_EQ(sheet.name_error, "A preset called \"youtube 4k\" already exists.");
  EXPECT_TRUE(sheet.naming.active());

  // Picked before the commit so that the new preset is saved with HEVC. The commit also selects
  // the new preset, which makes it current.
  sheet.pick(Codec::hevc, -14);
  EXPECT_TRUE(sheet.commit_name("Talks"));
  EXPECT_FALSE(sheet.naming.active());
  EXPECT_FALSE(sheet.name_error);
  ASSERT_TRUE(sheet.current());
  EXPECT_EQ(sheet.current()->name, "Talks");

  // A rename keeps the id, so the preset stays chosen and current under its new name.
  sheet.naming = Naming{Naming::Rename{*sheet.chosen}};
  EXPECT_TRUE(sheet.commit_name("Long talks"));
  EXPECT_EQ(sheet.current()->name, "Long talks");
  EXPECT_EQ(sheet.describe(),
            fmt::format("sheet closed preset {} current true [HEVC \u00b7 1080p \u00b7 Mastered] typed \"\" presets 7 "
                        "own Long talks ticked  kit ",
                        *sheet.chosen));
}

// A save panel gives a folder and a name. The path counts as picked exactly when its extension is
// the one the codec writes; otherwise just its folder and stem are kept.
TEST_F(ExportSheetTest, AFilePickedInASavePanel) {
  struct Case {
    const char* path;
    Codec codec;
    const char* typed;
    bool picked;
  };
  // The extension must match in case too, so Intro.MP4 isn't picked. Only the last extension is
  // removed, which turns Talk.mov.mp4 into Talk.mov, and a byte that isn't valid UTF-8 shows as
  // the replacement character.
  const Case cases[] = {
      {"/videos/Talk.mov", Codec::h264, "Talk", false},
      {"/videos/Intro.MP4", Codec::h264, "Intro", false},
      {"/videos/Intro.mp4", Codec::h264, "Intro", true},
      {"/videos/Master.mov", Codec::prores422, "Master", true},
      {"/videos/Talk.mov.mp4", Codec::hevc, "Talk.mov", true},
      {"/videos/\xff.mp4", Codec::h264, "\ufffd", true},
      {"Bare.mp4", Codec::h264, "Bare", true},
  };
  for (const Case& c : cases) {
    sheet.options.codec = c.codec;
    sheet.saved_as(c.path);
    EXPECT_EQ(sheet.typed, c.typed) << c.path;
    EXPECT_EQ(sheet.picked.has_value(), c.picked) << c.path;
  }
  // This relies on Bare.mp4 being the last row: the rows before it have a folder, and a bare name
  // has to clear it.
  EXPECT_FALSE(sheet.folder);  // "Bare.mp4" has no folder

  sheet.options.codec = Codec::h264;
  // Talk.mov doesn't fit H.264, so the sheet keeps the folder and the stem and the destination
  // becomes Talk.mp4. The chosen folder wins over the fallback passed in.
  sheet.saved_as(exports / "Talk.mov");
  EXPECT_EQ(sheet.folder, exports);
  EXPECT_EQ(sheet.destination_among("/elsewhere", "Project", {}).destination, exports / "Talk.mp4");
  touch(exports / "Talk.mp4");
  const Destination moved = sheet.destination_among("/elsewhere", "Project", {});
  // The first path is the one asked for, the second the free one it moved to. The false says the
  // file isn't an exact pick, so an existing file is avoided and not replaced.
  EXPECT_EQ(moved, (Destination{exports / "Talk.mp4", exports / "Talk 2.mp4", false}));

  // An exact file is replaced, as the panel already asked, unless another job holds it.
  sheet.saved_as(exports / "Talk.mp4");
  EXPECT_EQ(sheet.destination_among("/elsewhere", "Project", {}),
            (Destination{exports / "Talk.mp4", exports / "Talk.mp4", true}));
  // The last argument lists paths that other jobs hold. Talk.mp4 is on disk in both checks, but
  // only a job's claim moves an exact pick on.
  EXPECT_EQ(sheet.destination_among("/elsewhere", "Project", {exports / "Talk.mp4"}).destination,
            exports / "Talk 2.mp4");
}

// Follows how the label and the number of files come from the chosen preset, the range, the
// chapters and the ticks.
TEST_F(ExportSheetTest, TheFilesAskedFor) {
  EXPECT_EQ(sheet.asked({}, 0).at(0).label, "YouTube 1080p");
  sheet.pick(Codec::hevc, -14);
  EXPECT_EQ(sheet.asked({}, 0).at(0).label, "YouTube 1080p (changed)");
  sheet.chosen.reset();
  EXPECT_EQ(sheet.asked({}, 0).at(0).label, "Your settings");

  // Per chapter needs chapters; until they are read the file is the whole timeline.
  sheet.pick(RangeChoice::chapters, -14);
  // The chapters haven't been read yet, so there is one file without a span. Once they are set,
  // the same call gives three.
  std::vector<AskedFile> files = sheet.asked({}, 0);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].span);
  sheet.chapters = three_chapters();
  files = sheet.asked({}, 0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1].label, "02 \u00b7 Setup");
  EXPECT_EQ(files[1].span, (SecondsRange{60, 120}));
  EXPECT_EQ(files[1].chapter, sheet.chapters.chapters[1]);

  // Ticked presets go with their own settings, each per chapter when it asks for that.
  sheet.toggle_tick("builtin.review-720p");
  sheet.toggle_tick("builtin.prores-master");
  // The sheet still asks for chapters, yet this gives two files and not three or six: with ticks,
  // the sheet's own range is left out.
  files = sheet.asked({}, 0);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].label, "Review 720p");
  EXPECT_EQ(files[0].preset, "Review 720p");
  EXPECT_EQ(files[0].options, options_of("builtin.review-720p"));
}

TEST(ExportSheetTakes, TheTakeUnderThePlayhead) {
  // A TakeSpan holds a start and a length, while the result holds a start and an end, so {1, 10,
  // 20} becomes 10 to 30. Takes 3 and 4 have no positive length and can never be found.
  const std::vector<TakeSpan> spans = {{1, 10, 20}, {2, 40, 10}, {3, 50, 0}, {4, 60, -5}, {5, 70, 5}};
  // The end is not part of a take: 29.999 is in the first one and 30 is not. The last take is the
  // exception, as it also answers for a playhead at or beyond its end, so both 75 and 1e9 give 70
  // to 75.
  const std::pair<double, std::optional<SecondsRange>> cases[] = {
      {10, SecondsRange{10, 30}},  {29.999, SecondsRange{10, 30}},
      {30, std::nullopt},                                       // in the gap
      {45, SecondsRange{40, 50}},  {50, std::nullopt},          // a take without length holds nothing
      {5, std::nullopt},           {75, SecondsRange{70, 75}},  // past the end of the last take
      {1e9, SecondsRange{70, 75}}, {kNotANumber, std::nullopt},
  };
  for (const auto& [playhead, take] : cases) EXPECT_EQ(take_at(spans, playhead), take) << playhead;
  // The last span has no length, so it can't answer for a playhead beyond it, and the take before
  // it doesn't stand in.
  EXPECT_EQ(take_at({{1, 0, 10}, {2, 20, 0}}, 30), std::nullopt);
  EXPECT_EQ(take_at({}, 30), std::nullopt);
}

TEST_F(ExportSheetTest, JobsAreNamedApart) {
  sheet.chapters = three_chapters();
  sheet.pick(RangeChoice::chapters, -14);
  // With no preset chosen the stem is the project name and "Edit".
  sheet.chosen.reset();
  EXPECT_EQ(sheet.file_count(), 3u);
  EXPECT_EQ(sheet.go_label(false), "Export 3");
  EXPECT_EQ(sheet.go_label(true), "Add 3 to Queue");
  std::vector<NewJob> jobs = sheet.jobs(exports, "Talk", {}, 0, {});
  EXPECT_EQ(job_names(jobs), (std::vector<std::string>{"Talk Edit \u2014 01 Intro.mp4", "Talk Edit \u2014 02 Setup.mp4",
                                                       "Talk Edit \u2014 03 Demo.mp4"}));
  EXPECT_EQ(jobs[2].range, (SecondsRange{120, 180}));
  EXPECT_EQ(jobs[2].label, "03 \u00b7 Demo");
  // Exact is reserved for a path picked in the save panel. Names the sheet makes up must give way
  // to existing files.
  EXPECT_FALSE(jobs[2].exact);

  // A preset changed only to per chapter keeps its name in the stem; a file on disk moves the name on.
  sheet.choose_preset("builtin.youtube-1080p");
  sheet.pick(RangeChoice::chapters, -14);
  // Only the first chapter's name is taken. The number goes at the very end of the stem, after the
  // chapter's name.
  touch(exports / "Talk \u2014 YouTube 1080p \u2014 01 Intro.mp4");
  jobs = sheet.jobs(exports, "Talk", {}, 0, {});
  EXPECT_EQ(jobs[0].path.filename(), "Talk \u2014 YouTube 1080p \u2014 01 Intro 2.mp4");

  // Two ticked presets that come to one name get two; a typed name is the base of each.
  sheet.typed = "Weekly: 12";
  ExportOptions same = options_of("builtin.youtube-1080p");
  ASSERT_TRUE(sheet.store.save("Twin", same));
  // The trailing space makes this a different preset name from the saved Twin, but both come to
  // the same file stem.
  sheet.set_kit_presets({ExportPreset{same, "kit.twin", "Twin ", 0}});
  sheet.toggle_tick(sheet.presets[6].id);
  sheet.toggle_tick(sheet.presets[7].id);
  // The plain Twin name is held by another job, so the first job becomes Twin 2. The second must
  // avoid that path as well, since jobs made in one call also count against each other, and
  // becomes Twin 3.
  jobs = sheet.jobs(exports, "Talk", {}, 0, {exports / "Weekly- 12 \u2014 Twin.mp4"});
  EXPECT_EQ(job_names(jobs),
            (std::vector<std::string>{"Weekly- 12 \u2014 Twin 2.mp4", "Weekly- 12 \u2014 Twin 3.mp4"}));
  // The label keeps the preset's name as written, space included; only the file name is tidied. It
  // also shows that the kit preset comes first, as it is offered before the user's own.
  EXPECT_EQ(jobs[0].label, "Twin ");
}

TEST_F(ExportSheetTest, TheSingleFileGoesWhereTheSheetSays) {
  std::vector<NewJob> jobs = sheet.jobs(exports, "Talk", {}, 0, {});
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].path, exports / "Talk \u2014 YouTube 1080p.mp4");
  EXPECT_EQ(jobs[0].label, "YouTube 1080p");
  EXPECT_FALSE(jobs[0].range);

  // This take: the take under the playhead, or the whole timeline without one.
  sheet.pick(RangeChoice::currentTake, -14);
  // The take starts at 5 and lasts 10 seconds, so the range is 5 to 15. Talk Edit.mp4 is passed as
  // held by another job, which gives the 2 in the name.
  jobs = sheet.jobs(exports, "Talk", {{1, 5, 10}}, 7, {exports / "Talk Edit.mp4"});
  EXPECT_EQ(jobs[0].range, (SecondsRange{5, 15}));
  EXPECT_EQ(jobs[0].path.filename(), "Talk Edit 2.mp4");  // changed settings name no preset
  EXPECT_EQ(sheet.range_note({{1, 5, 10}}, 7), "The take under the playhead: 0:05 to 0:15.");
  // The take runs from 3590 to 3610 seconds. Hours appear only from 3600 on, so one note can mix
  // 59:50 with 1:00:10.
  EXPECT_EQ(sheet.range_note({{1, 3590, 20}}, 3600), "The take under the playhead: 59:50 to 1:00:10.");
  EXPECT_EQ(sheet.range_note({{1, 5, 10}}, 1), "No take at the playhead: all of the timeline.");
  EXPECT_FALSE(sheet.jobs(exports, "Talk", {{1, 5, 10}}, 1, {})[0].range);

  // A blank project name and typed name still give a name.
  sheet.pick(RangeChoice::whole, -14);
  // Going back to the whole timeline makes the settings match the preset again, which would put
  // its name in the file. Clearing the choice gives the plain Edit name.
  sheet.chosen.reset();
  EXPECT_EQ(sheet.jobs(exports, "  ", {}, 0, {})[0].path.filename(), "Recording Edit.mp4");
}

// Checks plan_for, which turns options, a span and the project's settings into frame size, rate,
// length, bytes and notes.
TEST(ExportSheetPlans, SizesNotesAndBytes) {
  ProjectSettings hd;
  hd.width = 1920;
  hd.height = 1080;
  ProjectSettings small = hd;
  small.width = 1280;
  small.height = 720;
  ProjectSettings sixty = hd;
  sixty.frameRate = FrameRate{60, 1};
  ProjectSettings blank = hd;
  // One zero side is enough to make the canvas count as having no size: its plan is 0 by 0
  // although the height is still 1080.
  blank.width = 0;

  ExportOptions h264;
  ExportOptions uhd;
  uhd.resolution = Resolution::uhd4K;
  ExportOptions prores;
  prores.codec = Codec::prores422;
  prores.resolution = Resolution::source;
  ExportOptions take;
  take.range = RangeChoice::currentTake;
  ExportOptions per_chapter;
  per_chapter.range = RangeChoice::chapters;
  ExportOptions portrait;
  portrait.format = Frame::portrait;

  struct Case {
    const char* what;
    ExportOptions options;
    std::optional<SecondsRange> span;
    ProjectSettings settings;
    FilePlan plan;
  };
  // Bytes grow with length: 152,400,000 over 60 seconds is 2,540,000 a second, which gives
  // 254,000,000 for the 100 second timeline and 2,540,000 for the one second portrait. At 60 fps
  // it is 3,790,000 a second, about half as much again and not double.
  const Case cases[] = {
      {"a minute of 1080p H.264", h264, SecondsRange{0, 60}, hd, {{}, 1920, 1080, 30, 60, 152'400'000}},
      {"the whole timeline", h264, std::nullopt, hd, {{}, 1920, 1080, 30, 100, 254'000'000}},
      {"60 fps", h264, SecondsRange{0, 60}, sixty, {{}, 1920, 1080, 60, 60, 227'400'000}},
      {"4K of a 720p project stays 720p",
       uhd,
       SecondsRange{0, 60},
       small,
       {{"The frame is 1280 \u00d7 720, so 4K stays that size: Nimbrello doesn't upscale."},
        1280,
        720,
        30,
        60,
        69'150'000}},
      {"ProRes", prores, SecondsRange{0, 10}, hd, {{}, 1920, 1080, 30, 10, 184'291'200}},
      {"no take",
       take,
       std::nullopt,
       hd,
       {{"There's no take at the playhead, so this is the whole timeline."}, 1920, 1080, 30, 100, 254'000'000}},
      {"no chapters",
       per_chapter,
       std::nullopt,
       hd,
       {{"This project has no chapters, so this is the whole timeline."}, 1920, 1080, 30, 100, 254'000'000}},
      {"9:16", portrait, SecondsRange{0, 1}, hd, {{}, 1080, 1920, 30, 1, 2'540'000}},
      {"a canvas without a size", h264, SecondsRange{0, 8}, blank, {{}, 0, 0, 30, 8, 420'000}},
      {"a stretch that runs backwards is the whole timeline",
       h264,
       SecondsRange{50, 20},
       hd,
       {{}, 1920, 1080, 30, 100, 254'000'000}},
  };
  // The final 100 is the timeline's length in seconds, used when a row has no span or one that
  // ends before it starts.
  for (const Case& c : cases) EXPECT_EQ(plan_for(c.options, c.span, c.settings, 100), c.plan) << c.what;

  // A rate without a denominator gives no sensible size, and no overflow either.
  ProjectSettings broken = hd;
  broken.frameRate = FrameRate{30, 0};
  // The estimate is capped at the largest int64 because converting a double beyond that range to
  // an integer is undefined behaviour.
  EXPECT_EQ(plan_for(prores, SecondsRange{0, 1e300}, broken, 100).bytes, std::numeric_limits<std::int64_t>::max());

  const std::vector<PlannedFile> planned =
      ExportSheet::planned_files({NewJob{h264, SecondsRange{0, 60}, "/out/a.mp4", false, "A"}}, hd, 100);
  EXPECT_EQ(planned, (std::vector<PlannedFile>{{"A", "/out/a.mp4", plan_for(h264, SecondsRange{0, 60}, hd, 100)}}));
}

TEST_F(ExportSheetTest, WhyExportIsBlocked) {
  // No encoder results have arrived yet, which blocks the export in itself.
  EXPECT_EQ(sheet.blocked(), "Checking what this machine can encode\u2026");
  const std::string reason = "This machine's encoder for it didn't start (no device).";
  // An entry without a reason means the encoder works. HEVC carries a reason, and ProRes is left
  // out to stand for a codec that hasn't been checked.
  sheet.encoders = CodecAvailability{{Codec::h264, {}}, {Codec::hevc, {reason}}};
  EXPECT_EQ(sheet.blocked(), std::nullopt);
  EXPECT_EQ(sheet.codec_note(Codec::h264), std::nullopt);
  EXPECT_EQ(sheet.codec_note(Codec::prores422), std::nullopt);  // not asked: not marked
  EXPECT_EQ(sheet.codec_note(Codec::hevc), "HEVC isn't available here. " + reason);

  sheet.type_target("-40");
  EXPECT_EQ(sheet.blocked(), "A target is a number from \u221230 to \u22128 LUFS.");
  // The refused target is still pending, so this shows that a missing encoder is reported ahead of
  // it.
  sheet.pick(Codec::hevc, -14);
  EXPECT_EQ(sheet.blocked(), "HEVC isn't available here. " + reason);

  // A batch asks for every ticked preset's codec, in order; the target field plays no part.
  sheet.toggle_tick("builtin.youtube-1080p");
  sheet.toggle_tick("builtin.prores-master");
  EXPECT_EQ(sheet.blocked(), "Checking what this machine can encode\u2026");
  // Fills in the one missing answer. The sheet itself still has HEVC and a refused target, but
  // with presets ticked neither blocks.
  sheet.encoders->emplace(Codec::prores422, av::EncoderAvailability{});
  EXPECT_EQ(sheet.blocked(), std::nullopt);
  sheet.toggle_tick("builtin.youtube-4k");
  EXPECT_EQ(sheet.blocked(), "HEVC isn't available here. " + reason);
}

TEST_F(ExportSheetTest, NotesUnderTheChoices) {
  ProjectSettings settings;
  settings.loudnessTarget = -16;
  settings.truePeakCeiling = -1.5;
  ExportOptions o;
  EXPECT_EQ(ExportSheet::sound_note(o, settings),
            "Levelled to \u221216 LUFS (the project's), peaks under \u22121.5 dBTP.");
  o.loudness_target = -23.5;
  // The project's peak ceiling of -1.5 goes with the project's target. A file with its own target
  // gets -1 instead.
  EXPECT_EQ(ExportSheet::sound_note(o, settings),
            "Levelled to \u221223.5 LUFS (this file's), peaks under \u22121 dBTP.");
  // The file's -23.5 is still set but plays no part once its mastering is off. The project's own
  // mode then decides, and levelled means the project's -16 applies.
  o.masters_loudness = false;
  settings.loudness = LoudnessMode::levelled;
  EXPECT_EQ(ExportSheet::sound_note(o, settings),
            "This project is Mastered in Sound, so every export is levelled to \u221216 LUFS. Set it to As Recorded "
            "there to leave the mix alone.");
  settings.loudness = LoudnessMode::raw;
  EXPECT_EQ(ExportSheet::sound_note(o, settings), "The mix as you hear it in the editor.");

  EXPECT_EQ(sheet.range_note({}, 0), "All of the timeline.");
  sheet.pick(RangeChoice::chapters, -14);
  EXPECT_EQ(sheet.range_note({}, 0), "Looking for chapters\u2026");
  // The list is empty but marked as read, which is what changes the note from looking for chapters
  // to having none.
  sheet.chapters = ChapterList{{}, "none", true, ChapterSource::none};
  EXPECT_EQ(sheet.range_note({}, 0), "No chapters, so this is all of the timeline.");
  EXPECT_EQ(sheet.go_label(false), "Export");
  sheet.chapters.chapters = {Chapter{1, "Only", 0, 10}};
  EXPECT_EQ(sheet.range_note({}, 0), "1 chapter, so 1 file.");
  sheet.chapters = three_chapters();
  EXPECT_EQ(sheet.range_note({}, 0), "3 chapters: 3 files, one after another.");

  EXPECT_EQ(sheet.batch_note(), std::nullopt);
  sheet.toggle_tick("builtin.youtube-4k");
  sheet.toggle_tick("builtin.short");
  // The sheet's range was changed to chapters above, so its settings match no preset and the note
  // warns that they won't be used. Choosing a preset below brings the other wording.
  EXPECT_EQ(sheet.batch_note(),
            "Each ticked preset exports with its saved settings, so the changes here aren't used. Save them as a "
            "preset to tick them.");
  sheet.choose_preset("builtin.short");
  EXPECT_EQ(sheet.batch_note(),
            "Each ticked preset exports with its saved settings. What's shown here is the one selected.");
  EXPECT_EQ(sheet.file_count(), 2u);
  EXPECT_EQ(sheet.go_label(false), "Export 2");
  // The colon is replaced because it isn't allowed in file names on every platform.
  EXPECT_EQ(sheet.default_stem("Talk: Part 2"), "Talk- Part 2");
}

TEST_F(ExportSheetTest, ManyTickedPresets) {
  std::vector<ExportPreset> own;
  for (int i = 0; i < 200; ++i)
    own.push_back(ExportPreset{sheet.options, fmt::format("own-{}", i), fmt::format("Preset {}", i), i * 1.0});
  ASSERT_TRUE(sheet.store.write(own));
  sheet.refresh_presets();
  sheet.chapters = three_chapters();
  // Ticking inside this loop is only valid while toggle_tick leaves sheet.presets itself
  // untouched.
  for (const ExportPreset& p : sheet.presets) sheet.toggle_tick(p.id);
  // A second toggle unticks this one, so of 6 built-ins and 200 saved presets 205 remain.
  sheet.toggle_tick("builtin.short");
  sheet.choose_preset(sheet.presets.back().id);
  sheet.pick(RangeChoice::chapters, -14);  // the sheet's own range plays no part in a batch
  EXPECT_EQ(sheet.file_count(), 205u);
  const std::vector<NewJob> jobs = sheet.jobs(exports, "Talk", {}, 0, {});
  ASSERT_EQ(jobs.size(), 205u);
  std::set<fs::path> distinct;
  for (const NewJob& j : jobs) distinct.insert(j.path);
  // The set drops equal paths, so equal sizes mean no two jobs would write the same file.
  EXPECT_EQ(distinct.size(), jobs.size());
}

}  // namespace
}  // namespace corvelin::app::exporting
