#pragma once
// The render queue as the timeline shows it. On every build of the panel the graphics of the playing
// composition are read from the render queue, clip by clip; each graphic clip gets its render state (the
// chip on the clip), a row of the render card and the cache keys its actions work on; the card's clip is
// dropped once it has no state, and the chips' buttons drawn in the last paint are entered in the
// named-mark registry ("render-stop-{clip}" and so on) for the scripted driver. Then the toolbar's
// render-queue button is made when there is something to show.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/drive/named_marks.h"
#include "app/editor/timeline_panel_state.h"
#include "app/render_view/render_ui.h"
#include "app/timeline/lanes.h"
#include "app/timeline/render_entries.h"
#include "app/timeline/render_input.h"
#include "app/timeline/render_state.h"
#include "app/timeline/render_tracker.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::graphics_renderer {
struct GraphicsRenderer;
}

namespace corvelin::app::editor {

class Editor;

// The mark word of each action: "render-stop", "render-retry", "render-start", "renderer-download",
// "renderer-not-now".
std::string_view mark_word(timeline::RenderAction action);

// Drops every chip mark and enters the hits of the last paint under "{word}-{clip}".
void mark_render_hits(drive::NamedMarks& marks, const std::vector<timeline_view::ActionBox>& hits);

// Why the graphics renderer add-on is missing, with its question; none when nothing can be downloaded.
std::optional<std::pair<std::string, timeline::AddonNeed>> renderer_need(
    const graphics_renderer::GraphicsRenderer& renderer);

// Rendering rows first, then by start; equal ones keep their order.
void sort_rows(std::vector<render_view::RenderRow>& rows);

// Whether the chips still move at `now`: something waits, renders or was just made.
bool render_animating(const TimelinePanelState& panel, std::chrono::steady_clock::time_point now);

// One refresh from the entries of the graphic clips: their states, the card's rows in order and each
// state's cache keys; the tracker remembers the renders it saw and forgets clips no longer listed.
struct RefreshInputs {
  const std::map<std::string, timeline::ClipEntries, std::less<>>& entries;
  const timeline::Lanes* lanes = nullptr;  // where the clips lie, when known
  double playhead = 0;                     // seconds
  double pps = 0;                          // the view's zoom
  std::optional<std::pair<std::string, timeline::AddonNeed>> need;
  bool reduce_motion = false;
  std::chrono::steady_clock::time_point now;
};
struct Refreshed {
  RenderStates states;
  std::vector<render_view::RenderRow> rows;
  std::map<std::string, std::vector<std::string>, std::less<>> keys;
};
Refreshed refresh_states(const RefreshInputs& in, timeline::RenderTracker& tracker);

// What one refresh keeps for the next. A refresh depends on nothing but its inputs and what the tracker
// tells of each clip, so when the entries, the lanes, the playhead, the zoom, the renderer's need and the
// motion setting are as they were and the tracker tells the same of every clip, what the last refresh made
// is kept rather than made again.
class RefreshKept {
 public:
  // Refreshes from `in`, whose lanes `holder` keeps alive (so a new set of lanes is never taken for the
  // last one); `entries_changed` tells whether the entries differ from the last refresh's. True when the
  // refresh was made again, false when the last one stands.
  bool refresh(const RefreshInputs& in, std::shared_ptr<const timeline::Lanes> holder, bool entries_changed,
               timeline::RenderTracker& tracker);

  // The last refresh's states, shared with whoever shows them; its rows and keys.
  const std::shared_ptr<const RenderStates>& states() const { return states_; }
  const std::vector<render_view::RenderRow>& rows() const { return rows_; }
  const std::map<std::string, std::vector<std::string>, std::less<>>& keys() const { return keys_; }
  // How many clips the last refresh had entries for.
  std::size_t clips() const { return observed_.size(); }

  timeline::KeptEntries entries;

 private:
  const timeline::Lanes* lanes_ = nullptr;
  std::shared_ptr<const timeline::Lanes> holder_;
  double playhead_ = 0;
  double pps_ = 0;
  std::optional<std::pair<std::string, timeline::AddonNeed>> need_;
  bool reduce_motion_ = false;
  std::vector<timeline::RenderTracker::Observed> observed_;  // in the entries' order
  std::shared_ptr<const RenderStates> states_;
  std::vector<render_view::RenderRow> rows_;
  std::map<std::string, std::vector<std::string>, std::less<>> keys_;
  bool made_ = false;
};

void render_refresh(Editor& e, std::chrono::steady_clock::time_point now);
// The toolbar's button; none when there is nothing to show.
std::optional<ui::AnyElement> render_button(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
