#pragma once
// What the timeline panel shares with its pointer handlers, its painter and the rest of the editor, kept
// by the editor for its whole life: the cells the canvas fills while it lays out and paints (the surface's
// and the zoom slider's bounds, the paint times, the render chips' buttons, the thumbnails drawn), where a
// word selection started, whether the zoom slider is being dragged, the clip whose bar was closed, the
// clip under the pointer, and the render queue's per-clip states with what they are made from.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/timeline/render_entries.h"
#include "app/timeline/render_state.h"
#include "app/timeline/render_tracker.h"
#include "app/timeline_view/paint_inputs.h"
#include "ui/style/geometry.h"

namespace corvelin::app::editor {

// The paint-times list stops growing here.
inline constexpr std::size_t kMostPaintTimes = 200'000;

// Where a word selection being dragged started.
enum class WordPress : std::uint8_t { lane = 0, reading = 1, none = 2 };

using RenderStates = std::map<std::string, timeline::RenderState, std::less<>>;

class RefreshKept;

struct TimelinePanelState {
  std::shared_ptr<ui::Bounds> surface = std::make_shared<ui::Bounds>();  // window points, as last laid out
  std::shared_ptr<ui::Bounds> slider = std::make_shared<ui::Bounds>();
  std::shared_ptr<std::vector<float>> paint_times = std::make_shared<std::vector<float>>();  // ms
  std::shared_ptr<std::vector<float>> transcript_row_times = std::make_shared<std::vector<float>>();
  std::shared_ptr<std::vector<timeline_view::ActionBox>> render_hits =
      std::make_shared<std::vector<timeline_view::ActionBox>>();
  std::shared_ptr<std::set<std::string>> thumbnails = std::make_shared<std::set<std::string>>();

  WordPress word_press = WordPress::none;
  bool slider_drag = false;
  std::optional<std::string> bar_closed_for;
  std::optional<std::string> hovered_clip;

  // The render queue: the states the chips show, replaced whole by each refresh, the cache keys of each
  // clip with a state (what the chips' and the card's actions work on), the tracker that remembers each
  // clip's render from one refresh to the next, and the queue itself (tests hand in one of their own).
  std::shared_ptr<const RenderStates> render_states = std::make_shared<RenderStates>();
  std::map<std::string, std::vector<std::string>, std::less<>> render_keys;
  std::shared_ptr<timeline::RenderTracker> render_tracker = std::make_shared<timeline::RenderTracker>();
  std::shared_ptr<timeline::RenderQueueSeam> render_queue = timeline::RenderQueueSeam::shared();
  std::shared_ptr<RefreshKept> render_kept;  // what the last refresh made it from; made by the first
};

}  // namespace corvelin::app::editor
