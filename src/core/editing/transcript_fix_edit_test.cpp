/*
 * Tests two layers of fixing transcript words. The first test feeds word lists and changes
 * straight to fix_caption_words and compares text, timings and name. The rest run the
 * set_transcript_words command on a small project and look at three results: the fixes stored on
 * the media item, the captions rewritten on the timeline, and the notes left in the edit context.
 * Times given to the command are seconds into the media file, while word times in a caption count
 * from the caption's start, so the expected values rest on mapping one to the other through the
 * clips.
 */
#include "core/editing/transcript_fix_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Changes pair with words by position, so {K, R("x"), K} keeps the first and third word and
// replaces the second.
const WordChange K = WordChange::keep();
const WordChange X = WordChange::remove();
WordChange R(std::string text) { return WordChange::replace(std::move(text)); }

TEST(FixCaptionWords, RewritesWordsTextAndName) {
  const auto abc = timed({{"a", 0, 1}, {"b", 1, 2}, {"c", 2, 3}});
  struct Case {
    const char* what;
    std::vector<TimedWord> words;
    const char* text;
    std::vector<WordChange> changes;
    const char* new_text;  // null: nothing is left
    const char* new_words;
  };
  // In the time-sharing case "xyz w" has 3 + 1 letters without the space, so over 1-2 s the first
  // word gets three quarters (1-1.75) and the second the rest. In the "b-c" case the text has two
  // words against three timed ones, so the breaks can't be matched and the result is a single
  // line.
  const Case cases[] = {
      {"a replaced word keeps the line breaks", abc, "a b\nc", {K, R("x"), K}, "a x\nc", "a 0-1, x 1-2, c 2-3"},
      {"a break before a removed word moves on", abc, "a\nb c", {K, X, K}, "a\nc", "a 0-1, c 2-3"},
      {"several words share one word's time",
       abc,
       "a\nb c",
       {K, R("xyz w"), K},
       "a\nxyz w c",
       "a 0-1, xyz 1-1.75, w 1.75-2, c 2-3"},
      {"no line breaks unless words and text agree", abc, "a\nb-c", {K, R("x"), K}, "a x c", "a 0-1, x 1-2, c 2-3"},
      {"the first word never starts a line", timed({{"a", 0, 1}, {"b", 1, 2}}), "a\nb", {X, K}, "b", "b 1-2"},
      // Unlike a removed word, a kept word with no text to show uses up the break before it.
      {"a word with no text takes its break with it",
       timed({{"a", 0, 1}, {"", 1, 2}, {"c", 2, 3}}),
       "a\nb c",
       {K, K, K},
       "a c",
       "a 0-1, c 2-3"},
      {"a missing change keeps the word", abc, "a b c", {R("x")}, "x b c", "x 0-1, b 1-2, c 2-3"},
      {"nothing left", timed({{"a", 0, 1}}), "a", {X}, nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::optional<FixedCaption> fixed = fix_caption_words(c.words, c.text, c.changes);
    // A null new_text stands for an empty result, and new_words isn't looked at then.
    if (!c.new_text) {
      EXPECT_FALSE(fixed.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(fixed.has_value()) << c.what;
    EXPECT_EQ(fixed->text, c.new_text) << c.what;
    EXPECT_EQ(word_spans(fixed->words), c.new_words) << c.what;
    // The name must be the new text with its line breaks turned into spaces, so it is derived here
    // and not listed per case.
    std::string name = c.new_text;
    std::replace(name.begin(), name.end(), '\n', ' ');
    EXPECT_EQ(fixed->name, name) << c.what;
  }
}

// --- setTranscriptWords

SetTranscriptWordsArgs fix(std::string media, double start, double end, std::string text) {
  return SetTranscriptWordsArgs{std::move(media), sec(start), sec(end), std::move(text)};
}

// The clip must exist and hold text: the lookup is dereferenced unchecked, and std::get throws for
// another kind of content. The reference points into the project, so read it again after an edit.
const TextContent& text_of(const Project& p, std::string_view clip_id) {
  return std::get<TextContent>(p.clip(clip_id)->content.value);
}

// Lists the fixes in stored order, such as "Kuber netes 1-3, edge 2.9-3.1", so one comparison
// covers text, times and order. No fixes gives an empty string.
std::string fixes_of(const MediaItem& item) {
  std::string out;
  for (const WordFix& f : item.transcriptFixes)
    out += (out.empty() ? "" : ", ") + f.text + " " + seconds_of(f.start) + "-" + seconds_of(f.end);
  return out;
}

TEST(SetTranscriptWords, FindsTheMediaByIdThenPathAndChecksTheTimes) {
  const auto project = [] {
    Project p = timeline({});
    // The path of med_p equals the id of med_q and med_p comes first in the list, so a single pass
    // matching either field would pick the wrong item.
    p.media.push_back(MediaItem::with_id("med_p", "med_q", MediaKind::video, MediaRole::camera));
    p.media.push_back(MediaItem::with_id("med_q", "/media/q.mov", MediaKind::video, MediaRole::camera));
    return p;
  };
  struct Case {
    SetTranscriptWordsArgs args;
    const char* error;
    const char* fixed_media;  // the item that holds the fix afterwards
  };
  // The "nope" case also has bad times, which shows that the media is looked up before the times
  // are checked. The time cases cover a negative start, an empty stretch and a reversed one; the
  // reversed one is refused even though its text is empty.
  const Case cases[] = {
      {fix("med_q", 1, 2, "x"), "ok", "med_q"},  // an id wins over an earlier item's path
      {fix("/media/a.mov", 1, 2, "x"), "ok", "med_a"},
      {fix("/MEDIA/A.MOV", 1, 2, "x"), "Not found: media /MEDIA/A.MOV", nullptr},
      {fix("nope", -1, -2, "x"), "Not found: media nope", nullptr},
      {fix("med_a", -0.5, 2, "x"), "Invalid edit: start and end are seconds into the file, start first (-0.5 to 2)",
       nullptr},
      {fix("med_a", 2, 2, "x"), "Invalid edit: start and end are seconds into the file, start first (2 to 2)", nullptr},
      {fix("med_a", 2.25, 1, ""), "Invalid edit: start and end are seconds into the file, start first (2.25 to 1)",
       nullptr},
  };
  for (const Case& c : cases) {
    Project p = project();
    // Compared as a whole after a refusal, so a change anywhere in the project fails the test, not
    // just one in the fixes.
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_transcript_words(p, c.args, context)), c.error) << c.args.media;
    for (const MediaItem& item : p.media)
      EXPECT_EQ(fixes_of(item), c.fixed_media && item.id == c.fixed_media ? "x 1-2" : "") << c.args.media << item.id;
    if (!c.fixed_media) {
      EXPECT_EQ(p, before) << c.args.media;
    }
    EXPECT_TRUE(context.notes.empty()) << c.args.media;
  }
}

TEST(SetTranscriptWords, StoresTheTrimmedWordsInPlaceOfTheFixesTheyCover) {
  Project p = timeline({});
  // The new fix runs 1-3 s. It covers all of "old" (1-2), which is dropped, but only 0.1 s of the
  // 0.2 s "edge", and exactly half isn't enough to replace it.
  p.media[0].transcriptFixes = {WordFix{"old", sec(1), sec(2)}, WordFix{"edge", sec(2.9), sec(3.1)}};
  EditContext context = EditContext::seeded(1);
  // Spaces inside the text are collapsed as well as trimmed at the ends, so the three between the
  // words become one.
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 1, 3, " \n Kuber   netes\t"), context)), "ok");
  // The fix that only touches the edge (half of the shorter span) stays.
  EXPECT_EQ(fixes_of(p.media[0]), "Kuber netes 1-3, edge 2.9-3.1");
  EXPECT_TRUE(context.notes.empty());
}

// A screen recording played at double speed from 4 s of the file (timeline 0-5 shows file 4-14), the
// same file on an audio track at 30 s from 10 s of the file, and two clips of it that never play words
// (a freeze frame at 20 s and a stopped clip at 40 s). Captions sit where those clips would play 10-12 s
// of the file, and one where a clip ignoring speed would.
Project played() {
  // Timeline time on this clip is (file time - 4) / 2, which puts file 10-12 s at 3-4 s. The
  // caption c_fast starts at 2 s, so its words at 1-1.5 and 1.5-2 play at 3-3.5 and 3.5-4, just
  // inside that stretch.
  Clip fast = media_clip("fast", 0, 5);
  fast.sourceStart = sec(4);
  fast.speed = 2;
  Clip frozen = media_clip("frozen", 20, 5);
  frozen.sourceStart = sec(10);
  frozen.freezeFrame = true;
  Clip stopped = media_clip("stopped", 40, 5);
  stopped.sourceStart = sec(10);
  stopped.speed = 0;
  Clip heard = media_clip("heard", 30, 5);
  heard.sourceStart = sec(10);
  return timeline({
      video("v1", "Screen", RippleMode::cut, {fast, frozen, stopped}),
      video("v2", "Text", RippleMode::follow,
            {caption_clip("c_fast", 2, 3, "one\ntwo", timed({{"one", 1, 1.5}, {"two", 1.5, 2}})),
             caption_clip("c_past_end", 5, 1, "three", timed({{"three", 0.2, 0.8}})),
             caption_clip("c_unmapped", 10, 2, "ten", timed({{"ten", 0, 2}})),
             caption_clip("c_frozen", 20, 2, "frozen", timed({{"frozen", 0, 2}})),
             caption_clip("c_heard", 30, 2, "heard words", timed({{"heard", 0, 1}, {"words", 1, 2}})),
             caption_clip("c_stopped", 40, 2, "stopped", timed({{"stopped", 0, 2}})),
             text_clip("title", 50, 1, "Title without words")}),
      audio("a1", "Mic", RippleMode::cut, {heard}),
  });
}

// Runs two fixes on the same project, each with its own context so that the notes of one call
// don't mix with those of the other.
TEST(SetTranscriptWords, RewritesCaptionsWhereTheStretchPlays) {
  Project p = played();
  const Project before = p;
  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 10, 12, "uno dos"), context)), "ok");
  // File 10-12 s plays at 3-4 s on the fast clip and at 30-32 s on the audio clip.
  EXPECT_EQ(text_of(p, "c_fast").text, "uno\ndos");
  // Two old words meet two new ones, so each new word takes over the time of the old one, and the
  // line break between them stays.
  EXPECT_EQ(word_spans(*text_of(p, "c_fast").words), "uno 1-1.5, dos 1.5-2");
  EXPECT_EQ(p.clip("c_fast")->name, "uno dos");
  EXPECT_EQ(text_of(p, "c_heard").text, "uno dos");
  // Whole clips are compared, so a caption that merely got a new name or new word times would fail
  // too.
  for (const char* untouched : {"c_past_end", "c_unmapped", "c_frozen", "c_stopped", "title"})
    EXPECT_EQ(*p.clip(untouched), *before.clip(untouched)) << untouched;
  EXPECT_EQ(context.notes, std::vector<std::string>{"2 captions show the fixed words too."});

  // File 12-16 s maps to 4-6 s: past the fast clip's end, where the range is not cut off.
  EditContext later = EditContext::seeded(1);
  // The word of c_past_end plays at 5.2-5.8 s, after the fast clip ends at 5 s but within the
  // mapped 4-6 s, so it is rewritten. The captions fixed before lie outside: c_fast has its words
  // at 3-4 s, and on the audio clip the stretch starts at 32 s, where c_heard ends.
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 12, 16, "drei"), later)), "ok");
  EXPECT_EQ(text_of(p, "c_past_end").text, "drei");
  EXPECT_EQ(word_spans(*text_of(p, "c_past_end").words), "drei 0.2-0.8");
  EXPECT_EQ(later.notes, std::vector<std::string>{"1 caption shows the fixed words too."});
}

TEST(SetTranscriptWords, ClearingAFixLeavesCaptionsAndSaysWhy) {
  Project p = played();
  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 10, 12, "uno dos"), context)), "ok");
  // Taken after the fix, so the later comparisons show that the captions keep the fixed words and
  // don't return to the old ones.
  const Project fixed = p;

  EditContext clearing = EditContext::seeded(1);
  // Text of nothing but whitespace counts as empty, which clears the fix instead of storing a
  // blank one.
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 10, 12, " \n "), clearing)), "ok");
  EXPECT_EQ(clearing.notes, std::vector<std::string>{"The transcript says what was heard there again; captions keep "
                                                     "the fixed words until they're made again."});
  EXPECT_TRUE(p.media[0].transcriptFixes.empty());
  EXPECT_EQ(p.videoTracks, fixed.videoTracks);

  // With the fix already gone the same request still succeeds, but with a different note.
  EditContext again = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 10, 12, ""), again)), "ok");
  EXPECT_EQ(again.notes, std::vector<std::string>{"Nothing was fixed there, so there was nothing to put back."});
  EXPECT_EQ(p.videoTracks, fixed.videoTracks);
}

TEST(SetTranscriptWords, LeavesCaptionsOnLockedTracksAndSaysSo) {
  Project p = played();
  // "Zed" is added before "Alpha" while the notes are expected the other way round, so they don't
  // follow track order. Both captions on each track lie in the stretch (3-4 s and 30-32 s), yet a
  // track gets one note, not one per caption.
  for (const char* name : {"Zed", "Alpha"}) {
    Track t = video(std::string("v_") + name, name, RippleMode::follow,
                    {caption_clip(std::string("z1_") + name, 3, 1, "one", timed({{"one", 0, 1}})),
                     caption_clip(std::string("z2_") + name, 30, 2, "heard", timed({{"heard", 0, 2}}))});
    t.locked = true;
    p.videoTracks.push_back(std::move(t));
  }
  Track far = video("v_far", "Far", RippleMode::follow, {caption_clip("far", 60, 1, "far", timed({{"far", 0, 1}}))});
  far.locked = true;  // locked but not touched: no note
  p.videoTracks.push_back(std::move(far));
  const Project before = p;

  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::set_transcript_words(p, fix("med_a", 10, 12, "uno dos"), context)), "ok");
  for (const char* kept : {"z1_Zed", "z2_Zed", "z1_Alpha", "z2_Alpha", "far"})
    EXPECT_EQ(*p.clip(kept), *before.clip(kept)) << kept;
  // The count comes last and covers just c_fast and c_heard, the captions that were really
  // changed; the four on locked tracks aren't in it.
  EXPECT_EQ(context.notes, (std::vector<std::string>{"Captions on \"Alpha\" show the old words: the track is locked.",
                                                     "Captions on \"Zed\" show the old words: the track is locked.",
                                                     "2 captions show the fixed words too."}));
}

}  // namespace
}  // namespace corvelin
