/*
 * Follows the captions from transcript words through cues to edit commands, and checks their text
 * style and stored settings on the side. Small builders make transcripts, spans and packages, so
 * each test states only the words and times it is about. Expected times are worked out by hand
 * from the span positions, the 0.3 s hold and the 30 fps frame grid.
 */
#include "format/sv/sv_captions.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "core/model/project.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

// Stands for a word whose start time is unusable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TranscriptSegment transcript_segment(std::int64_t index, std::vector<TranscriptWord> words) {
  return TranscriptSegment{.segment_index = index, .words = std::move(words)};
}

TranscriptWord word(std::string text, double start, double end) {
  return TranscriptWord{.text = std::move(text), .start = start, .end = end, .confidence = std::nullopt};
}

SVCaptionsWord caption_word(std::string text, double start, double end) {
  return SVCaptionsWord{std::move(text), start, end};
}

SessionTranscript transcript_of(std::vector<TranscriptSegment> segments) {
  return SessionTranscript{.created_at = Date{0}, .segments = std::move(segments)};
}

// The spans come from the timeline code itself, which lays the clips end to end in the order
// given.
std::vector<SVSpan> spans_of(std::vector<EditorTimelineClip> clips) {
  return SVTimeline::create(std::move(clips)).spans;
}

TEST(SVCaptions, WordsPlacedThroughTheSpansWithOverrides) {
  // Segment 3 plays whole from 0 s; segment 5 plays 2-6 s at double speed from 10 s.
  const auto spans = spans_of({editor_clip(3, 0, 10), editor_clip(5, 2, 6, 2)});
  EditCaptions settings;
  // Sanitising drops the blank override for "3:1", so "there" keeps its own text. The one for
  // "5:1" gives text to a word that is blank in the transcript.
  settings.word_overrides = {{"3:0", "Hi"}, {"3:1", "  "}, {"5:1", "shown"}};
  settings = settings.sanitized();
  // The segments are out of order on purpose, since the result must follow the timeline.
  const SessionTranscript transcript = transcript_of({
      transcript_segment(5, {word("late", 3, 3.5), word(" ", 4, 4.5), word("cut", 7, 8)}),
      transcript_segment(3,
                         {word("Hello", 1, 1.5), word("there", 1.6, 2), word("odd", kNaN, 3), word("edge", 9.8, 10.4)}),
      transcript_segment(9, {word("unplayed", 1, 2)}),
  });
  // "edge" is cut at the end of its span, and "late" starts at 10 + (3 - 2) / 2 = 10.5. "odd" has
  // no usable start, "cut" starts after its span's source end at 6 s, and segment 9 has no span,
  // so these three are missing.
  const std::vector<SVCaptionsWord> expected = {
      caption_word("Hi", 1, 1.5),        caption_word("there", 1.6, 2),    caption_word("edge", 9.8, 10),
      caption_word("late", 10.5, 10.75), caption_word("shown", 11, 11.25),
  };
  EXPECT_EQ(sv_captions::words(transcript, settings, spans), expected);
}

TEST(SVCaptions, WordsGroupIntoCues) {
  struct Case {
    const char* what;
    std::vector<SVCaptionsWord> words;
    std::int64_t per_line;
    std::vector<std::size_t> sizes;
  };
  std::vector<SVCaptionsWord> thirteen;
  // The words are 0.1 s apart and have no stops, so only the size limit can split them.
  for (int i = 0; i < 13; ++i) thirteen.push_back(caption_word("w", i * 0.3, i * 0.3 + 0.2));
  // Zero words per line counts as one, which gives cues of two. A gap of exactly 0.7 s breaks a
  // cue and one of 0.69 s does not. The stop on the very last word must not open an empty cue.
  const Case cases[] = {
      {"twice the words per line", thirteen, 6, {12, 1}},
      {"one word per line below 2", thirteen, 0, {2, 2, 2, 2, 2, 2, 1}},
      {"a pause of 0.7 s", {caption_word("a", 0, 1), caption_word("b", 1.7, 2), caption_word("c", 2.69, 3)}, 6, {1, 2}},
      {"a sentence end",
       {caption_word("Why?", 0, 1), caption_word("So", 1.1, 2), caption_word("it.", 2, 3)},
       6,
       {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> sizes;
    for (const SVCaptionsCue& cue : sv_captions::group(c.words, c.per_line)) sizes.push_back(cue.words.size());
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }

  // The first cue would hold until 10 + 0.3 = 10.3 s but is capped by the next one at 10.1 s. The
  // last has no follower and keeps its full 0.3 s.
  const auto cues = sv_captions::group(
      {caption_word("One", 9, 9.5), caption_word("done.", 9.6, 10), caption_word("Next", 10.1, 11)}, 1);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].start, 9);
  EXPECT_EQ(cues[0].end, 10.1);  // held until the next cue
  EXPECT_EQ(cues[0].lines, (std::vector<std::string>{"One", "done."}));
  EXPECT_EQ(cues[1].end, 11.3);
}

TEST(SVCaptions, TextStyleFollowsTheCanvas) {
  struct Case {
    std::int64_t width, height;
    double font_scale;
    EditCaptionsStyle style;
    std::optional<double> size, stroke;
  };
  // On a 3840 x 2160 or square canvas the height equals the smaller side, so only the font scale
  // matters: 1.2 x 45.36 = 54.432, with a stroke of 1.2 x 0.6804, rounded to 0.816. At 1080 x 1920
  // the scale is 1.778, giving 80.64 and a mono stroke of 0.806. Backdrop and highlight get no
  // stroke at any scale.
  const Case cases[] = {
      {3840, 2160, 1, EditCaptionsStyle::classic, std::nullopt, std::nullopt},
      {3840, 2160, 1.2, EditCaptionsStyle::classic, 54.432, 0.816},
      {1080, 1920, 1, EditCaptionsStyle::mono, 80.64, 0.806},
      {1080, 1920, 1, EditCaptionsStyle::highlight, 80.64, std::nullopt},
      {2160, 2160, 0.6, EditCaptionsStyle::backdrop, 27.216, std::nullopt},
      {0, 2, 1, EditCaptionsStyle::backdrop, 90.72, std::nullopt},  // no smaller side: counts as 1
  };
  for (const Case& c : cases) {
    EditCaptions settings;
    settings.font_scale = c.font_scale;
    settings.style = c.style;
    const TextStyle style = sv_captions::text_style(settings, c.width, c.height);
    EXPECT_EQ(style.size, c.size) << c.width << "x" << c.height;
    EXPECT_EQ(style.strokeWidth, c.stroke) << c.width << "x" << c.height;
    // Captions set only the size and the stroke width, leaving the rest to the preset.
    EXPECT_FALSE(style.font || style.color || style.weight);
  }
}

TEST(SVCaptions, SettingsKeptInMetadataAndReadBack) {
  EditCaptions settings;
  auto meta = sv_captions::metadata(settings, 0);
  EXPECT_EQ(meta.at("captions.preset"), JSONValue("sv-backdrop"));
  EXPECT_EQ(meta.at("sv.captions.made"), JSONValue("0"));

  settings.enabled = true;
  settings.style = EditCaptionsStyle::mono;
  settings.max_words_per_line = 20;  // read back sanitised
  settings.word_overrides = {{"2:4", "and/or"}};
  meta = sv_captions::metadata(settings, 12);
  EXPECT_EQ(meta.at("captions.preset"), JSONValue("sv-mono"));
  EXPECT_EQ(meta.at("sv.captions.made"), JSONValue("12"));
  const std::string stored = *meta.at("sv.captions").as_string();
  // Slashes are escaped in the stored text, and the JSON stays on one line.
  EXPECT_NE(stored.find(R"("and\/or")"), std::string::npos) << stored;
  EXPECT_EQ(stored.find('\n'), std::string::npos);

  Project project = Project::create("Twin");
  EXPECT_FALSE(sv_captions::settings(project));
  project.metadata["sv.captions"] = stored;
  EXPECT_EQ(sv_captions::settings(project), settings.sanitized());
  EXPECT_EQ(sv_captions::settings(project)->max_words_per_line, 12);
  project.metadata["sv.captions"] = "not json";
  EXPECT_FALSE(sv_captions::settings(project));
  // This is valid JSON with the wrong type for a field, so it fails in the decoding rather than
  // the parsing. Both failures must read as no settings.
  project.metadata["sv.captions"] = R"({"enabled":"yes"})";
  EXPECT_FALSE(sv_captions::settings(project));
}

// The words go into segment 1, so the spans used with this package must play segment 1.
SVPackage captioned_package(std::vector<TranscriptWord> words, double vertical_position = 0.88) {
  SVPackage package = in_memory_package();
  EditCaptions captions;
  captions.enabled = true;
  captions.vertical_position = vertical_position;
  package.edit.captions = captions;
  package.transcript = transcript_of({transcript_segment(1, std::move(words))});
  return package;
}

TEST(SVCaptions, BatchSnapsCuesToFramesAndSkipsThoseThatVanish) {
  const SVPackage package = captioned_package({
      word("One", 1.01, 1.5), word("two.", 1.6, 2.2),  // cue 1: 1.01 to 2.5
      word("a.", 5.001, 5.01),                         // cue 2: snaps onto cue 3's frame
      word("b", 5.02, 5.5),                            // cue 3
  });
  const auto spans = spans_of({editor_clip(1, 0, 20)});
  const Project project = Project::standard("Twin");  // 30 fps, 3840 x 2160
  // All three cues count here, although the second never becomes a clip.
  EXPECT_EQ(sv_captions::clip_count(package, spans), 3);

  const auto batch = sv_captions::batch(project, package, spans);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Scrivala captions");
  EXPECT_EQ(batch->author, "system");
  // The track, then the clips of cues 1 and 3.
  ASSERT_EQ(batch->commands.size(), 3u);
  EXPECT_EQ(std::get<AddTrackArgs>(batch->commands[0].value),
            (AddTrackArgs{TrackKind::video, "Captions", std::nullopt, "trk_svcaptions", RippleMode::follow}));

  const auto& first = std::get<InsertClipArgs>(batch->commands[1].value);
  EXPECT_EQ(first.trackID, "trk_svcaptions");
  EXPECT_EQ(first.mode, InsertMode::overwrite);
  Clip expected;
  expected.id = "clip_svcap0001";
  expected.name = "One two.";
  // At 30 fps a frame is 23,520,000 flicks. The start at 1.01 s is 30.3 frames and goes up to 31.
  // The end is 2.2 + 0.3 = 2.5 s, which is frame 75 exactly.
  expected.start = Time{31 * 23'520'000};
  expected.duration = Time{(75 - 31) * 23'520'000};
  expected.tags = {"captions"};
  // Word times count from the clip's start. "One" begins at 1.01 s, before frame 31 at about 1.033
  // s, so its start is held at zero.
  expected.content = ClipContent::text(TextContent{
      .text = "One two.",
      .preset = "sv-backdrop",
      .style = {},
      .animationIn = std::nullopt,
      .animationOut = std::nullopt,
      .animationDuration = std::nullopt,
      .words = std::vector<TimedWord>{{"One", Time{}, Time::from_seconds(1.5) - expected.start},
                                      {"two.", Time::from_seconds(1.6) - expected.start,
                                       Time::from_seconds(2.2) - expected.start}},
  });
  EXPECT_EQ(first.clip, expected);
  // The skipped cue leaves a gap in the numbering, so a clip's number still tells which cue it
  // came from.
  EXPECT_EQ(std::get<InsertClipArgs>(batch->commands[2].value).clip.id, "clip_svcap0003");
}

TEST(SVCaptions, BatchPositionsOnlyOffTheDefaultHeight) {
  const auto spans = spans_of({editor_clip(1, 0, 20)});
  const auto batch = sv_captions::batch(Project::standard("Twin"), captioned_package({word("Hi", 1, 2)}, 0.5), spans);
  ASSERT_TRUE(batch);
  const Clip& clip = std::get<InsertClipArgs>(batch->commands[1].value).clip;
  ASSERT_TRUE(clip.video);
  // Only the position is changed from the defaults, so the scale, rotation and opacity the clip
  // carries must equal the default ones.
  VideoProperties video;
  video.transform.position = Point{0.5, 0.5};
  EXPECT_EQ(*clip.video, video);
}

TEST(SVCaptions, NoBatchWithoutCaptionsTranscriptOrFrames) {
  const auto spans = spans_of({editor_clip(1, 0, 20)});
  const Project project = Project::standard("Twin");
  SVPackage off = captioned_package({word("Hi", 1, 2)});
  off.edit.captions->enabled = false;
  EXPECT_FALSE(sv_captions::batch(project, off, spans));
  EXPECT_EQ(sv_captions::clip_count(off, spans), 0);
  // Without any caption settings the defaults apply, and they have captions turned off.
  off.edit.captions.reset();
  EXPECT_FALSE(sv_captions::batch(project, off, spans));

  SVPackage untranscribed = captioned_package({});
  untranscribed.transcript.reset();
  EXPECT_FALSE(sv_captions::batch(project, untranscribed, spans));
  EXPECT_EQ(sv_captions::clip_count(untranscribed, spans), 0);

  const SVPackage package = captioned_package({word("Hi", 1, 2)});
  EXPECT_FALSE(sv_captions::batch(project, package, {}));  // nothing plays
  Project frameless = project;
  // A rate of zero gives no usable frame length, so there is no grid to snap to.
  frameless.settings.frameRate = FrameRate{0, 1};
  EXPECT_FALSE(sv_captions::batch(frameless, package, spans));
  // The count does not depend on the project, so the same package still reports its one cue.
  EXPECT_EQ(sv_captions::clip_count(package, spans), 1);
}

}  // namespace
}  // namespace corvelin::format
