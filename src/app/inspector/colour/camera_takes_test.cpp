/*
 * Checks how camera takes are gathered, named, ordered and looked up, on small projects built in
 * memory. One fixture mixes real camera takes with near misses, so the listing has to test kind,
 * role and video presence together. The other tests build their own tracks, derive the take list
 * with camera_takes and pass that list into the playhead and clip lookups, as those functions take
 * it from the caller.
 */
#include "app/inspector/colour/camera_takes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/colour/testing/camera_media.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::colour::camera_takes_test {
namespace {

using namespace test_timeline;
using test_media::camera;
using test_media::production_take;

// Takes 3 (two files, B first in media order), 1 (rejected, graded), an unnumbered file, and items that
// are no camera takes: a screen recording, sound, a picture, a camera item without video.
Project studio() {
  // c1, c3 and c4 show med_a3 on two video tracks, which gives three clips and an earliest start
  // of 0. c5 shows med_b3 on an audio track and must not count.
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut,
             {media_clip("c1", 0, 2, "med_a3"), media_clip("c2", 4, 2, "med_one"), media_clip("c3", 8, 2, "med_a3")}),
       video("v2", "Overlay", RippleMode::cut, {media_clip("c4", 1, 2, "med_a3")}),
       audio("a1", "Mic", RippleMode::cut, {media_clip("c5", 0, 2, "med_b3")})});
  // Starting from an empty list makes the media order exactly the order of the pushes below.
  p.media.clear();
  p.media.push_back(camera("med_b3", "rec/B.mov"));
  p.media.push_back(camera("med_free", "loose.mov"));
  p.media.push_back(camera("med_a3", "rec/A.mov"));
  p.media.push_back(camera("med_one", "one.mov"));
  // back() is med_one only at this point, so the effect has to be added before the next push.
  p.media.back().look.push_back(Effect{"fx_1", "colorAdjust", true, {}});
  MediaItem screen = camera("med_screen", "screen.mov");
  screen.role = MediaRole::screen;
  // This one has the camera role but the audio kind, so a check of the role alone would let it in.
  MediaItem sound = MediaItem::with_id("med_sound", "voice.wav", MediaKind::audio, MediaRole::camera);
  MediaItem still = camera("med_still", "still.png");
  still.kind = MediaKind::image;
  MediaItem blind = camera("med_blind", "blind.mov");
  blind.hasVideo = false;
  for (MediaItem* item : {&screen, &sound, &still, &blind}) p.media.push_back(*item);
  p.production = Production{};
  // Take 3 is entered before take 1 and med_x has no media item, so the expected result needs
  // sorting by number and must leave out ids that exist only in the production.
  p.production->takes = {production_take(3, {"med_b3"}), production_take(3, {"med_a3"}),
                         production_take(1, {"med_x", "med_one"}, ProductionTakeStatus::rejected)};
  return p;
}

TEST(CameraTakes, ListsCameraItemsInTakeOrderWithUniqueNames) {
  const std::vector<CameraTake> takes = camera_takes(studio());
  struct Expected {
    std::string id, name, file;
    std::uint64_t clips;
    std::optional<double> first;
    bool rejected, graded;
  };
  const std::vector<Expected> expected = {
      {"med_one", "Take 1", "one.mov", 1, 4.0, true, true},
      {"med_a3", "Take 3 \u00b7 A.mov", "A.mov", 3, 0.0, false, false},
      {"med_b3", "Take 3 \u00b7 B.mov", "B.mov", 0, std::nullopt, false, false},
      {"med_free", "loose.mov", "loose.mov", 0, std::nullopt, false, false},
  };
  // Stops the test on a wrong count, since a longer result would index past the end of expected.
  ASSERT_EQ(takes.size(), expected.size());
  for (std::size_t i = 0; i < takes.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(takes[i].id, expected[i].id);
    EXPECT_EQ(takes[i].name, expected[i].name);
    EXPECT_EQ(takes[i].file, expected[i].file);
    EXPECT_EQ(takes[i].clips, expected[i].clips);
    EXPECT_EQ(takes[i].first_start, expected[i].first);
    EXPECT_EQ(takes[i].rejected, expected[i].rejected);
    EXPECT_EQ(takes[i].graded, expected[i].graded);
  }
}

// med_2 has no number, so its name is its file name "Take 2", which collides with the name that
// number 2 gives to med_1.
TEST(CameraTakes, ANameThatIsItsFileNameIsNeverExtended) {
  Project p = test_timeline::timeline({});
  p.media = {camera("med_2", "b/Take 2"), camera("med_1", "x.mov")};
  p.production = Production{};
  p.production->takes = {production_take(2, {"med_1"})};
  const std::vector<CameraTake> takes = camera_takes(p);
  ASSERT_EQ(takes.size(), 2u);
  // Both are called "Take 2"; the one named after its file keeps the name, the other gains its file.
  EXPECT_EQ(takes[0].name, "Take 2 \u00b7 x.mov");
  EXPECT_EQ(takes[1].name, "Take 2");
  // The production still numbers med_1, but the only media item left is a screen recording, so
  // nothing is listed.
  p.media = {camera("med_screen", "s.mov")};
  p.media[0].role = MediaRole::screen;
  EXPECT_TRUE(camera_takes(p).empty());
}

// At 1.5 both c1 and c2 cover the playhead and the earlier track wins. At 2.0 the clip s covers it
// but shows no take, so the search goes on to v2. The layout clip spans 0 to 10 with med_b and
// would change the answers at 0.5 and 5.0 if its track counted.
TEST(CameraTakes, TheTakeUnderThePlayheadSkipsEndsAndOtherTracks) {
  Project p = test_timeline::timeline({});
  // A track of another kind in the video list is skipped.
  p.videoTracks = TrackList(
      {layout_track("l1", RippleMode::cut, {media_clip("l", 0, 10, "med_b")}),
       video("v1", "Camera", RippleMode::cut, {media_clip("c1", 0, 2, "med_a"), media_clip("s", 2, 2, "med_s")}),
       video("v2", "Camera 2", RippleMode::cut, {media_clip("c2", 1, 4, "med_b")})});
  p.media = {camera("med_a", "a.mov"), camera("med_b", "b.mov")};
  const std::vector<CameraTake> takes = camera_takes(p);
  const std::vector<std::pair<double, std::optional<std::string>>> cases = {
      {0.5, "med_a"}, {1.5, "med_a"},      {2.0, "med_b"},  // c1 ends at 2 (exclusive), s is no take
      {4.5, "med_b"}, {5.0, std::nullopt}, {-1.0, std::nullopt}};
  for (const auto& [seconds, want] : cases) EXPECT_EQ(take_at(p, takes, seconds), want) << seconds;
  EXPECT_EQ(take_at(p, {}, 0.5), std::nullopt);
}

// The screen clip and the mic clip show no take themselves and reach med_a only through group g,
// which spans video and audio tracks.
TEST(CameraTakes, AClipFindsItsTakeDirectlyOrThroughItsLinkGroup) {
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut, {linked(media_clip("cam", 0, 2, "med_a"), "g")}),
       video("v2", "Screen", RippleMode::cut,
             {linked(media_clip("screen", 0, 2, "med_s"), "g"), media_clip("alone", 2, 2, "med_s")}),
       audio("a1", "Mic", RippleMode::cut, {linked(media_clip("mic", 0, 2, "med_m"), "g")})});
  p.media = {camera("med_a", "a.mov"), camera("med_s", "s.mov")};
  p.media[1].role = MediaRole::screen;
  const std::vector<CameraTake> takes = camera_takes(p);
  EXPECT_EQ(take_of_clip(p, takes, "cam"), "med_a");
  EXPECT_EQ(take_of_clip(p, takes, "screen"), "med_a");
  EXPECT_EQ(take_of_clip(p, takes, "mic"), "med_a");
  // This clip shows the same screen recording as the linked one but has no group to search.
  EXPECT_EQ(take_of_clip(p, takes, "alone"), std::nullopt);
  EXPECT_EQ(take_of_clip(p, takes, "nothing"), std::nullopt);
}

TEST(CameraTakes, ClipCountTexts) {
  EXPECT_EQ(clips_text(0), "not on the timeline");
  EXPECT_EQ(clips_text(1), "1 clip");
  EXPECT_EQ(clips_text(12), "12 clips");
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::camera_takes_test
