/*
 * Checks the sound cards by building small timelines, gathering clips by id and comparing the
 * cards with rows written out as text. The first test runs a table of selections over one
 * two-track project, covering shared, mixed, default and very low levels. The second covers an
 * empty gathering, a muted track and a track that is gone by the time the cards are built.
 */
#include "app/inspector/read/sound_cards.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using testing::lines;
using Lines = std::vector<std::string>;

// Without a gain the clip gets no audio settings at all, and the mute and fade arguments are then
// ignored.
Clip heard(std::string id, double start, std::optional<double> gain, bool muted = false, double fade_in = 0) {
  Clip c = media_clip(std::move(id), start, 2);
  if (gain) {
    c.audio = AudioProperties{};
    c.audio->gainDB = *gain;
    c.audio->muted = muted;
    c.audio->fadeIn = Time::from_seconds(fade_in);
  }
  return c;
}

TEST(SoundCards, TheClipsAndTheirOneTrack) {
  const std::string fades = "Fade out: 0.0 s (0 to 10 by 0.1)";
  struct Case {
    std::string name;
    std::set<std::string> ids;
    Lines sound;
    std::optional<Lines> track;
  };
  // Mic holds a, b and c; Music holds m.
  const Project p = timeline(
      {audio("mic", "Mic", RippleMode::cut,
             {heard("a", 0, -6, false, 0.5), heard("b", 2, -6.0000000001, true, 0.5), heard("c", 4, std::nullopt)}),
       audio("mus", "Music", RippleMode::cut, {heard("m", 0, -100)})});
  // Clips a and b differ in gain by 0.0000000001 dB, which still counts as one level. Mic's track
  // level is mixed in both of its cases because c, having no settings, counts as 0 dB beside the
  // -6 of a and b.
  const std::vector<Case> cases = {
      {"levels within a billionth, one muted",
       {"a", "b"},
       {"Level: −6.0 dB (-40 to 12 by 0.5)", "Mute: mixed", "Fade in: 0.5 s (0 to 10 by 0.1)", fades},
       Lines{"Level: mixed (-40 to 12 by 0.5)", "Mute Track: off"}},
      {"a clip without sound settings",
       {"c"},
       {"Level: 0.0 dB (-40 to 12 by 0.5)", "Mute: off", "Fade in: 0.0 s (0 to 10 by 0.1)", fades},
       Lines{"Level: mixed (-40 to 12 by 0.5)", "Mute Track: off"}},
      {"two tracks",
       {"a", "m"},
       {"Level: mixed (-40 to 12 by 0.5)", "Mute: off", "Fade in: mixed (0 to 10 by 0.1)", fades},
       std::nullopt},
      // The track's one clip gives the track its level, minus infinity below -96 dB.
      {"-100 dB",
       {"m"},
       {"Level: −∞ dB (-40 to 12 by 0.5)", "Mute: off", "Fade in: 0.0 s (0 to 10 by 0.1)", fades},
       Lines{"Level: −∞ dB (-40 to 12 by 0.5)", "Mute Track: off"}},
  };
  for (const Case& c : cases) {
    const std::vector<Card> cards = sound_cards(p, gather(p, c.ids));
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards[0].title, "Sound");
    EXPECT_EQ(cards[0].scope, c.ids.size() == 1 ? "this clip" : "these clips");
    EXPECT_EQ(lines(cards[0]), c.sound) << c.name;
    // Stops the test on a wrong count, so the second card is read only when it exists.
    ASSERT_EQ(cards.size(), c.track ? 2u : 1u) << c.name;
    if (c.track) {
      EXPECT_EQ(lines(cards[1]), *c.track) << c.name;
    }
  }

  const std::vector<Card> cards = sound_cards(p, gather(p, {"m"}));
  EXPECT_EQ(cards[1].title, "Music");
  EXPECT_EQ(cards[1].scope, "whole track");
  EXPECT_EQ(testing::fields(cards[0]), (Lines{"Gain", "Mute", "SoundFadeIn", "SoundFadeOut"}));
  EXPECT_EQ(testing::fields(cards[1]), (Lines{"TrackLevel", "TrackMute"}));
}

TEST(SoundCards, NoSoundAndTracksGoneOrMuted) {
  const Project empty = test_timeline::timeline({});
  const std::vector<Card> none = sound_cards(empty, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].title, "Sound");
  EXPECT_EQ(none[0].scope, std::nullopt);
  EXPECT_EQ(lines(none[0]), (Lines{"note: No sound on the timeline goes with this clip."}));

  Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {heard("a", 0, -3)})});
  // Mutes the track and leaves its clip unmuted, so the expected "on" can come only from the
  // track's own flag.
  p.audioTracks[0].muted = true;
  EXPECT_EQ(lines(sound_cards(p, gather(p, {"a"}))[1]), (Lines{"Level: −3.0 dB (-40 to 12 by 0.5)", "Mute Track: on"}));

  // The selection was gathered from a snapshot whose track the project no longer has.
  const std::vector<Found> found = gather(p, {"a"});
  // The clip card survives because it reads the gathered clips; the track card needs the track's
  // id to be found in the project.
  const Project later = test_timeline::timeline({});
  EXPECT_EQ(testing::titles(sound_cards(later, found)), (Lines{"Sound"}));
}

}  // namespace
}  // namespace corvelin::app::inspector::read
