#pragma once
// The 40 px strip across the top of the timeline: the select and blade tools, the ripple and snap
// switches, split at the playhead, the transcript lane's switch and Create, then (after whatever the panel
// puts at its end, the render-queue button) zoom out, the zoom slider, zoom in and fit. It is rebuilt every
// frame from `ToolbarState`; its handlers reach the editor through a weak handle and do nothing once it is
// gone. The buttons are marked in the named-mark registry under their ids for the scripted driver.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/drive/named_marks.h"
#include "core/time/time.h"
#include "ui/core/entity.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/style/geometry.h"

namespace corvelin {
struct Project;
}

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::timeline {
class Timeline;
}

namespace corvelin::app::editor {

class Editor;

struct ToolbarState {
  double slider = 0;  // the knob, 0..1
  bool blade = false;
  bool snap = false;
  bool ripple = false;
  bool transcript = false;  // the word lane shows
};

// The band above the tracks without and with the 30 px word lane.
inline constexpr double kBandPlain = 54;
inline constexpr double kBandWithWords = 84;

// The key words of the action's first shortcut ("Ctrl+K"); empty when it has none.
std::string key_hint(std::string_view action);

ui::Div timeline_toolbar(const ToolbarState& state, std::shared_ptr<drive::NamedMarks> marks,
                         std::shared_ptr<ui::Bounds> slider_bounds, std::optional<ui::AnyElement> trailing,
                         ui::WeakEntity<Editor> editor);

// The handlers' bodies. Zooming steps by 1.5 (in) and 2/3 (out) about the playhead; fit goes back to the
// whole timeline.
enum class ZoomStep { out, in, fit };
void zoom_step(Editor& e, ZoomStep step, ui::Context<Editor>& cx);
void toggle_ripple(Editor& e, ui::Context<Editor>& cx);
// Flips the "transcriptLane" setting (absent counts as shown), with or without a project; with one, the
// band above the tracks follows and the rows are laid out again.
void toggle_transcript_lane(Editor& e, ui::Context<Editor>& cx);
// Lays the timeline's rows out under a band of the height and keeps the vertical scroll within them.
void set_band(timeline::Timeline& t, double band);

// Where Create opens: on the primary clip when the selection is that clip alone or one link group;
// otherwise on the span of the selected clips (from the playhead for 5 s when none is selected), starting
// no earlier than 0, both times on the 48 kHz grid.
struct CreateTarget {
  std::optional<std::string> clip;
  Time start;
  Time duration;

  friend bool operator==(const CreateTarget&, const CreateTarget&) = default;
};
CreateTarget create_target(const Project& project, const timeline::Timeline& t, double playhead);
// The Create button: opens the Create panel on the target's clip, or on its span when there is no such clip.
void open_create_from_timeline(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
