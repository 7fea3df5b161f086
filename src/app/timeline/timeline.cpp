/*
 * Keeps the timeline's state in step with the project snapshot it shows and answers geometry
 * questions about it. A new snapshot is read into lanes, the selection is pruned against them, and
 * lay_out then derives the rows, the content height and a scroll that fits. The lookups by clip or
 * lane name find a lane's index first and then ask the rows for that index, so a lane without a
 * row has no place on screen. Expiring state is compared with the `now` each caller passes in; no
 * clock is read here.
 */
#include "app/timeline/timeline.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/timeline/edits.h"
#include "app/timeline/quoted.h"
#include "core/editing/edit_error.h"
#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/review/review_log.h"

namespace corvelin::app::timeline {

namespace {

constexpr std::string_view drag_cancelled = "The timeline changed while you were dragging, so that drag was cancelled.";

// The letters come in the fixed order M, H, L, so a muted and locked lane gives "ML" and a lane
// with nothing set adds nothing.
std::string flags_of(const Lane& lane) {
  std::string flags;
  if (lane.muted) flags += 'M';
  if (lane.hidden) flags += 'H';
  if (lane.locked) flags += 'L';
  return flags;
}

}  // namespace

std::string_view tool_name(Tool tool) { return tool == Tool::Blade ? "Blade" : "Select"; }

// Zoom and layout tracks are decided by their kind alone. Video and audio leave the switch
// together and are told apart by ripple: cut gives a Take, every other mode a Floating block.
BlockKind block_kind(const Lane& lane) {
  switch (lane.kind) {
    case TrackKind::zoom: return BlockKind::Zoom;
    case TrackKind::layout: return BlockKind::Layout;
    case TrackKind::video:
    case TrackKind::audio: break;
  }
  return lane.ripple == RippleMode::cut ? BlockKind::Take : BlockKind::Floating;
}

Timeline::Timeline() : Timeline(std::make_shared<const Project>(), 0) {}

// The members are initialised in the order the class declares them, and `project` stands before
// `lanes` there because the lanes are read from it. A null snapshot becomes an empty project,
// since the other methods dereference both pointers unchecked.
Timeline::Timeline(std::shared_ptr<const Project> snapshot, std::int64_t revision)
    : project(snapshot ? std::move(snapshot) : std::make_shared<const Project>()),
      lanes(std::make_shared<const Lanes>(Lanes::read(*project))),
      review(std::make_shared<const review::Marks>()),
      revision(revision) {
  lay_out();
}

// Has to run after anything that changes the lanes, the sizing or the collapsed groups. The
// content height is stored before the scroll is limited, because max_scroll reads it. Sound sizing
// takes the available height and leaves the collapsed groups out of account.
void Timeline::lay_out() {
  const double available = viewport.height - viewport.rows_top;
  rows = sound_sizing ? Rows::lay_out_sound(*lanes, available) : Rows::lay_out(*lanes, collapsed);
  viewport.duration = lanes->end;
  viewport.content = rows.height;
  viewport.scroll = std::min(std::max(viewport.scroll, 0.0), max_scroll());
}

// Content of 314 in a view 200 high whose rows begin at 54 leaves 146 visible and 168 to scroll;
// content that fits gives 0.
double Timeline::max_scroll() const { return std::max(viewport.content - (viewport.height - viewport.rows_top), 0.0); }

void Timeline::set_project(std::shared_ptr<const Project> snapshot, std::int64_t new_revision, Instant now) {
  if (!snapshot) return;
  if (new_revision == revision && snapshot == project) return;
  // Any difference in revision cancels a block drag, while another snapshot object at the same
  // revision lets it go on. Region drawings and scrubs are kept in both cases.
  if (new_revision != revision && gesture && std::holds_alternative<BlockDrag>(*gesture)) {
    gesture.reset();
    say(std::string(drag_cancelled), now);
  }
  project = std::move(snapshot);
  revision = new_revision;
  lanes = std::make_shared<const Lanes>(Lanes::read(*project));
  // Needs the new lanes in place, as they decide which ids still exist. `primary` is not pruned,
  // so it can name a block that is gone.
  std::erase_if(selection, [&](const std::string& id) { return lanes->block_of(id) == nullptr; });
  lay_out();
}

// The marks are made against the project held at this moment, and set_project does not remake
// them.
void Timeline::set_review(const ReviewLog& log) {
  review = std::make_shared<const review::Marks>(review::Marks::make(log, *project));
}

void Timeline::set_sizing(bool sound) {
  if (sound == sound_sizing) return;
  sound_sizing = sound;
  lay_out();
}

void Timeline::toggle_collapsed(Group group) {
  // erase returns 0 when the group was not collapsed, and only then is it inserted.
  if (!collapsed.erase(group)) collapsed.insert(group);
  lay_out();
}

void Timeline::say(std::string text, Instant now) { notice = Notice{std::move(text), now + notice_time}; }

void Timeline::refused(const EditError& error, Instant now) { say(reason(error.to_string()), now); }

void Timeline::expire_notice(Instant now) {
  if (notice && now >= notice->expires) notice.reset();
}

bool Timeline::expire_flash(Instant now) {
  if (!flash) return false;
  if (now - flash->since >= flash_time) flash.reset();
  return true;
}

// The flash is set before the lane is looked for, so an unknown clip or one in a collapsed group
// still replaces the current flash but leaves the scroll alone.
void Timeline::flash_clip(std::string_view clip, Instant now) {
  flash = Flash{std::string(clip), now};
  for (std::size_t i = 0; i < lanes->lanes.size(); ++i) {
    const std::vector<Block>& blocks = lanes->lanes[i].blocks;
    if (std::none_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.clip == clip; })) continue;
    const Row* row = rows.row_of_lane(i);
    if (row == nullptr) return;
    const double visible = std::max(viewport.height - viewport.rows_top, 0.0);
    double scroll = viewport.scroll;
    // Scrolls by the least that shows the row. With 146 visible and scroll 0, a row from 226 to
    // 310 gives 310 - 146 = 164; a row at 112 then lies above the view and brings the scroll back
    // to 112.
    if (row->y < scroll) {
      scroll = row->y;
    } else if (row->y + row->height > scroll + visible) {
      scroll = row->y + row->height - visible;
    }
    viewport.scroll = std::min(std::max(scroll, 0.0), std::max(viewport.content - visible, 0.0));
    return;
  }
}

void Timeline::clear_selection() { selection.clear(); }

// The clip itself becomes primary, while the selection is whatever the lanes report as linked to
// it.
void Timeline::select_from_canvas(std::string_view clip) {
  primary = std::string(clip);
  const std::vector<std::string> linked = lanes->linked(clip);
  selection = std::set<std::string>(linked.begin(), linked.end());
}

// The ids are looked up in the current lanes, so the snapshot that contains them must be set
// first. When none of them names a block, the selection and primary stay as they were.
void Timeline::select_created(const std::vector<std::string>& ids) {
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (lanes->block_of(*it) == nullptr) continue;
    primary = *it;
    selection = {*it};
    return;
  }
}

// The box is in surface coordinates and is not cut to the view: x is negative for a block that
// starts left of it, and y can lie past the bottom.
std::optional<Box> Timeline::clip_box(std::string_view clip) const {
  for (std::size_t i = 0; i < lanes->lanes.size(); ++i) {
    for (const Block& block : lanes->lanes[i].blocks) {
      if (block.clip != clip) continue;
      const Row* row = rows.row_of_lane(i);
      if (row == nullptr) return std::nullopt;
      const double pps = viewport.pps();
      const double start = viewport.start();
      const double x = pps * (block.start_seconds() - start);
      return Box{x, viewport.rows_top + row->y - viewport.scroll, pps * (block.end_seconds() - start) - x, row->height};
    }
  }
  return std::nullopt;
}

// Gives the vertical middle of the row: one at 24 that is 30 high, with rows from 54 and no
// scroll, gives y = 93. The lane name must match exactly, case included.
std::optional<Point> Timeline::point_on(std::string_view lane_name, double seconds) const {
  for (std::size_t i = 0; i < lanes->lanes.size(); ++i) {
    if (lanes->lanes[i].name != lane_name) continue;
    const Row* row = rows.row_of_lane(i);
    if (row == nullptr) return std::nullopt;
    return Point{viewport.pps() * (seconds - viewport.start()),
                 viewport.rows_top + row->y - viewport.scroll + row->height / 2};
  }
  return std::nullopt;
}

std::string Timeline::describe() const {
  std::string lane_list;
  std::string empty;
  for (const Lane& lane : lanes->lanes) {
    // A lane without an id is listed under "empty". One that has an id but no blocks appears in
    // neither list.
    if (lane.id.empty()) {
      if (!empty.empty()) empty += ',';
      empty += lane.name;
    }
    if (lane.blocks.empty()) continue;
    if (!lane_list.empty()) lane_list += ' ';
    lane_list += fmt::format("{}[{}{}]x{} {:.2f}..{:.2f}", lane.name, word_of(lane.ripple), flags_of(lane),
                             lane.blocks.size(), lane.blocks.front().start_seconds(), lane.blocks.back().end_seconds());
  }
  std::string ghost = "none";
  // A region drawing outlives a new snapshot, so its lane index is checked against the current
  // lanes before it is used.
  if (const std::optional<Ghost> drawn = create_ghost(); drawn && drawn->lane < lanes->lanes.size()) {
    ghost = fmt::format("{} {:.2f}..{:.2f}", lanes->lanes[drawn->lane].name, drawn->start, drawn->end);
  }
  // The tests compare this text exactly. The notice is quoted so that a line break in it cannot
  // split the line.
  return fmt::format(
      "revision {} tool {} snap {} ripple {} selected {} playhead {:.2f} zoom {:.1f}pt/s from {:.2f} scroll "
      "{:.0f}/{:.0f} review {} notice {} | {} | primary {} ghost {} empty [{}]",
      revision, tool_name(tool), snap, ripple, selection.size(), playhead, viewport.pps(), viewport.start(),
      viewport.scroll, max_scroll(), review->edits.size(), timeline::quoted(notice ? notice->text : std::string_view{}),
      lane_list, primary.value_or("none"), ghost, empty);
}

// Rounds twice, first to Time's own grid and then to the frame. At 30 frames a second, 1/60 s is
// half a frame and goes up to frame 1. A frame rate of 0/0 leaves the time on the first grid.
Time Timeline::rounded(double seconds) const {
  const Time on_grid = Time::from_seconds(std::max(seconds, 0.0));
  return on_grid.rounded_to_frame(project->settings.frameRate);
}

}  // namespace corvelin::app::timeline
