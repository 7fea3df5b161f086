// What the track headers' buttons send and how the group headers count.

#include "app/editor/timeline/track_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/json/json_value.h"

namespace corvelin::app::editor {
namespace {

// The one flag lands on "muted" for audio and on "hidden" for any other kind, and the other field
// stays false. This is the same split that lane_switch makes.
timeline::Lane lane(std::string id, TrackKind kind, bool flag, bool locked) {
  timeline::Lane l;
  l.id = std::move(id);
  l.name = "Lane";
  l.kind = kind;
  l.muted = kind == TrackKind::audio && flag;
  l.hidden = kind != TrackKind::audio && flag;
  l.locked = locked;
  return l;
}

TEST(TrackHeaders, SwitchesFlipTheTracksFlagUnderItsLabel) {
  timeline::Lanes lanes;
  // The cases refer to these lanes by position, 0 to 4, so a new lane belongs at the end. Index 9
  // must stay out of range.
  lanes.lanes = {lane("v1", TrackKind::video, false, false), lane("v2", TrackKind::video, true, true),
                 lane("a1", TrackKind::audio, false, false), lane("a2", TrackKind::audio, true, false),
                 lane("", TrackKind::video, false, false)};
  struct Case {
    std::size_t lane;
    LaneSwitch which;
    const char* label;  // none: nothing is sent
    const char* key;
    bool value;
  };
  const std::vector<Case> cases = {
      {0, LaneSwitch::off, "Hide Track", "hidden", true},
      {1, LaneSwitch::off, "Show Track", "hidden", false},
      {2, LaneSwitch::off, "Mute Track", "muted", true},
      {3, LaneSwitch::off, "Unmute Track", "muted", false},
      {0, LaneSwitch::lock, "Lock Track", "locked", true},
      {1, LaneSwitch::lock, "Unlock Track", "locked", false},
      {4, LaneSwitch::off, nullptr, "", false},   // a lane without a track
      {9, LaneSwitch::lock, nullptr, "", false},  // a stale index
  };
  for (const Case& c : cases) {
    // The revision 7 is checked again below, to show that it passes through unchanged.
    const timeline::TimelineMsg msg = lane_switch(lanes, c.lane, c.which, 7);
    const auto* edit = std::get_if<timeline::msg::Edit>(&msg);
    if (!c.label) {
      // The loop must move on here, because there is no edit for the checks below to read.
      EXPECT_FALSE(edit) << c.lane;
      continue;
    }
    // Asserted rather than expected, since the next lines dereference the pointer. A failure ends
    // the whole test, leaving later cases unrun.
    ASSERT_TRUE(edit) << c.label;
    EXPECT_EQ(edit->batch.label, c.label);
    EXPECT_EQ(edit->batch.author, "user");
    EXPECT_EQ(edit->batch.expectedRevision, 7);
    ASSERT_EQ(edit->batch.commands.size(), 1u);
    const auto* update = std::get_if<UpdateTrackArgs>(&edit->batch.commands[0].value);
    ASSERT_TRUE(update) << c.label;
    EXPECT_EQ(update->trackID, lanes.lanes[c.lane].id);
    // The whole patch is compared, so a second key sent along with the flag would fail too.
    JSONObject patch;
    patch.set(c.key, JSONValue(c.value));
    EXPECT_EQ(update->patch, JSONValue(std::move(patch))) << c.label;
  }
}

TEST(TrackHeaders, CountsReadInTheSingularForOne) {
  // Zero takes the plural; only exactly one is singular.
  EXPECT_EQ(track_count(0), "0 tracks");
  EXPECT_EQ(track_count(1), "1 track");
  EXPECT_EQ(track_count(3), "3 tracks");
}

}  // namespace
}  // namespace corvelin::app::editor
