#pragma once
// The 200 px column at the left of the timeline: a header per lane group that collapses it, and a row per
// lane with its colour, name and buttons (ripple mode, Auto Zoom and adding at the playhead on the zoom and
// layout lanes, hide or mute, lock). It is drawn from the timeline's own row layout, so it lines up with the
// lanes and scrolls with them; the band cover paints over rows scrolled under the ruler. Track changes go
// out as one-command batches through `Editor::apply_edit`.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/drive/named_marks.h"
#include "app/timeline/geometry.h"
#include "app/timeline/lanes.h"
#include "app/timeline/timeline_msg.h"
#include "ui/core/entity.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

class Editor;

struct HeaderInputs {
  double scroll = 0;
  double band = 54;
  const timeline::Rows* rows = nullptr;
  const timeline::Lanes* lanes = nullptr;
  bool sound_view = false;
  const std::set<timeline::Group>* collapsed = nullptr;
  bool auto_zoom_open = false;
};

// The 20 px icon button of a lane row, in the selected-chip face when active.
ui::Div lane_button(std::string id, std::string icon, bool active, std::string tip);

ui::Div track_headers(const HeaderInputs& in, std::shared_ptr<drive::NamedMarks> marks, ui::WeakEntity<Editor> editor);

// "1 track", "{} tracks".
std::string track_count(std::size_t lanes);

// Which of a lane's switches a header button flips.
enum class LaneSwitch { off, lock };
// The batch that flips the switch of the lane at the index ("Hide Track", "Unmute Track", "Lock Track"...);
// none when the index is stale or the lane shows no track.
timeline::TimelineMsg lane_switch(const timeline::Lanes& lanes, std::size_t lane, LaneSwitch which,
                                  std::int64_t revision);

}  // namespace corvelin::app::editor
