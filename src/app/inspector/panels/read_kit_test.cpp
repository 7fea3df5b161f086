/*
 * Panels are built by read_kit from one small fixture project, and their tabs, targets, heading,
 * cards and locked notice are compared with written-out expectations. Selections go in as sets of
 * clip ids, which carry no click order, so the expected order of clips and sounds comes from the
 * timeline. The local read helper supplies the arguments a test leaves out. Expected headings are
 * exact strings, so a change in wording or time format shows up here as well as a change in which
 * clips are kept.
 */
#include "app/inspector/panels/read_kit.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using test_timeline::timeline;
using testing::titles;
using Ids = std::set<std::string>;
using Names = std::vector<std::string>;

// A camera take linked to its microphone, a screen recording, two pieces of B-roll (one with its own
// sound, linked) and a music and an effects clip.
Project fixture() {
  // Three clips share the group g2 at 70 s, but only mic2 plays med_w like the picture vid2; other
  // plays med_x, so the tests can tell linking from sharing media. The clip vid is in no group and
  // lasts 65.25 s, which takes its end time past a minute. song starts at 1 s and boom at 0 s, the
  // reverse of their track order.
  Project p = timeline({
      video("trk_cam", "Camera", RippleMode::cut, {linked(media_clip("cam", 0, 4, "med_a"), "g1")}),
      video("trk_scr", "Screen", RippleMode::cut, {media_clip("scr", 0, 4, "med_s")}),
      video("trk_b", "B-roll", RippleMode::cut,
            {media_clip("vid", 0, 65.25, "med_v"), linked(media_clip("vid2", 70, 2, "med_w"), "g2")}),
      audio("trk_mic", "Mic", RippleMode::cut,
            {linked(media_clip("mic", 0, 4, "med_a"), "g1"), linked(media_clip("mic2", 70, 2, "med_w"), "g2"),
             linked(media_clip("other", 70, 2, "med_x"), "g2")}),
      audio("trk_music", "Music", RippleMode::cut, {media_clip("song", 1, 3, "med_m")}),
      audio("trk_sfx", "SFX", RippleMode::cut, {media_clip("boom", 0, 1, "med_f")}),
  });
  return p;
}

// Mattes are absent and the tokens are default-built, so no expectation here depends on either.
// Omitting tabs means nothing is remembered, and each kind opens its default tab.
Panel read(const Project& p, const Ids& selection, std::optional<std::string> focus = std::nullopt, bool common = false,
           const Tabs& tabs = {}) {
  return read_kit(p, selection, focus, common, tabs, std::nullopt, Tokens{});
}

Names tab_titles(const Panel& panel) {
  Names out;
  for (const Tab t : panel.tabs) out.emplace_back(tab_title(t));
  return out;
}

// Every row runs the whole path from selection to heading, so one wrong step shows in the named
// case.
TEST(ReadKit, KindTabsAndHeadingBySelection) {
  const Project p = fixture();
  struct Case {
    std::string name;
    Ids selection;
    std::optional<std::string> focus;
    bool common;
    Tabs tabs;
    std::string kind_and_tab;
    Names tabs_shown;
    Names clips;
    std::string title;
    std::string subtitle;
  };
  // Times in the subtitles are start and end, not start and length: vid2 starts at 70 s and lasts
  // 2 s, giving 1:10.00–1:12.00. Two sounds get their summed length instead: boom lasts 1 s and
  // song 3 s, giving 0:04.00. Their clips read boom, song because boom starts first.
  const std::vector<Case> cases = {
      {"ids of no clip give the project panel",
       {"nope"},
       {},
       false,
       {},
       "Project/Project",
       {"Project", "Info"},
       {},
       "",
       ""},
      {"a video clip without linked sound has no Audio tab",
       {"vid"},
       {},
       false,
       {},
       "Video/Video",
       {"Video", "Info"},
       {"vid"},
       "med_v",
       "0:00.00–1:05.25 · B-roll"},
      {"a video clip with a linked sound has one",
       {"vid2"},
       {},
       false,
       {},
       "Video/Video",
       {"Video", "Audio", "Info"},
       {"vid2"},
       "med_w",
       "1:10.00–1:12.00 · B-roll"},
      {"a remembered Audio tab the kind lacks opens the first",
       {"vid"},
       {},
       false,
       {{Kind::Video, Tab::Audio}},
       "Video/Video",
       {"Video", "Info"},
       {"vid"},
       "med_v",
       "0:00.00–1:05.25 · B-roll"},
      {"a remembered tab the kind has",
       {"vid2"},
       {},
       false,
       {{Kind::Video, Tab::Audio}},
       "Video/Audio",
       {"Video", "Audio", "Info"},
       {"vid2"},
       "med_w",
       "1:10.00–1:12.00 · B-roll"},
      {"camera and screen keep the focused camera only",
       {"cam", "scr"},
       "cam",
       false,
       {},
       "Camera/Video",
       {"Video", "Audio", "Info"},
       {"cam"},
       "a.mov · camera",
       "0:00.00–0:04.00 · Camera"},
      {"a focus outside the selection falls back to the first",
       {"cam", "scr"},
       "vid",
       false,
       {},
       "Camera/Video",
       {"Video", "Audio", "Info"},
       {"cam"},
       "a.mov · camera",
       "0:00.00–0:04.00 · Camera"},
      {"the common switch over two kinds",
       {"cam", "scr"},
       "cam",
       true,
       {},
       "Mixed/Common",
       {"Common"},
       {"cam", "scr"},
       "2 clips",
       "What they have in common"},
      {"sounds on two tracks",
       {"song", "boom"},
       {},
       false,
       {},
       "Sound/Audio",
       {"Audio", "Info"},
       {"boom", "song"},
       "2 sound clips",
       "0:04.00 in all"},
  };
  // The checks are EXPECT, so one failing row doesn't hide the rows after it; the case name is
  // printed with each failure.
  for (const Case& c : cases) {
    const Panel panel = read(p, c.selection, c.focus, c.common, c.tabs);
    EXPECT_EQ(fmt::format("{}/{}", kind_name(panel.kind), tab_title(panel.tab)), c.kind_and_tab) << c.name;
    EXPECT_EQ(tab_titles(panel), c.tabs_shown) << c.name;
    EXPECT_EQ(panel.targets.clips, c.clips) << c.name;
    // The project panel has no heading, so a missing one is compared as empty text instead of
    // being dereferenced.
    EXPECT_EQ(panel.head ? panel.head->title : "", c.title) << c.name;
    EXPECT_EQ(panel.head ? panel.head->subtitle : "", c.subtitle) << c.name;
  }
}

// A picture brings its sound through the link group even though only the picture was selected, and
// the sound's track becomes a target too.
TEST(ReadKit, SoundsOfTheSelectionComeWithTheirLinkGroups) {
  const Project p = fixture();
  const Panel camera = read(p, {"cam"});
  EXPECT_EQ(camera.targets.sounds, Names{"mic"});
  EXPECT_EQ(camera.targets.sound_tracks, Names{"trk_mic"});
  ASSERT_TRUE(camera.head);
  // The group g1 has two members, cam and mic, which matches the two chips.
  EXPECT_EQ(camera.head->chips.size(), 2U);
  // Of a group only the sound playing the picture's media goes with it.
  const Panel broll = read(p, {"vid2"});
  EXPECT_EQ(broll.targets.sounds, Names{"mic2"});
  // Sounds picked with their pictures are listed once.
  const Panel both = read(p, {"mic", "song"}, "song");
  // mic is both a selected clip and a member of its own link group, so it could be reached twice;
  // it must appear once. The order is by start, mic at 0 s before song at 1 s, although song has
  // the focus.
  EXPECT_EQ(both.targets.sounds, (Names{"mic", "song"}));
  EXPECT_EQ(both.targets.sound_tracks, (Names{"trk_mic", "trk_music"}));
}

// Both tracks are named Camera, so all three clips are of one kind and the kind filter drops none.
// What is left to decide is which member of the group g stays.
TEST(ReadKit, ALinkGroupKeepsItsMembersOnTheFocusedTrack) {
  Project p = timeline({
      video("trk_a", "Camera", RippleMode::cut, {linked(media_clip("a1", 0, 2), "g"), media_clip("a2", 3, 2)}),
      video("trk_b", "Camera", RippleMode::cut, {linked(media_clip("b1", 0, 2), "g")}),
  });
  // The focus a2 is itself in no group, yet its track trk_a decides: a1 stays and b1, its partner
  // on the other track, goes.
  EXPECT_EQ(read(p, {"a1", "a2", "b1"}, "a2").targets.clips, (Names{"a1", "a2"}));
  // With the focus on trk_b the choice flips to b1. a2 stays although it is on trk_a, because the
  // track rule applies only within a link group.
  EXPECT_EQ(read(p, {"a1", "a2", "b1"}, "b1").targets.clips, (Names{"b1", "a2"}));
}

// With song and boom together the colour is that of boom, since boom starts at 0 s and is
// therefore first among the kept clips.
TEST(ReadKit, AccentOfSoundsFollowsTheFirstKeptTrack) {
  const Project p = fixture();
  struct Case {
    Ids selection;
    std::uint32_t accent;
  };
  const std::vector<Case> cases = {
      {{"song"}, 0x5B8F4F}, {{"boom"}, 0xB56D47}, {{"song", "boom"}, 0xB56D47}, {{"mic"}, 0x5F9F78},
      {{"cam"}, 0x7A6A5C},  {{"scr"}, 0x3D6FB8},  {{"vid"}, 0x2F8F9A},
  };
  for (const Case& c : cases) {
    const Panel panel = read(p, c.selection);
    ASSERT_TRUE(panel.head);
    EXPECT_EQ(panel.head->accent, c.accent) << *c.selection.begin();
  }
}

// Track names are listed in the order of the kept clips, and a name is left out only when it
// equals the one just before it.
TEST(ReadKit, LockedNoticeDropsOnlyARepeatThatFollows) {
  // Takes the track by value and returns the changed copy, so it can wrap a track inside the
  // timeline expression.
  const auto locked = [](Track t) {
    t.locked = true;
    return t;
  };
  const Project p = timeline({
      locked(video("trk_a", "A", RippleMode::cut, {media_clip("a1", 0, 1), media_clip("a2", 2, 1)})),
      locked(video("trk_b", "B", RippleMode::cut, {media_clip("b1", 1, 1), media_clip("b3", 3, 1)})),
      video("trk_c", "C", RippleMode::cut, {media_clip("c1", 5, 1)}),
  });
  // By start the clips are a1 at 0 s, b1 at 1 s and a2 at 2 s, so the tracks run A, B, A and the
  // second A is kept.
  EXPECT_EQ(read(p, {"a1", "b1", "a2"}).locked,
            "The A and B and A tracks are locked, so nothing here can change. Unlock it on the timeline.");
  // Here the tracks run A, A, B, so the second A directly follows the first and is dropped.
  EXPECT_EQ(read(p, {"a1", "a2", "b3"}, "a1").locked,
            "The A and B tracks are locked, so nothing here can change. Unlock it on the timeline.");
  // c1 is on an unlocked track and adds no name, but one locked track among the kept clips is
  // enough for the notice.
  EXPECT_EQ(read(p, {"a1", "c1"}).locked,
            "The A track is locked, so nothing here can change. Unlock it on the timeline.");
  EXPECT_EQ(read(p, {"c1"}).locked, std::nullopt);
}

// Covers the project panel, its remembered Info tab, the common switch with and without sound, and
// a remembered Audio tab.
TEST(ReadKit, CardsOfTheOpenTab) {
  const Project p = fixture();
  EXPECT_EQ(titles(read(p, {}).cards), (Names{"Scene", "Canvas", "Backdrop", "Default layout", "Pointer", "Motion",
                                              "Fade", "Captions", "Loudness"}));
  // The remembered tab is looked up by kind, so the entry for Project matters only because nothing
  // is selected.
  const Panel info = read(p, {}, {}, false, {{Kind::Project, Tab::Info}});
  EXPECT_EQ(info.tab, Tab::Info);
  ASSERT_EQ(info.cards.size(), 1U);
  EXPECT_EQ(testing::lines(info.cards[0]), Names{"render 0"});
  EXPECT_EQ(info.head, std::nullopt);

  // cam and vid both start at 0 s, and the tracks are shown as B-roll, Camera although Camera
  // comes first in the fixture. The size is asserted before the cards are indexed.
  const Panel mixed = read(p, {"cam", "vid"}, {}, true);
  ASSERT_GE(mixed.cards.size(), 2U);
  EXPECT_EQ(testing::lines(mixed.cards[0]), Names{"On = B-roll, Camera"});
  // The camera brings its microphone, so the sound cards follow.
  EXPECT_EQ(mixed.cards[1].title, "Sound");

  // Neither scr nor vid is linked to a sound, so no sound card may come between Selected and
  // Common.
  const Panel no_sound = read(p, {"scr", "vid"}, {}, true);
  EXPECT_EQ(titles(no_sound.cards), (Names{"Selected", "Common"}));

  const Panel audio = read(p, {"cam"}, {}, false, {{Kind::Camera, Tab::Audio}});
  ASSERT_FALSE(audio.cards.empty());
  EXPECT_EQ(audio.cards[0].title, "Sound");
}

// Guards the edges: a clip of no length, a time far beyond an hour, and a selection made up mostly
// of ids the project lacks.
TEST(ReadKit, ZeroAndTenHourClipsAndLargeSelections) {
  Project p =
      timeline({video("trk_b", "B-roll", RippleMode::cut, {media_clip("z", 0, 0), media_clip("long", 1, 36000)})});
  EXPECT_EQ(read(p, {"z"}).head->subtitle, "0:00.00–0:00.00 · B-roll");
  // Minutes are not folded into hours: the clip ends at 1 + 36000 = 36001 s, which is 600 minutes
  // and 1 second.
  EXPECT_EQ(read(p, {"long"}).head->subtitle, "0:01.00–600:01.00 · B-roll");
  Ids many;
  // Ten thousand ids that match no clip must be passed over without an error, leaving the one real
  // clip as the target.
  for (int i = 0; i < 10000; ++i) many.insert(fmt::format("clip_{}", i));
  many.insert("long");
  EXPECT_EQ(read(p, many).targets.clips, Names{"long"});
}

}  // namespace
}  // namespace corvelin::app::inspector::read
