/*
 * Checks how a snapshot of words is read from small projects: placement, skipped clips, missing
 * transcripts, doubled speech, takes and lookup. The cases build clips on the fixture's speech
 * track, read them against hand-made transcripts and compare the words as "text@start" strings or
 * field by field.
 */
#include "app/transcript/words.h"

#include <gtest/gtest.h>

#include "app/transcript/testing/transcript_fixture.h"

namespace corvelin::app::transcript {
namespace {

using namespace fixture;
using test_timeline::audio;
using test_timeline::frozen;

// Gives a transcript to "med_a" alone, so other media in a project counts as untranscribed.
Transcripts only_a() { return Transcripts{{"med_a", four_words()}}; }

TEST(Words, PlacesWordsThroughClipsInTimelineOrder) {
  // The recording from 2 s on plays at 10 s; its first two seconds play at 0.
  const Project p = on_mic({mic_clip("c1", 0, 1.5), mic_clip("c2", 10, 5, 2.0)});
  // The second clip shifts media time by 10 - 2 = 8 s, so "two" at 2.01 s lands at 10.01 s. The
  // first clip stops at 1.5 s and therefore plays only "one".
  const Words w = Words::read(p, only_a());
  EXPECT_EQ(placed(w), "one@1 two@10.01 three@11.05 four@12");
  EXPECT_EQ(text_of(w.words[1].clip), "c2");
  EXPECT_EQ(w.words[1].index, 1u);
  // Compares the pointers, not the texts, so two equal but separate strings would fail.
  EXPECT_EQ(w.words[0].media, w.words[3].media);  // one shared string per group
  EXPECT_EQ(w.clips, 2u);
  // Stops the test here on a wrong size, before the next line indexes the list.
  ASSERT_EQ(w.starts.size(), 4u);
  EXPECT_DOUBLE_EQ(w.starts[2], sec(11.05).seconds());
  EXPECT_EQ(w.transcribed, (std::vector<TimeRange>{test_timeline::span(0, 1.5), test_timeline::span(10, 5)}));
  // Both clips play the same media with nothing between them, so the gap on the timeline does not
  // split the take.
  ASSERT_EQ(w.takes.size(), 1u);
  EXPECT_EQ(text_of(w.takes[0].name), "a");
  EXPECT_EQ(w.takes[0].last, 3u);
}

// The transcript for "med_a" is supplied each time, so empty results come from the clips being
// passed over and not from a lack of words.
TEST(Words, ClipsThatAreNotConsideredGiveNothing) {
  Clip muted = mic_clip("m", 0, 5);
  muted.audio = AudioProperties{};
  muted.audio->muted = true;
  Clip disabled = mic_clip("d", 5, 5);
  disabled.enabled = false;
  // The project has no media item with this id, so the clip is dropped before transcripts are
  // looked up and "missing" stays empty as well.
  const Clip absent = mic_clip("x", 20, 5, 0, "med_gone");
  const struct {
    const char* name;
    Project project;
  } cases[] = {
      {"no speech track", test_timeline::timeline({})},
      {"muted, disabled, frozen", on_mic({muted, disabled, frozen(mic_clip("f", 10, 5))})},
      {"media item absent", on_mic({absent})},
  };
  for (const auto& c : cases) {
    const Words w = Words::read(c.project, only_a());
    EXPECT_TRUE(w.words.empty() && w.takes.empty() && w.transcribed.empty() && w.untranscribed.empty() &&
                w.missing.empty())
        << c.name;
    EXPECT_EQ(w.clips, 0u) << c.name;
  }
}

TEST(Words, MediaWithoutTranscriptIsMissingOnceWithItsSpans) {
  Project p = on_mic({mic_clip("c1", 0, 2), mic_clip("b1", 3, 2, 0, "med_b")},
                     {audio("a2", "Voice", RippleMode::cut, {mic_clip("b2", 4, 3, 0, "med_b")})});
  // Without this item the two "med_b" clips would not be considered, and nothing would be reported
  // missing.
  add_media(p, "med_b", "/media/b.wav");
  // med_a's transcript places nothing in its clip: its span still counts as transcribed.
  const Words w = Words::read(p, {{"med_a", said({{"late", 50, 51}})}});
  EXPECT_TRUE(w.words.empty());
  EXPECT_EQ(w.missing, std::vector<std::string>{"med_b"});
  // The clips cover 3 to 5 s and 4 to 7 s on different tracks, which merge into one range of 4 s
  // starting at 3 s.
  EXPECT_EQ(w.untranscribed, std::vector<TimeRange>{test_timeline::span(3, 4)});
  EXPECT_EQ(w.transcribed, std::vector<TimeRange>{test_timeline::span(0, 2)});
  // Clips without a transcript are counted too.
  EXPECT_EQ(w.clips, 3u);
}

TEST(Words, DoubledSpeechIsKeptOnceOnlyWhenTheTextsMatch) {
  // Plays the same recording on two speech tracks, the second shifted by the offset in seconds.
  const auto two_tracks = [](double offset) {
    return on_mic({mic_clip("c1", 0, 10)}, {audio("a2", "Voice", RippleMode::cut, {mic_clip("c2", offset, 10)})});
  };
  EXPECT_EQ(placed(Words::read(two_tracks(0), only_a())), "one@1 two@2.01 three@3.05 four@4");
  // With a shift of 1 s the copies of "one" run from 1.0 to 1.4 s and from 2.0 to 2.4 s, so they
  // never overlap and both stay. "two" at 2.01 s does overlap the second "one", but its text
  // differs.
  EXPECT_EQ(placed(Words::read(two_tracks(1), only_a())),
            "one@1 one@2 two@2.01 two@3.01 three@3.05 four@4 three@4.05 four@5");
  // Different words that overlap are both kept.
  const Project p = on_mic({mic_clip("c1", 0, 10)});
  EXPECT_EQ(placed(Words::read(p, {{"med_a", said({{"so", 1, 2}, {"and", 1.5, 2.5}})}})), "so@1 and@1.5");
}

TEST(Words, TakesAndTheirNames) {
  // The "med_b" clip sits between two clips of "med_a", which makes the recording return as a
  // third take.
  Project p = on_mic({mic_clip("a1", 0, 5), mic_clip("b1", 5, 5, 0, "med_b"), mic_clip("a2", 10, 5, 0)});
  // The trailing slashes and the inner dots test that only the file name's last extension is
  // removed.
  add_media(p, "med_b", "/media/day.one.two.wav//");
  const Transcripts both{{"med_a", four_words()}, {"med_b", said({{"hi", 1, 1.5}})}};
  Words w = Words::read(p, both);
  ASSERT_EQ(w.takes.size(), 3u);
  EXPECT_EQ(text_of(w.takes[0].name), "a");
  EXPECT_EQ(text_of(w.takes[1].name), "day.one.two");
  EXPECT_EQ(text_of(w.takes[2].name), "a");
  // The first take holds positions 0 to 3, so the single word "hi" is both first and last of the
  // second.
  EXPECT_EQ(w.takes[1].first, 4u);
  EXPECT_EQ(w.takes[1].last, 4u);
  // The third clip starts at 10 s and plays the media from 0, which puts "one" at 11 s.
  EXPECT_EQ(w.takes[2].start, sec(11));
  EXPECT_EQ(w.words[5].take, 2u);

  // A production take that names the media wins, even with an empty name; a dot-file keeps its name.
  p.production = Production{};
  ProductionTake take;
  take.name = "";
  take.mediaIDs = {"med_b"};
  p.production->takes.push_back(take);
  p.media[0].path = "/media/.hidden";
  // Read again because a snapshot does not follow later changes to the project.
  w = Words::read(p, both);
  EXPECT_EQ(text_of(w.takes[0].name), ".hidden");
  EXPECT_EQ(text_of(w.takes[1].name), "");
}

TEST(Words, FindFallsBackToAnyClipOfTheSameWord) {
  const Project p = on_mic({mic_clip("c1", 0, 1.5), mic_clip("c2", 10, 5, 2.0)});
  const Words w = Words::read(p, only_a());
  const auto key = [](const char* media, const char* clip, std::uint32_t index) {
    return WordKey{std::make_shared<const std::string>(media), std::make_shared<const std::string>(clip), index};
  };
  EXPECT_EQ(w.find(key("med_a", "c2", 2)), 2u);
  // No clip has this id, so the word is found by media and index alone; index 2 is placed just
  // once, hence the same position as above.
  EXPECT_EQ(w.find(key("med_a", "gone", 2)), 2u);
  // The clip and index fit, but the fallback never crosses over to another media item.
  EXPECT_EQ(w.find(key("med_b", "c2", 2)), std::nullopt);
  EXPECT_EQ(w.find(key("med_a", "c2", 99)), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::transcript
