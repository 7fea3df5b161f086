#pragma once
// A timeline over a real coordinator, at a fixed zoom, for driving gestures and committing what they
// hand back.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/timeline.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"

namespace corvelin::app::timeline::session {

// A real coordinator and the timeline following it, at a fixed zoom.
struct Session {
  ProjectCoordinator coordinator;
  Timeline t;
  std::vector<std::string> created;  // by the last commit

  // The default width is narrower than most fixtures at either test zoom, so the zoom holds.
  explicit Session(Project project, double pps = 100, double width = 400)
      : coordinator(std::move(project), 1), t(coordinator.snapshot().project, coordinator.revision()) {
    t.viewport.zoom = pps;
    t.viewport.width = width;
    t.viewport.height = 600;
    t.set_project(coordinator.snapshot().project, coordinator.revision(), Instant{});
  }

  Point at(std::string_view lane, double seconds) const {
    const auto point = t.point_on(lane, seconds);
    EXPECT_TRUE(point.has_value()) << lane;
    return point.value_or(Point{});
  }
  TimelineMsg press(Point p, bool shift = false, bool command = false) {
    return t.press(shift, command, Instant{}, p.x, p.y);
  }
  TimelineMsg drag(Point p, bool command = false) { return t.drag(false, command, Instant{}, p.x, p.y); }
  TimelineMsg release(Point p, bool command = false) { return t.release(false, command, Instant{}, p.x, p.y); }

  // Commits what a release handed back; the error's text, or "" when it landed.
  std::string commit(const TimelineMsg& message) {
    EditBatch batch;
    if (const auto* edit = std::get_if<msg::Edit>(&message)) {
      batch = edit->batch;
    } else if (const auto* made = std::get_if<msg::Create>(&message)) {
      batch = made->batch;
    } else {
      return "no edit";
    }
    EXPECT_EQ(batch.author, "user");
    const auto result = coordinator.apply(batch);
    if (!result) {
      t.refused(result.error(), Instant{});
      return result.error().to_string();
    }
    t.set_project(coordinator.snapshot().project, coordinator.revision(), Instant{});
    created = result->created_ids;
    return "";
  }
  // Someone else's edit landing underneath, between two pointer events.
  void agent_edit(EditBatch batch) {
    const auto result = coordinator.apply(std::move(batch));
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().to_string());
    t.set_project(coordinator.snapshot().project, coordinator.revision(), Instant{});
  }
  const Project& project() const { return *coordinator.snapshot().project; }
  const BlockDrag* block_drag() const { return t.gesture ? std::get_if<BlockDrag>(&*t.gesture) : nullptr; }
};

inline const Track& track(const Project& p, std::string_view id) {
  for (const Track* track : p.video_audio_and_look_tracks()) {
    if (track->id == id) return *track;
  }
  static const Track none;
  return none;
}

}  // namespace corvelin::app::timeline::session
