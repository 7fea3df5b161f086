/*
 * Tests place(), the reading of lanes and blocks, the sound note and the link lookup. Most tests
 * build a small project with the test_timeline helpers, read it through Lanes::read or Block::read
 * and compare the result; the sound notes are checked on blocks filled in by hand. Where a test is
 * a table, the failure message names the row, so a new rule usually needs just another row.
 */
#include "app/timeline/lanes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace {

using namespace test_timeline;

// The qualified name is needed: here the bare word timeline finds the enclosing namespace first.
Project project_of(std::vector<Track> tracks) { return test_timeline::timeline(std::move(tracks)); }

std::vector<std::string> names_of(const Lanes& lanes) {
  std::vector<std::string> names;
  for (const Lane& lane : lanes.lanes) names.push_back(lane.name);
  return names;
}

// Place's own == compares order, group, role and height at once. The spellings vary on purpose, to
// cover the comparison without case. The last two rows show that layout and zoom tracks ignore
// their names: a zoom track called "Graphics" still goes to Look.
TEST(TimelinePlace, KindAndNameGiveGroupOrderRoleAndHeight) {
  struct Case {
    TrackKind kind;
    const char* name;
    Place expected;
  };
  const Case cases[] = {
      {TrackKind::video, "Graphics", {0, Group::Overlays, LaneRole::graphics, 30}},
      {TrackKind::video, "text", {1, Group::Overlays, LaneRole::text, 26}},
      {TrackKind::video, "CAPTIONS", {2, Group::Overlays, LaneRole::text, 26}},
      {TrackKind::video, "b-roll", {3, Group::Overlays, LaneRole::broll, 30}},
      {TrackKind::video, "Screen", {0, Group::Sources, LaneRole::screen, 32}},
      {TrackKind::video, "camera", {1, Group::Sources, LaneRole::camera, 40}},
      {TrackKind::video, "Angle", {2, Group::Sources, LaneRole::camera, 40}},
      {TrackKind::video, "Angle 2", {2, Group::Sources, LaneRole::camera, 40}},
      // Only the Angle rule compares bytes.
      {TrackKind::video, "angle 2", {4, Group::Overlays, LaneRole::broll, 28}},
      {TrackKind::video, "Angl", {4, Group::Overlays, LaneRole::broll, 28}},
      {TrackKind::video, "Mic", {4, Group::Overlays, LaneRole::broll, 28}},  // an audio name on video
      {TrackKind::audio, "mic", {0, Group::Sound, LaneRole::voice, 84}},
      {TrackKind::audio, "Voice", {0, Group::Sound, LaneRole::voice, 84}},
      {TrackKind::audio, "system AUDIO", {1, Group::Sound, LaneRole::system, 30}},
      {TrackKind::audio, "Music", {2, Group::Sound, LaneRole::music, 30}},
      {TrackKind::audio, "sfx", {3, Group::Sound, LaneRole::sfx, 30}},
      {TrackKind::audio, "Screen", {4, Group::Sound, LaneRole::sfx, 30}},
      {TrackKind::layout, "Anything", {0, Group::Look, LaneRole::layout, 26}},
      {TrackKind::zoom, "Graphics", {1, Group::Look, LaneRole::screen, 26}},
  };
  for (const Case& c : cases) {
    Track track;
    track.kind = c.kind;
    track.name = c.name;
    EXPECT_EQ(place(track), c.expected) << c.name;
  }
}

TEST(TimelineLanes, GroupsSortTheLanesAndPlaceholdersStandInForMissingLookTracks) {
  // The tracks are listed out of display order, so a read that kept project order would fail.
  // Group comes first, then order: "Graphics" has 0 and "angle 2" has 4 in Overlays, the look
  // lanes follow, then Screen, then the sound lanes.
  const Project p = project_of({
      audio("a1", "Music", RippleMode::off),
      video("v1", "Screen", RippleMode::cut),
      audio("a2", "Mic", RippleMode::cut),
      video("v2", "Graphics", RippleMode::follow),
      audio("a3", "music", RippleMode::off),
      video("v3", "angle 2", RippleMode::off),
  });
  const Lanes lanes = Lanes::read(p);
  // Two Music tracks share a place and keep their project order.
  EXPECT_EQ(names_of(lanes),
            (std::vector<std::string>{"Graphics", "angle 2", "Layout", "Zoom", "Screen", "Mic", "Music", "music"}));
  const Lane& layout = lanes.lanes[2];
  const Lane& zoom = lanes.lanes[3];
  EXPECT_TRUE(layout.id.empty());
  EXPECT_TRUE(zoom.id.empty());
  EXPECT_EQ(layout.kind, TrackKind::layout);
  EXPECT_EQ(zoom.kind, TrackKind::zoom);
  EXPECT_EQ(layout.role, LaneRole::layout);
  EXPECT_EQ(zoom.height, 26);
  EXPECT_TRUE(layout.blocks.empty());
  // The lower-case "angle 2" misses the Angle rule, so its height is that of any other video
  // track, 28 and not 40.
  EXPECT_EQ(lanes.lanes[1].height, 28);
  EXPECT_EQ(lanes.lanes[0].id, "v2");

  // A real look track takes the placeholder's place.
  Project with_zoom = p;
  with_zoom.lookTracks.push_back(zoom_track("z1", RippleMode::off, {zoom_clip("zc", 1, 2)}));
  const Lanes read = Lanes::read(with_zoom);
  EXPECT_EQ(read.lanes[3].id, "z1");
  EXPECT_EQ(read.lanes[2].name, "Layout");
  EXPECT_EQ(read.lanes.size(), 8u);
}

TEST(TimelineLanes, BlockLabelsByContent) {
  // The project has media but no tracks. The clips go straight to Block::read, which covers the
  // path that finds media without an index.
  Project p = project_of({});
  // Three awkward paths: a trailing slash with two dots in the name, a name that starts with its
  // only dot, and nothing but slashes.
  p.media.push_back(MediaItem::with_id("med_talk", "/a/b/talk.final.mov/", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_hidden", "clips/.hidden", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_slashes", "///", MediaKind::video, MediaRole::camera));
  const auto layout_of = [](std::optional<std::string> preset, std::optional<LayoutKind> kind) {
    LayoutRegion r;
    r.preset = std::move(preset);
    r.kind = kind;
    return ClipContent::layout(r);
  };
  // Level and rectangle are set separately, so the table can show that a rectangle wins over a
  // level.
  const auto zoom_of = [](std::optional<double> level, bool rect) {
    ZoomRegion r;
    r.level = level;
    if (rect) r.rect = Rect{};
    return ClipContent::zoom(r);
  };
  GraphicContent graphic;
  graphic.template_name = "lowerThird";
  struct Case {
    Clip clip;
    const char* label;
  };
  // The rows follow the order of precedence: a clip's name before its file name, a preset before a
  // kind. "med_gone" is not in the media list, so its id is the label. The zoom without a level
  // fixes the default shown at 1.5.
  const Case cases[] = {
      {named(media_clip("c", 0, 1, "med_talk"), "My take"), "My take"},
      {media_clip("c", 0, 1, "med_talk"), "talk.final"},
      {media_clip("c", 0, 1, "med_hidden"), ".hidden"},
      {media_clip("c", 0, 1, "med_slashes"), ""},
      {media_clip("c", 0, 1, "med_gone"), "med_gone"},
      {text_clip("c", 0, 1, "First line\r\nsecond"), "First line"},
      {text_clip("c", 0, 1, "One\rline"), "One\rline"},
      {text_clip("c", 0, 1, ""), ""},
      {clip_of("c", 0, 1, ClipContent::graphic(graphic)), "lowerThird"},
      {clip_of("c", 0, 1), "Colour"},
      {clip_of("c", 0, 1, ClipContent::adjustment()), "Adjustment"},
      {clip_of("c", 0, 1, layout_of("talkingHead", LayoutKind::swap)), "talkingHead"},
      {clip_of("c", 0, 1, layout_of(std::nullopt, LayoutKind::sideBySide)), "sideBySide"},
      {clip_of("c", 0, 1, layout_of(std::nullopt, std::nullopt)), "Layout"},
      {clip_of("c", 0, 1, zoom_of(std::nullopt, false)), "1.5\u00d7"},
      {clip_of("c", 0, 1, zoom_of(2, false)), "2.0\u00d7"},
      {clip_of("c", 0, 1, zoom_of(2, true)), "Zoom"},
  };
  // The label is a shared pointer; dereferencing it compares the text and not the address.
  for (const Case& c : cases) EXPECT_EQ(*Block::read(c.clip, p).label, c.label) << c.label;
}

TEST(TimelineLanes, SoundNotes) {
  // Sets just the three fields that sound_note reads.
  const auto block = [](double gain, std::optional<double> normalize, bool voice) {
    Block b;
    b.gain_db = gain;
    b.normalize_to = normalize;
    b.voice = voice;
    return b;
  };
  struct Case {
    std::vector<Block> blocks;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{block(-3, -16, true), block(-3, -16, true)}, "clean \u00b7 \u221216 LUFS \u00b7 \u22123.0 dB"},
      {{block(0, std::nullopt, false), block(1, std::nullopt, false)}, "mixed"},
      {{block(0, std::nullopt, false), block(0, std::nullopt, false)}, std::nullopt},
      {{block(0, std::nullopt, true), block(0, std::nullopt, true)}, "clean"},
      {{block(2.5, std::nullopt, false)}, "+2.5 dB"},
      // A loudness target only counts when every block has the same one.
      {{block(0, -16, false), block(0, -14, false)}, std::nullopt},
      {{block(0, -16, false), block(0, std::nullopt, false)}, std::nullopt},
      // Gains within a billionth are the same gain.
      {{block(1, std::nullopt, false), block(1 + 1e-10, std::nullopt, false)}, "+1.0 dB"},
  };
  for (const Case& c : cases) {
    Lane lane;
    lane.blocks = c.blocks;
    // Optionals are compared, so a missing note and an empty one would count as different.
    EXPECT_EQ(lane.sound_note(), c.note) << c.note.value_or("(none)");
  }
}

TEST(TimelineLanes, TheVoiceFlagComesFromIsolationOrAnActiveCleanUpStep) {
  Clip isolated = media_clip("iso", 0, 1);
  isolated.audio = AudioProperties{};
  // The clip needs audio properties before its isolation can be set through them.
  isolated.audio->voiceIsolation = 0.5;
  // "plain" shares the track with the isolated clip, which shows that isolation belongs to the
  // clip and does not spread to the lane.
  Track mic = audio("a1", "Mic", RippleMode::cut, {isolated, media_clip("plain", 1, 1)});
  Track chained = audio("a2", "Voice", RippleMode::cut, {media_clip("by_track", 0, 1)});
  VoiceChain chain;
  VoiceStep step;
  step.type = VoiceStepKind::denoise;
  chain.steps.push_back(step);
  // A chain whose only step is a leveler: having a chain is not enough to set the flag.
  VoiceChain leveller;
  VoiceStep level_step;
  level_step.type = VoiceStepKind::leveler;
  leveller.steps.push_back(level_step);
  chained.voiceChain = chain;
  Track levelled = audio("a3", "SFX", RippleMode::off, {media_clip("levelled", 0, 1)});
  levelled.voiceChain = leveller;
  // The tracks are copied into the project here, so their chains must be set before this line.
  const Project p = project_of({mic, chained, levelled});
  const Lanes lanes = Lanes::read(p);
  EXPECT_TRUE(lanes.block_of("iso")->voice);
  EXPECT_FALSE(lanes.block_of("plain")->voice);
  EXPECT_TRUE(lanes.block_of("by_track")->voice);
  EXPECT_FALSE(lanes.block_of("levelled")->voice);
}

TEST(TimelineLanes, EndFollowsEachLanesLastBlockAndMarkersAreCarried) {
  // The B-roll lane ends at 5 + 3 = 8 and the Mic lane at 10, so the end is 10. Counting the long
  // clip would give 20.
  Project p = project_of({
      // An earlier, longer clip ends after the lane's last one: its end does not count.
      video("v1", "B-roll", RippleMode::off, {media_clip("long", 0, 20), media_clip("last", 5, 3)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("mic", 0, 10)}),
  });
  p.markers.push_back(marker("mk_1", 2.5));
  const Lanes lanes = Lanes::read(p);
  EXPECT_DOUBLE_EQ(lanes.end, 10);
  // An ASSERT, because the next lines index the vector and must not run when it is empty.
  ASSERT_EQ(lanes.markers.size(), 1u);
  EXPECT_DOUBLE_EQ(lanes.markers[0].at, 2.5);
  EXPECT_EQ(*lanes.markers[0].name, "M");
  EXPECT_EQ(lanes.frame_rate, p.settings.frameRate);
  EXPECT_DOUBLE_EQ(Lanes::read(project_of({})).end, 0);
}

TEST(TimelineLanes, LinkedClipsAcrossLanes) {
  // Group g1 spans three lanes and g2 has a single clip.
  const Project p = project_of({
      video("v1", "Screen", RippleMode::cut, {linked(media_clip("sv", 0, 2), "g1"), media_clip("solo", 2, 2)}),
      audio("a1", "Mic", RippleMode::cut, {linked(media_clip("ma", 0, 2), "g1"), linked(media_clip("mb", 2, 2), "g2")}),
      zoom_track("z1", RippleMode::off, {linked(zoom_clip("zr", 0, 2), "g1")}),
  });
  const Lanes lanes = Lanes::read(p);
  // Look regions carrying the group come along too, in lane order (Look lanes before Sources).
  EXPECT_EQ(lanes.linked("ma"), (std::vector<std::string>{"zr", "sv", "ma"}));
  // Three ways to get one id back: a clip without a group, an id that no block carries, and a
  // group with one member.
  EXPECT_EQ(lanes.linked("solo"), std::vector<std::string>{"solo"});
  EXPECT_EQ(lanes.linked("nobody"), std::vector<std::string>{"nobody"});
  EXPECT_EQ(lanes.linked("mb"), std::vector<std::string>{"mb"});
}

}  // namespace
}  // namespace corvelin::app::timeline
