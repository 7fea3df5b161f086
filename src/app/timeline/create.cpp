/*
 * Adds zooms and layout changes to the timeline, by a drag on an empty part of their lane or at
 * the playhead. Both ways ask create::space for the free stretch around a time, which is bounded
 * by the take under it and by neighbouring blocks, or for the reason there is none. A drag goes
 * through start_create, update_create and finish_create, with its state held in gesture and
 * create_ghost reading it for drawing. The chosen range then passes through on_frames and added,
 * which builds the edit as a message; the project itself is not changed here.
 */
#include "app/timeline/create.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/timeline/timeline.h"
#include "core/model/project.h"

namespace corvelin::app::timeline {

namespace {

constexpr double touching = 1e-6;     // seconds between one block's end and the next one's start
constexpr double same_source = 1e-3;  // seconds of source time between two pieces of one recording
// Absorbs floating-point error in comparisons of seconds and speeds.
constexpr double slack = 1e-9;
constexpr double added_zoom_length = 1.5;
constexpr double added_zoom_level = 1.5;
// The count corresponds to 705,600,000 ticks a second.
constexpr Time added_zoom_ramp{423'360'000};  // 0.6 s

bool touches(const Block& earlier, const Block& later) {
  return std::abs(earlier.end_seconds() - later.start_seconds()) < touching;
}

// The later block plays on from the earlier one: same media, same speed, no jump in the source.
bool continues(const Block& earlier, const Block& later) {
  // Source time runs at the block's speed: a piece from source second 10 that lasts 4 s at speed 2
  // ends at 18, so the next must start within a millisecond of 18.
  return touches(earlier, later) && earlier.media && later.media && *earlier.media == *later.media &&
         std::abs(earlier.speed - later.speed) < slack &&
         std::abs(earlier.source_start + earlier.duration.seconds() * earlier.speed - later.source_start) < same_source;
}

// Names what ends a run at this join. Neighbours that play on from each other never get here,
// since take_run has already merged them.
Stop stop_between(const Block& earlier, const Block& later) {
  if (!touches(earlier, later)) return Stop::Edge;
  return earlier.media == later.media ? Stop::Cut : Stop::OtherTake;
}

std::string_view singular(BlockKind kind) { return kind == BlockKind::Layout ? "layout change" : "zoom"; }
std::string_view plural(BlockKind kind) { return kind == BlockKind::Layout ? "Layout changes" : "Zooms"; }

}  // namespace

namespace create {

// Finds the unbroken stretch of one recording under a time, in the first source video lane that
// has a block there. A time that is not a number fails the comparison with the block's end, so it
// finds nothing.
std::optional<TakeRun> take_run(const Lanes& lanes, double seconds) {
  for (const Lane& lane : lanes.lanes) {
    if (lane.group != Group::Sources || lane.kind != TrackKind::video) continue;
    const std::vector<Block>& blocks = lane.blocks;
    // Finds the first block starting after the time, so the one before it is the candidate. This
    // relies on blocks being sorted by start. With blocks 0-2 and 2-5, a time of 2 belongs to the
    // second.
    const auto after = std::upper_bound(blocks.begin(), blocks.end(), seconds,
                                        [](double t, const Block& b) { return t < b.start_seconds(); });
    if (after == blocks.begin()) continue;
    std::size_t first = static_cast<std::size_t>(after - blocks.begin()) - 1;
    if (!(seconds < blocks[first].end_seconds())) continue;
    std::size_t last = first;
    while (first > 0 && continues(blocks[first - 1], blocks[first])) --first;
    while (last + 1 < blocks.size() && continues(blocks[last], blocks[last + 1])) ++last;
    // A run that reaches the first or last block of its lane ends at an Edge; otherwise the
    // neighbour decides the kind of stop.
    return TakeRun{
        .start = blocks[first].start_seconds(),
        .end = blocks[last].end_seconds(),
        .start_stop = first == 0 ? Stop::Edge : stop_between(blocks[first - 1], blocks[first]),
        .end_stop = last + 1 == blocks.size() ? Stop::Edge : stop_between(blocks[last], blocks[last + 1]),
    };
  }
  return std::nullopt;
}

// Starts from the whole take run and narrows it to the nearest blocks on the lane, remembering
// what set each end. With a take from 0 to 10 and zooms at 1-3 and 6-8, a time of 4 gives 3 to 6,
// with Region at both ends. The checks run in order, so a locked lane is reported as locked even
// when the time is also occupied.
Room space(const Lanes& lanes, std::size_t lane_index, double seconds) {
  if (lane_index >= lanes.lanes.size() || !std::isfinite(seconds)) return NoRoom::NoTake;
  const Lane& lane = lanes.lanes[lane_index];
  if (lane.locked) return NoRoom::Locked;
  for (const Block& block : lane.blocks) {
    // A block's end is free, so a new region can start exactly where another stops.
    if (block.start_seconds() <= seconds && seconds < block.end_seconds()) return NoRoom::Occupied;
  }
  const std::optional<TakeRun> run = take_run(lanes, seconds);
  if (!run) return NoRoom::NoTake;
  Space space{.lo = run->start, .hi = run->end, .lo_stop = run->start_stop, .hi_stop = run->end_stop};
  for (const Block& block : lane.blocks) {
    if (block.end_seconds() > space.lo && block.end_seconds() <= seconds + slack) {
      space.lo = block.end_seconds();
      space.lo_stop = Stop::Region;
    }
    if (block.start_seconds() > seconds && block.start_seconds() < space.hi) {
      space.hi = block.start_seconds();
      space.hi_stop = Stop::Region;
    }
  }
  // The slack lets through a gap of exactly the shortest length that rounding has made a hair
  // smaller.
  if (space.hi - space.lo < shortest_new_region - slack) return NoRoom::TooShort;
  return space;
}

std::string refusal_words(NoRoom code, BlockKind kind, std::string_view lane_name) {
  switch (code) {
    case NoRoom::NoTake: return fmt::format("No media there: a {} goes over a take.", singular(kind));
    case NoRoom::TooShort:
      return fmt::format("Too short there: a {} needs at least {:.1f} s free in one take.", singular(kind),
                         shortest_new_region);
    case NoRoom::Occupied: return fmt::format("There's already a {} there. Select it to change it.", singular(kind));
    case NoRoom::Locked: break;
  }
  // Serves the locked case, the one answer that names the lane.
  return fmt::format("{} is locked.", lane_name);
}

std::optional<std::string> stop_words(Stop stop, BlockKind kind) {
  switch (stop) {
    // The end of the media needs no explanation, so callers must be ready for an empty result.
    case Stop::Edge: return std::nullopt;
    case Stop::OtherTake:
      return fmt::format("{} can't span two takes, so this one stops where the take does.", plural(kind));
    case Stop::Cut: return fmt::format("{} can't cross a cut, so this one stops at it.", plural(kind));
    case Stop::Region: break;
  }
  return fmt::format("{} can't overlap, so this one stops at the next.", plural(kind));
}

// Builds the edit for a zoom or a layout change; other block kinds give none. A zoom gets a fixed
// level, centre and ramps.
std::optional<Edit> add(const Project& project, BlockKind kind, Time start, Time duration) {
  const TimeRange range{start, duration};
  if (kind == BlockKind::Zoom) {
    return Edit{"Add Zoom",
                {AddZoomArgs{.range = range,
                             .level = added_zoom_level,
                             .center = corvelin::Point{0.5, 0.5},
                             .rampIn = added_zoom_ramp,
                             .rampOut = added_zoom_ramp}}};
  }
  if (kind != BlockKind::Layout) return std::nullopt;
  AddLayoutRegionArgs args{.range = range};
  const std::optional<LayoutChoice> choice = project.look ? project.look->defaultLayout : std::nullopt;
  // The project's default layout is used if it holds a preset or an arrangement; an empty choice
  // counts as none and gives a scene layout.
  if (choice && (choice->preset || choice->arrangement)) {
    args.preset = choice->preset;
    args.arrangement = choice->arrangement;
    args.kind = LayoutKind::custom;
  } else {
    args.kind = LayoutKind::scene;
  }
  return Edit{"Add Layout", {std::move(args)}};
}

}  // namespace create

namespace {

// The region on the frame grid when rounding leaves it long enough inside the stretch, else as drawn.
std::pair<double, double> on_frames(const Timeline& timeline, const Space& space, double start, double end) {
  // Rounding can step outside the stretch, so both ends are held inside it: if the stretch starts
  // at 1.01 and the nearest frame is 1.00, the start stays 1.01.
  const double lo = std::max(timeline.rounded(start).seconds(), space.lo);
  const double hi = std::min(timeline.rounded(end).seconds(), space.hi);
  if (hi - lo >= space.min - slack) return {lo, hi};
  return {start, end};
}

TimelineMsg added(const Project& project, BlockKind kind, std::pair<double, double> range, std::int64_t revision) {
  const Time from = Time::from_seconds(range.first);
  // The length is the difference of two converted times, so start plus length lands exactly on the
  // converted end.
  const std::optional<Edit> edit = create::add(project, kind, from, Time::from_seconds(range.second) - from);
  if (!edit) return msg::None{};
  return msg::Create{edit->batch(revision)};
}

}  // namespace

// Begins a drag even where there is no room, keeping the reason in drag.space so that
// finish_create can say it. The lane index must be valid, since block_kind reads that lane
// directly.
void Timeline::start_create(const OnLane& on, bool shift_key, bool command_key, double x, double y) {
  if (!shift_key) selection.clear();
  CreateDrag drag;
  drag.anchor = blade_time(command_key, on.t);
  drag.space = create::space(*lanes, on.lane, drag.anchor);
  drag.lane = on.lane;
  drag.press = Point{x, y};
  drag.revision = revision;
  drag.kind = block_kind(lanes->lanes[on.lane]);
  gesture = std::move(drag);
}

// Recomputes the drawn range from the fixed anchor on each pointer move, so nothing builds up
// between moves. Positions that are not finite are ignored and leave the last range standing.
void Timeline::update_create(bool command_key, double x, double y) {
  auto* drag = gesture ? std::get_if<CreateDrag>(&*gesture) : nullptr;
  if (drag == nullptr || !std::isfinite(x) || !std::isfinite(y)) return;
  if (!drag->moved) {
    // A press counts as a drag once it leaves the dead zone on either axis, and stays one if the
    // pointer comes back.
    if (std::abs(x - drag->press.x) < dead_zone && std::abs(y - drag->press.y) < dead_zone) return;
    drag->moved = true;
  }
  const auto* space = std::get_if<Space>(&drag->space);
  if (space == nullptr) return;
  const double t = t_within(x);
  const double time = blade_time(command_key, t);
  drag->snapped = snapping(command_key) && std::abs(time - t) > slack;
  drag->snap_at = time;
  drag->ready = true;
  // Orders anchor and pointer, holds both inside the stretch and enforces the minimum length. In a
  // stretch of 3 to 6 with a minimum of 0.5, an anchor at 5.9 and a pointer at 5.95 give a length
  // of 0.5, and the start slides back to 5.5 so that the end stays at 6.
  const double r = std::max(space->lo, std::min(drag->anchor, time));
  const double length =
      std::min(std::max(std::min(space->hi, std::max(drag->anchor, time)) - r, space->min), space->hi - space->lo);
  drag->start = std::min(r, space->hi - length);
  drag->end = drag->start + length;
  // Cleared on each move, so the explanation goes away once the pointer is back inside the
  // stretch.
  drag->stop.reset();
  if (time < space->lo - slack) {
    drag->stop = space->lo_stop;
  } else if (time > space->hi + slack) {
    drag->stop = space->hi_stop;
  }
}

std::optional<Timeline::Ghost> Timeline::create_ghost() const {
  // No ghost is drawn before the pointer leaves the dead zone, nor where there is no room.
  const auto* drag = gesture ? std::get_if<CreateDrag>(&*gesture) : nullptr;
  if (drag == nullptr || !drag->ready) return std::nullopt;
  return Ghost{drag->lane, drag->start, drag->end,
               drag->stop ? create::stop_words(*drag->stop, drag->kind) : std::nullopt};
}

// Must be called while gesture holds a CreateDrag. The release position is applied first, then the
// drag is copied out before gesture is cleared.
TimelineMsg Timeline::finish_create(bool command_key, double x, double y, Instant now) {
  update_create(command_key, x, y);
  const CreateDrag drag = std::get<CreateDrag>(*gesture);
  gesture.reset();
  // A plain click creates nothing and gives no refusal.
  if (!drag.moved) return msg::None{};
  const auto* space = std::get_if<Space>(&drag.space);
  if (space == nullptr) {
    const std::string name = drag.lane < lanes->lanes.size() ? lanes->lanes[drag.lane].name : "";
    say(create::refusal_words(std::get<NoRoom>(drag.space), drag.kind, name), now);
    return msg::None{};
  }
  if (!drag.ready) return msg::None{};
  // Being stopped is explained but doesn't prevent the region from being added.
  if (drag.stop) {
    if (auto words = create::stop_words(*drag.stop, drag.kind)) say(std::move(*words), now);
  }
  // The press's revision: a project changed underneath makes the commit refuse rather than land on it.
  return added(*project, drag.kind, on_frames(*this, *space, drag.start, drag.end), drag.revision);
}

// Adds to the first lane of the kind; without such a lane nothing happens and nothing is said. A
// layout change fills the whole free stretch, while a zoom takes a short piece of it.
TimelineMsg Timeline::add_at_playhead(BlockKind kind, Instant now) {
  if (kind != BlockKind::Zoom && kind != BlockKind::Layout) return msg::None{};
  std::optional<std::size_t> lane;
  for (std::size_t i = 0; i < lanes->lanes.size(); ++i) {
    if (block_kind(lanes->lanes[i]) == kind) {
      lane = i;
      break;
    }
  }
  if (!lane) return msg::None{};
  const Room room = create::space(*lanes, *lane, playhead);
  if (const auto* code = std::get_if<NoRoom>(&room)) {
    if (*code == NoRoom::NoTake) {
      say(fmt::format("No take at the playhead: move it over a take to add a {}.", singular(kind)), now);
    } else {
      say(create::refusal_words(*code, kind, lanes->lanes[*lane].name), now);
    }
    return msg::None{};
  }
  const Space& space = std::get<Space>(room);
  double start = space.lo;
  double end = space.hi;
  if (kind == BlockKind::Zoom) {
    const double length = std::min(std::max(space.min, added_zoom_length), space.hi - space.lo);
    // Starts at the playhead unless the zoom would run past the stretch: in 2 to 10 with the
    // playhead at 9.2, a length of 1.5 moves the start back to 8.5. A stretch shorter than that
    // length is filled whole.
    start = std::min(std::max(playhead, space.lo), space.hi - length);
    end = start + length;
  }
  return added(*project, kind, on_frames(*this, space, start, end), revision);
}

}  // namespace corvelin::app::timeline
