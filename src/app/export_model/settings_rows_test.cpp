/*
 * Checks the row, hint and title functions as plain values, without a window. Whole rows are
 * flattened to one string by shown(), so a wrong order, label, selection or disabled flag fails
 * the same comparison. The first test also sends every segment's pick through an ExportSheet and
 * rebuilds the rows, which ties the choices to the code that applies them. The other tests run
 * small tables of cases and fixed numbers.
 */
#include "app/export_model/settings_rows.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "app/export_model/export_queue.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::exporting {
namespace {

using namespace corvelin::test_timeline;

// "id:label" with "*" when selected and "-" when disabled, each choice of a row.
std::string shown(const std::vector<Segment>& row) {
  std::string out;
  for (const Segment& s : row) {
    if (!out.empty()) out += ' ';
    // A choice that is both selected and disabled ends in "*-", as the per-chapter one does on a
    // project without chapters.
    out += fmt::format("{}:{}{}{}", s.id, s.label, s.selected ? "*" : "", s.disabled ? "-" : "");
  }
  return out;
}

ChapterList chapters_of(std::size_t n) {
  ChapterList list;
  // range_segments doesn't look at this flag; it makes the list stand for a project whose chapters
  // have been looked up, even when n is 0.
  list.read = true;
  // Chapters are numbered from 1 and follow each other without gaps, a minute each: n = 2 gives 0
  // to 60 and 60 to 120.
  for (unsigned i = 1; i <= n; ++i) list.chapters.push_back(Chapter{i, "Part", 60.0 * (i - 1), 60.0 * i});
  return list;
}

TEST(ExportSettingsRows, EveryChoiceWithItsStateAndWhatItPicks) {
  ExportOptions o;  // H.264, 1080p, mastered to the project's target, captions burnt in, whole, main
  CodecAvailability map;
  // An entry with a reason text is an unavailable encoder, which disables its choice; the empty
  // entry below is an available one.
  map[Codec::hevc] = av::EncoderAvailability{"no hardware"};
  map[Codec::h264] = av::EncoderAvailability{};
  EXPECT_EQ(shown(frame_segments(o)), "export-frame-main:Canvas 16:9* export-frame-portrait:Short 9:16");
  // ProRes has no entry in a map that has answered: it stays enabled.
  EXPECT_EQ(shown(codec_segments(o, map)),
            "export-codec-h264:H.264* export-codec-hevc:HEVC- export-codec-prores422:ProRes 422");
  EXPECT_EQ(shown(size_segments(o)),
            "export-size-source:Source export-size-hd720:720p export-size-hd1080:1080p* export-size-uhd4K:4K");
  EXPECT_EQ(shown(sound_segments(o)), "export-sound-raw:As recorded export-sound-mastered:Mastered*");
  EXPECT_EQ(shown(target_segments(o, -14)), "export-target-project:Project's \u221214* export-target-own:Own\u2026");
  EXPECT_EQ(shown(caption_segments(o)), "export-captions-burn:Burn in* export-captions-none:None");
  EXPECT_EQ(shown(range_segments(o, chapters_of(0))), "export-range-whole:Whole* export-range-take:This take");
  EXPECT_EQ(shown(range_segments(o, chapters_of(2))),
            "export-range-whole:Whole* export-range-take:This take export-range-chapters:One file per chapter");

  // Every option now leaves its default, so the star has to move in each row. A row that ignored
  // its option would still match the first half of the test but fail here.
  o.format = Frame::portrait;
  o.codec = Codec::prores422;
  o.resolution = Resolution::uhd4K;
  o.masters_loudness = false;
  o.loudness_target = -16.5;
  o.captions = false;
  o.range = RangeChoice::chapters;
  EXPECT_EQ(shown(frame_segments(o)), "export-frame-main:Canvas 16:9 export-frame-portrait:Short 9:16*");
  EXPECT_EQ(shown(codec_segments(o, map)),
            "export-codec-h264:H.264 export-codec-hevc:HEVC- export-codec-prores422:ProRes 422*");
  EXPECT_EQ(shown(size_segments(o)),
            "export-size-source:Source export-size-hd720:720p export-size-hd1080:1080p export-size-uhd4K:4K*");
  EXPECT_EQ(shown(sound_segments(o)), "export-sound-raw:As recorded* export-sound-mastered:Mastered");
  // The number shown is the project's -23.5, not the file's own -16.5, which has no place in the
  // row's labels.
  EXPECT_EQ(shown(target_segments(o, -23.5)),
            "export-target-project:Project's \u221223.5 export-target-own:Own\u2026*");
  EXPECT_EQ(shown(caption_segments(o)), "export-captions-burn:Burn in export-captions-none:None*");
  // Per chapter restored on a project without chapters: listed, disabled.
  EXPECT_EQ(shown(range_segments(o, chapters_of(0))),
            "export-range-whole:Whole export-range-take:This take export-range-chapters:One file per chapter*-");

  // Each choice picks its own setting, through the sheet's one pick.
  ExportSheet sheet;
  const double project_target = -14;
  // These rows are built once, from the starting options, and keep their picks while the sheet
  // changes underneath. One chapter is enough to list the per-chapter choice enabled.
  for (const auto& row :
       {frame_segments(sheet.options), codec_segments(sheet.options, {}), size_segments(sheet.options),
        sound_segments(sheet.options), target_segments(sheet.options, project_target), caption_segments(sheet.options),
        range_segments(sheet.options, chapters_of(1))}) {
    for (const Segment& s : row) {
      sheet.pick(s.pick, project_target);
      // s.selected still tells the state before the pick, so the rows are built again from the
      // changed options and the choice is looked up by its id.
      const auto again = [&] {
        for (const auto& r :
             {frame_segments(sheet.options), codec_segments(sheet.options, {}), size_segments(sheet.options),
              sound_segments(sheet.options), target_segments(sheet.options, project_target),
              caption_segments(sheet.options), range_segments(sheet.options, chapters_of(1))})
          for (const Segment& t : r)
            if (t.id == s.id) return t.selected;
        // An id that is gone from the rebuilt rows counts as a failure too.
        return false;
      };
      // Own… needs the sound mastered, which the sound row's last choice left on.
      EXPECT_TRUE(again()) << s.id;
    }
  }
}

TEST(ExportSettingsRows, ChoicesTakeClicksUnlessARunIsShown) {
  // Makes a queue with one job for each phase, in order; the jobs' other fields keep their
  // defaults, as choices_open reads the phase alone.
  const auto view_of = [](std::vector<Phase> phases) {
    QueueView v;
    for (Phase& p : phases) {
      QueuedJob job;
      job.phase = std::move(p);
      v.jobs.push_back(std::move(job));
    }
    return v;
  };
  struct Case {
    const char* name;
    bool run_shown;
    std::vector<Phase> jobs;
    bool open;
  };
  // The last two cases differ only in the number of jobs, which pins the rule that just a single
  // cancelled job opens the choices. The first shows that a rendering job doesn't matter while no
  // run is shown.
  const std::vector<Case> cases = {
      {"no run shown", false, {Phase{Phase::Rendering{0.4}}}, true},
      {"shown, queue empty", true, {}, true},
      {"shown, one rendering", true, {Phase{Phase::Rendering{0.4}}}, false},
      {"shown, one done", true, {Phase::done({})}, false},
      {"shown, one cancelled", true, {Phase{Phase::Cancelled{}}}, true},
      {"shown, two cancelled", true, {Phase{Phase::Cancelled{}}, Phase{Phase::Cancelled{}}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(choices_open(c.run_shown, view_of(c.jobs)), c.open) << c.name;
}

TEST(ExportSettingsRows, HintsFromTheProject) {
  ExportOptions o;
  ProjectSettings landscape;
  EXPECT_EQ(frame_hint(o, landscape), "The canvas as you edit it.");
  o.format = Frame::portrait;
  // Only the start is compared, so the rest of the hint can be reworded without breaking the test.
  EXPECT_TRUE(frame_hint(o, landscape).starts_with("The vertical short: the screen above")) << frame_hint(o, landscape);
  ProjectSettings upright;
  // With an upright 1080 × 1920 project the same portrait choice no longer announces a layout
  // step.
  upright.width = 1080;
  upright.height = 1920;
  EXPECT_EQ(frame_hint(o, upright), "The vertical short, as this project has it laid out.");

  struct Case {
    bool burn;
    bool hidden_track;
    bool captions;
    const char* hint;
    bool amber;
  };
  // The first two rows pin the order of the checks: captions left out win over a hidden track, and
  // a missing caption wins over a hidden track as well.
  const std::vector<Case> cases = {
      {false, true, true, "Left out of this file; the project keeps them.", false},
      {true, true, false, "This project has no captions yet.", true},
      {true, true, true, "The Captions track is hidden on the timeline, so they won't show in this file.", true},
      {true, false, false, "This project has no captions yet.", true},
      {true, false, true, "Drawn into the picture, as the viewer shows them.", false},
  };
  for (const Case& c : cases) {
    Track track = track_of("v_cap", "Captions", TrackKind::video);
    track.hidden = c.hidden_track;
    // captions_hint is given the number of captions and doesn't count clips itself, so the clip
    // here and the count passed below have to follow the same flag.
    if (c.captions) track.clips.push_back(text_clip("c1", 0, 2, "Hello"));
    Project project = test_timeline::timeline({track});
    ExportOptions burn;
    burn.captions = c.burn;
    const std::pair<std::string, bool> expected(c.hint, c.amber);
    EXPECT_EQ(captions_hint(burn, project, c.captions ? 1 : 0), expected) << c.burn << c.hidden_track << c.captions;
  }
}

TEST(ExportSettingsRows, ChapterLinesGlyphPopAndPresetTitles) {
  using Line = std::pair<std::string, std::string>;
  EXPECT_EQ(chapter_line(Chapter{3, "Setup", 95.7, 230.2}), Line("03 · Setup", "01:35 · 2:15"));
  // The end lies 0.9 s before the start, and the negative length shows as 0:00. From an hour on,
  // the start gains an hours part.
  EXPECT_EQ(chapter_line(Chapter{12, "Late", 3725.9, 3725.0}).second, "1:02:05 · 0:00");
  // 59.9 is cut to 59 and doesn't round up to a minute; the length of 3940.1 s becomes 1:05:40.
  EXPECT_EQ(chapter_line(Chapter{1, "Intro", 59.9, 4000}).second, "00:59 · 1:05:40");
  // A negative start and a length that isn't a number both come out as zero.
  EXPECT_EQ(chapter_line(Chapter{1, "Odd", -3, std::nan("")}).second, "00:00 · 0:00");

  EXPECT_NEAR(pop_scale(0, false), 0.4, 1e-9);
  // Halfway through, the glyph is slightly larger than its final size, so the curve overshoots
  // before it settles.
  EXPECT_NEAR(pop_scale(0.2, false), 1.015, 1e-9);
  EXPECT_NEAR(pop_scale(0.4, false), 1.0, 1e-9);
  // Exact comparison works for these two because they leave pop_scale early with the constant 1.
  EXPECT_EQ(pop_scale(3, false), 1.0);
  EXPECT_EQ(pop_scale(0, true), 1.0);

  // One built-in, two kit and two own presets: the second of each pair shows that a title isn't
  // repeated within its group.
  std::vector<ExportPreset> presets(5);
  presets[0].id = "builtin.youtube-4k";
  presets[1].id = "kit.brand-a";
  presets[2].id = "kit.brand-b";
  presets[3].id = "3f2c0c1e-8d1b-4c55-9a7e-0e1f7c2b9a10";
  presets[4].id = "5b8e2b7a-1111-4c55-9a7e-0e1f7c2b9a10";
  const std::vector<std::optional<std::string>> titles = {std::nullopt, "From kit Brand v3", std::nullopt, "Yours",
                                                          std::nullopt};
  EXPECT_EQ(preset_titles(presets, "Brand v3"), titles);
  EXPECT_EQ(preset_titles({}, "the kit"), std::vector<std::optional<std::string>>{});
  EXPECT_EQ(id_part("builtin.youtube.4k"), "builtin_youtube_4k");
  EXPECT_FALSE(own_preset("kit.x"));
  // Without the dot it isn't a kit id.
  EXPECT_TRUE(own_preset("kitchen"));
}

}  // namespace
}  // namespace corvelin::app::exporting
