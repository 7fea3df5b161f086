#include "app/editor/timeline_stand_in.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/project.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;

TEST(FirstLetterUpper, OnlyTheFirstCharacterByUnicodesRules) {
  const struct {
    std::string_view text;
    std::string_view upper;
  } cases[] = {
      {"", ""},
      {"not found: trk_1", "Not found: trk_1"},
      {"Already upper", "Already upper"},
      {"über alles", "Über alles"},      // two bytes, not a byte at a time
      {"ßtraße", "SStraße"},             // full upper-casing may lengthen it
      {"élan vital", "Élan vital"},
      {"1 clip", "1 clip"},
      {"\xff" "bad", "\xEF\xBF\xBD" "bad"},  // a bad byte becomes U+FFFD, the rest stays
  };
  for (const auto& c : cases) EXPECT_EQ(first_letter_upper(c.text), c.upper) << c.text;
}

TEST(StandInTimeline, AMessageShowsForFiveSecondsAndTheNewestWins) {
  StandInTimeline timeline;
  const StandInTimeline::Instant t{};
  timeline.say("First", t);
  timeline.say("Second", t + 1s);
  EXPECT_FALSE(timeline.expire(t + 5s + 999ms));
  EXPECT_EQ(timeline.describe(), "revision 0 message \"Second\"");
  EXPECT_TRUE(timeline.expire(t + 6s));
  EXPECT_FALSE(timeline.expire(t + 7s));
  EXPECT_EQ(timeline.describe(), "revision 0 message \"\"");
}

Clip clip(std::string id) {
  Clip c;
  c.id = std::move(id);
  return c;
}

TEST(StandInTimeline, ACreationSelectsTheLastClipItMade) {
  Project project = Project::create("Demo");
  Track video;
  video.id = "trk_v";
  video.clips = {clip("clip_a"), clip("clip_b")};
  project.videoTracks.push_back(video);
  StandInTimeline timeline;
  timeline.set_project(std::make_shared<const Project>(project), 4);
  EXPECT_EQ(timeline.revision(), 4);

  const struct {
    std::vector<std::string> created;
    std::vector<std::string> selection;
  } cases[] = {
      {{"mk_only"}, {}},                          // a marker alone: the selection stays
      {{"clip_a", "clip_b"}, {"clip_b"}},         // two clips: the second alone
      {{"clip_a", "mk_after"}, {"clip_a"}},       // the last that is a clip
      {{"trk_v"}, {"clip_a"}},                    // a track is no clip: unchanged from before
  };
  for (const auto& c : cases) {
    timeline.select_created(c.created);
    EXPECT_EQ(timeline.selection(), c.selection) << c.created.front();
  }
}

}  // namespace
}  // namespace corvelin::app::editor
