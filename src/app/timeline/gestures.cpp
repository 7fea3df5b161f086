/*
 * Turns pointer events on the timeline into gestures, and gestures into messages for the caller. A
 * press hit-tests the point and starts a scrub, a block drag or the drawing of a region, or splits
 * at once with the Blade; drag updates the gesture in hand, and release takes it away and reports
 * the result. They all share the gesture, selection, pointer and viewport of Timeline. A block
 * drag only builds an Edit and previews it as a separate Project; the change itself goes out as a
 * batch stamped with a revision.
 */
#include "app/timeline/gestures.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "app/timeline/timeline.h"
#include "core/model/project.h"

namespace corvelin::app::timeline {

namespace {

constexpr std::string_view nothing_to_split = "Nothing to split there: that's the clip's edge.";
// Pointer positions come through x / pps sums, so a target a whole number of pixels away may sit a
// rounding error past the reach.
constexpr double reach_slack = 1e-9;
constexpr double autoscroll_margin = 24;
constexpr double autoscroll_step = 12;

// No screen is a billion pixels across; coordinates beyond that (or not numbers) come from a broken event
// and would only push times past what the edits can add up.
constexpr double farthest_pixel = 1e9;

// NaN fails both comparisons, so it is turned away together with infinities and oversized values.
bool finite(double x, double y) { return std::abs(x) <= farthest_pixel && std::abs(y) <= farthest_pixel; }

bool is_region_lane(const Lane& lane) { return lane.kind == TrackKind::zoom || lane.kind == TrackKind::layout; }

std::string locked_words(const Lane& lane) { return fmt::format("{} is locked.", lane.name); }

}  // namespace

// Needs the targets in ascending order, since the search is binary. At 64 px a second the reach is
// 6 / 64 = 0.09375 s; 2.9375 between targets at 2.875 and 3 is 0.0625 from each, and the strict
// comparison keeps the earlier.
std::optional<double> snap_time(const std::vector<double>& targets, double seconds, double pps) {
  if (!std::isfinite(seconds) || !(pps > 0) || !std::isfinite(pps)) return std::nullopt;
  const double reach = snap_reach / pps + reach_slack;
  const auto next = std::lower_bound(targets.begin(), targets.end(), seconds);
  std::optional<double> best;
  if (next != targets.begin() && seconds - *(next - 1) <= reach) best = *(next - 1);
  if (next != targets.end() && *next - seconds <= reach && (!best || *next - seconds < seconds - *best)) best = *next;
  return best;
}

double Timeline::blade_time(bool command, double seconds) const {
  if (snapping(command)) {
    const SnapTargets targets = SnapTargets::make(*lanes, {}, playhead);
    if (const auto snapped = snap_time(targets.times, seconds, viewport.pps())) return *snapped;
  }
  return rounded(seconds).seconds();
}

// Stops a scrub at the visible ends when the pointer leaves the surface. A negative width counts
// as 0, because std::clamp needs its bounds in order.
double Timeline::t_within(double x) const { return viewport.t_of(std::clamp(x, 0.0, std::max(viewport.width, 0.0))); }

TimelineMsg Timeline::press(bool shift_key, bool command_key, Instant now, double x, double y) {
  if (!finite(x, y)) return msg::None{};
  // Set before the hit is dispatched: press_block reads the press position back from pointer.
  pointer = Point{x, y};
  shift = shift_key;
  command = command_key;
  const Hit under = hit(*lanes, rows, viewport, x, y);
  // A press always replaces what a lost button-up left behind.
  gesture.reset();
  if (const auto* ruler = std::get_if<OnRuler>(&under)) {
    gesture = ScrubGesture{};
    return msg::Scrub{Time::from_seconds(ruler->t)};
  }
  if (const auto* on = std::get_if<OnBlock>(&under)) return press_block(*on, shift_key, command_key, now);
  if (const auto* on = std::get_if<OnLane>(&under);
      on && tool == Tool::Select && is_region_lane(lanes->lanes[on->lane])) {
    start_create(*on, shift_key, command_key, x, y);
    return msg::None{};
  }
  if (!shift_key) selection.clear();
  return msg::None{};
}

// The Blade acts at once and leaves no gesture and no selection change. The Select tool changes
// the selection but makes no edit; it stores what measure needs and what a plain click must still
// do at the release.
TimelineMsg Timeline::press_block(const OnBlock& on, bool shift_key, bool command_key, Instant now) {
  const Lane& lane = lanes->lanes[on.lane];
  const Block& block = lane.blocks[on.block];
  if (tool == Tool::Blade) {
    if (is_region_lane(lane)) {
      say(fmt::format("{} regions don't split. Trim or delete them.", lane.name), now);
      return msg::None{};
    }
    if (lane.locked) {
      say(locked_words(lane), now);
      return msg::None{};
    }
    const Time at = Time::from_seconds(blade_time(command_key, on.t));
    // Strictly inside on both sides, since a cut on an edge would leave an empty piece: a block
    // from 2 to 4 s can be cut at 3 but not at 2 or 4.
    if (block.start < at && at < block.start + block.duration) return msg::Edit{split(block.clip, at).batch(revision)};
    say(std::string(nothing_to_split), now);
    return msg::None{};
  }

  BlockDrag drag;
  drag.kind = block_kind(lane);
  drag.clip = block.clip;
  primary = block.clip;
  const std::vector<std::string> group = lanes->linked(block.clip);
  if (selection.contains(block.clip)) {
    // The selection waits for the release so that all of it can be dragged. With b1, s1 and m1
    // selected and s1 linked to m1, a plain click on s1 compares 3 with a group of 2 and narrows;
    // with only the pair selected it keeps.
    drag.click = shift_key ? Click::Deselect : selection.size() <= group.size() ? Click::Keep : Click::Narrow;
  } else {
    if (!shift_key) selection.clear();
    selection.insert(group.begin(), group.end());
    drag.click = Click::Keep;
  }
  const Time anchor = on.edge == Edge::End ? block.start + block.duration : block.start;
  // Added back in measure so the block doesn't jump to the pointer. Pressing a block that starts
  // at 1 s at 1.5 s gives -0.5, so a pointer at 2.37 s puts its start at 1.87.
  drag.grab = anchor.seconds() - on.t;
  drag.moving = {block.clip};
  if (on.edge == Edge::Body && drag.kind == BlockKind::Floating) {
    // The selection is a set; selection order is its order.
    for (const std::string& id : selection) {
      if (id == block.clip) continue;
      const Lane* holder = lanes->lane_of(id);
      if (holder == nullptr || block_kind(*holder) != BlockKind::Floating) continue;
      drag.moving.push_back(id);
    }
  }
  std::set<std::string> excluded;
  for (const std::string& id : drag.moving) {
    // The moving clips and those linked to them can't be targets, or the drag would snap to the
    // places they are leaving.
    for (std::string& linked : lanes->linked(id)) excluded.insert(std::move(linked));
  }
  drag.targets = SnapTargets::make(*lanes, excluded, playhead).times;
  drag.revision = revision;
  drag.lane = on.lane;
  drag.origin = block.start;
  drag.length = block.duration;
  drag.press = Point{pointer->x, pointer->y};
  drag.edge = on.edge;
  gesture = std::move(drag);
  return msg::None{};
}

TimelineMsg Timeline::drag(bool shift_key, bool command_key, Instant, double x, double y) {
  if (!finite(x, y)) return msg::None{};
  pointer = Point{x, y};
  shift = shift_key;
  command = command_key;
  if (!gesture) return msg::None{};
  if (std::holds_alternative<BlockDrag>(*gesture)) {
    update_drag(command_key, x, y);
  } else if (std::holds_alternative<CreateDrag>(*gesture)) {
    update_create(command_key, x, y);
  } else {
    return msg::Scrub{Time::from_seconds(t_within(x))};
  }
  return msg::None{};
}

void Timeline::update_drag(bool command_key, double x, double y) {
  auto* drag = gesture ? std::get_if<BlockDrag>(&*gesture) : nullptr;
  if (drag == nullptr) return;
  if (!drag->moved) {
    if (std::abs(x - drag->press.x) < dead_zone && std::abs(y - drag->press.y) < dead_zone) return;
    // Stays set for the rest of the gesture, so coming back to the press point is measured as a
    // drag and not taken for a click.
    drag->moved = true;
  }
  measure(*drag, command_key, x, y);
}

// Works the edit out afresh from the press data and the current pointer, so rounding doesn't add
// up over many events. It writes only into drag; the project and the lanes stay as they are.
void Timeline::measure(BlockDrag& drag, bool command_key, double x, double y) const {
  if (drag.lane >= lanes->lanes.size()) return;
  const Lane& lane = lanes->lanes[drag.lane];
  if (lane.locked) {
    drag.edit.reset();
    drag.refusal = locked_words(lane);
    return;
  }
  const double pps = viewport.pps();
  const double w = drag.grab + viewport.t_of(x);
  const bool snaps = snapping(command_key);
  std::optional<Edit> next;
  if (drag.edge != Edge::Body) {
    const bool end_edge = drag.edge == Edge::End;
    Time to = rounded(w);
    drag.snapped = false;
    if (const auto target = snaps ? snap_time(drag.targets, w, pps) : std::nullopt) {
      to = Time::from_seconds(*target);
      drag.snapped = true;
      drag.snap_at = *target;
    }
    if (const auto limits = trim_limits(*project, drag.kind, drag.clip, end_edge)) {
      // The std::max keeps the bounds in order when the limits cross; the first limit wins then.
      const Time clamped = std::clamp(to, limits->first, std::max(limits->first, limits->second));
      if (clamped != to) drag.snapped = false;
      to = clamped;
    }
    next = trim_rippling(*project, drag.kind, drag.clip, end_edge, to, ripple);
  } else if (drag.kind == BlockKind::Take) {
    next = measure_take_move(drag, command_key, w);
  } else {
    Time at = rounded(w);
    drag.snapped = false;
    if (snaps) {
      const double length = drag.length.seconds();
      // The start is tried first, and the end only if the start finds no target. A 0.5 s clip
      // whose end comes to 2.97 s near a target at 3 then starts at 2.5, while the snap line goes
      // to 3.
      std::optional<double> start;
      if (const auto target = snap_time(drag.targets, w, pps)) {
        start = *target;
        drag.snap_at = *target;
      } else if (const auto end_target = snap_time(drag.targets, w + length, pps)) {
        start = *end_target - length;
        drag.snap_at = *end_target;
      }
      if (start) {
        drag.snapped = true;
        at = Time::from_seconds(std::max(*start, 0.0));
      }
    }
    if (drag.kind == BlockKind::Zoom || drag.kind == BlockKind::Layout) {
      if (at != drag.origin) {
        next = drag.kind == BlockKind::Zoom ? zoom_range(drag.clip, at, drag.length)
                                            : layout_range(drag.clip, at, drag.length);
      }
    } else {
      Time delta = at - drag.origin;
      // A clip that would start before 0 raises the shared delta, so the earliest one decides and
      // the spacing is kept. With starts at 1 and 5 s and a delta of -3, the first makes it -1 and
      // the clips land on 0 and 4.
      for (const std::string& id : drag.moving) {
        const Block* block = lanes->block_of(id);
        if (block != nullptr && block->start + delta < Time{}) delta = Time{} - block->start;
      }
      std::optional<std::string> target;
      if (drag.moving.size() == 1) {
        const double ry = y - viewport.rows_top + viewport.scroll;
        for (const Row& row : rows.rows) {
          if (!(row.y <= ry && ry < row.y + row.height + row_gap)) continue;
          if (row.is_lane() && row.lane != drag.lane && row.lane < lanes->lanes.size()) {
            const Lane& over = lanes->lanes[row.lane];
            const bool same_kind =
                over.kind == lane.kind && (lane.kind == TrackKind::video || lane.kind == TrackKind::audio);
            // A lane that fails this leaves target empty, so the clip can still move in time on
            // its own track.
            if (same_kind && over.ripple != RippleMode::cut && !over.locked && !over.id.empty()) target = over.id;
          }
          break;
        }
      }
      next = move_follow(drag.moving, delta, target);
    }
  }

  if (!next) {
    drag.preview_lanes.reset();
    drag.preview_project.reset();
    drag.refusal.reset();
    drag.edit.reset();
    return;
  }
  // Many pointer positions round to one frame and give an equal edit; the preview or refusal
  // worked out for it still holds.
  if (drag.edit == next) return;
  auto previewed = preview(*project, next->commands);
  if (previewed) {
    auto edited = std::make_shared<const Project>(std::move(previewed).value());
    drag.preview_lanes = std::make_shared<const Lanes>(Lanes::read(*edited));
    drag.preview_project = std::move(edited);
    drag.refusal.reset();
  } else {
    drag.refusal = previewed.error();
  }
  // Stored even when refused, so the check above covers refused edits too. Release therefore looks
  // at refusal before edit.
  drag.edit = std::move(next);
}

// The leading edge picks the place: the start when dragged earlier, the end when dragged later. A
// take from 0 to 2 s dragged 1.7 s later has its end at 3.7, and between cuts at 2 and 4 it goes
// to 4. Command takes the frame under that edge instead.
std::optional<Edit> Timeline::measure_take_move(BlockDrag& drag, bool command_key, double w) const {
  const Time origin = drag.origin;
  const Time finish = drag.origin + drag.length;
  const bool earlier = w < origin.seconds();
  const double p = earlier ? w : w + drag.length.seconds();
  Time to;
  if (command_key) {
    to = rounded(p);
    drag.snapped = false;
  } else {
    std::vector<Time> candidates;
    for (const Block& block : lanes->lanes[drag.lane].blocks) {
      for (const Time point : {block.start, block.start + block.duration}) {
        if (earlier ? point <= origin : point >= finish) candidates.push_back(point);
      }
    }
    // The take's own edge makes sure front() has something to return, and lets a short drag come
    // to nothing.
    candidates.push_back(earlier ? origin : finish);
    if (earlier) candidates.push_back(Time{});
    to = candidates.front();
    double nearest = std::abs(to.seconds() - p);
    for (const Time candidate : candidates) {
      const double distance = std::abs(candidate.seconds() - p);
      if (distance < nearest) {
        nearest = distance;
        to = candidate;
      }
    }
    drag.snapped = true;
    drag.snap_at = to.seconds();
  }
  return move_take(drag.origin, drag.length, to);
}

TimelineMsg Timeline::release(bool shift_key, bool command_key, Instant now, double x, double y) {
  shift = shift_key;
  command = command_key;
  // Unlike press and drag, a release with broken coordinates still counts; ignoring it would leave
  // the gesture running.
  if (!finite(x, y)) {
    x = pointer ? pointer->x : 0;
    y = pointer ? pointer->y : 0;
  }
  if (!gesture) return msg::None{};
  Gesture ended = std::move(*gesture);
  gesture.reset();
  if (std::holds_alternative<ScrubGesture>(ended)) return msg::EndScrub{};
  if (std::holds_alternative<CreateDrag>(ended)) {
    // finish_create is given only the pointer position, so the gesture goes back for it to find.
    gesture = std::move(ended);
    return finish_create(command_key, x, y, now);
  }
  BlockDrag& drag = std::get<BlockDrag>(ended);
  if (drag.moved) {
    // The button may come up where no drag event was reported, so the edit is measured once more
    // at that point.
    measure(drag, command_key, x, y);
    if (drag.refusal) {
      say(*drag.refusal, now);
      return msg::None{};
    }
    if (!drag.edit) return msg::None{};
    return msg::Edit{drag.edit->batch(drag.revision)};
  }
  const std::vector<std::string> group = lanes->linked(drag.clip);
  switch (drag.click) {
    case Click::Deselect:
      for (const std::string& id : group) selection.erase(id);
      break;
    case Click::Narrow: selection = std::set<std::string>(group.begin(), group.end()); break;
    case Click::Keep: break;
  }
  return msg::None{};
}

// A scrub, or a drag that has moved, decides the shape wherever the pointer is; a press that
// hasn't moved falls through to what lies under it.
CursorKind Timeline::cursor() const {
  if (gesture) {
    if (std::holds_alternative<ScrubGesture>(*gesture)) return CursorKind::Resize;
    if (const auto* create = std::get_if<CreateDrag>(&*gesture); create && create->moved) return CursorKind::Crosshair;
    if (const auto* drag = std::get_if<BlockDrag>(&*gesture); drag && drag->moved) {
      return drag->edge == Edge::Body ? CursorKind::Grab : CursorKind::Resize;
    }
  }
  if (!pointer) return CursorKind::Default;
  const Hit under = hit(*lanes, rows, viewport, pointer->x, pointer->y);
  if (std::holds_alternative<OnRuler>(under)) return CursorKind::Resize;
  if (const auto* on = std::get_if<OnBlock>(&under)) {
    const bool region = is_region_lane(lanes->lanes[on->lane]);
    if (tool == Tool::Select) return on->edge == Edge::Body ? CursorKind::Default : CursorKind::Resize;
    return region ? CursorKind::Default : CursorKind::Crosshair;
  }
  if (const auto* on = std::get_if<OnLane>(&under);
      on && tool == Tool::Select && is_region_lane(lanes->lanes[on->lane])) {
    return CursorKind::Crosshair;
  }
  return CursorKind::Default;
}

std::optional<double> Timeline::blade_line() const {
  if (tool != Tool::Blade || gesture || !pointer) return std::nullopt;
  const Hit under = hit(*lanes, rows, viewport, pointer->x, pointer->y);
  const auto* on = std::get_if<OnBlock>(&under);
  if (on == nullptr || is_region_lane(lanes->lanes[on->lane])) return std::nullopt;
  return blade_time(command, on->t);
}

// Returns true when the view moved. It needs a set zoom, a drag past the dead zone and a pointer
// near the left or right side.
bool Timeline::autoscroll() {
  const auto* drag = gesture ? std::get_if<BlockDrag>(&*gesture) : nullptr;
  if (drag == nullptr || !drag->moved || !pointer || !viewport.zoom) return false;
  double step = 0;
  if (pointer->x < autoscroll_margin) {
    step = -autoscroll_step;
  } else if (pointer->x > viewport.width - autoscroll_margin) {
    step = autoscroll_step;
  } else {
    return false;
  }
  const double pps = viewport.pps();
  const double start = viewport.start();
  const double last = std::max(viewport.span() - viewport.width / pps, 0.0);
  const double from = std::clamp(start + step / pps, 0.0, last);
  if (!std::isfinite(from)) return false;
  // Stored even when nothing scrolls, which brings a from outside the range back to the start
  // actually in effect.
  viewport.from = from;
  if (from == start) return false;
  // The pointer stands still but the time under it has changed, so the drag is measured again.
  update_drag(command, pointer->x, pointer->y);
  return true;
}

}  // namespace corvelin::app::timeline
