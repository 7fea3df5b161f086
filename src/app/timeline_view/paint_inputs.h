#pragma once
// One snapshot of everything the timeline surface draws from, assembled by the timeline panel just before
// it paints. It is read only, except for two cells the panel owns and the drawing fills: the thumbnail
// files in use and the clickable boxes of the render chips' actions.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/drawing.h"
#include "app/timeline/geometry.h"
#include "app/timeline/lane_media.h"
#include "app/timeline/lanes.h"
#include "app/timeline/render_state.h"
#include "app/timeline/review_marks.h"
#include "app/timeline_view/clock.h"
#include "app/timeline_view/matte_state.h"
#include "app/transcript_view/lane_row.h"

namespace corvelin::app::timeline_view {

// A gain change the sound inspector holds while it is being made: it stands in for the gain of every clip
// on the tracks and of the clips listed.
struct HeldGain {
  std::set<std::string> tracks;
  std::set<std::string> clips;
  double gain_db = 0;
};

// What sound mode adds.
struct SoundLanes {
  std::optional<HeldGain> held;
  std::map<std::string, double> loudness;  // LUFS by media id
};

struct CreateGhost {
  std::size_t lane = 0;
  double start = 0;  // seconds
  double end = 0;
};

// A chip's action and where it was drawn, in window coordinates.
struct ActionBox {
  std::string clip;
  timeline::RenderAction action = timeline::RenderAction::Stop;
  drawing::Rect rect;

  friend bool operator==(const ActionBox&, const ActionBox&) = default;
};

struct PaintInputs {
  timeline::Viewport viewport;  // its width and height are the canvas's when painting
  std::optional<double> snap;
  std::optional<double> blade;
  std::optional<timeline::Point> pointer;
  std::optional<std::pair<double, double>> focus_range;
  std::optional<CreateGhost> ghost;
  std::optional<std::set<std::string>> lit_lanes;  // graphics mode: the graphics tracks
  std::optional<transcript_view::LaneRow> lane_row;
  std::optional<SoundLanes> sound;
  std::vector<timeline::Row> rows;
  std::optional<std::string> flash_clip;
  float flash = 0;
  Clock clock;
  std::shared_ptr<const timeline::Lanes> lanes;
  std::shared_ptr<const timeline::review::Marks> marks;
  std::shared_ptr<const timeline::LaneMedia> media;
  std::shared_ptr<std::set<std::string>> images_in_use;
  std::shared_ptr<const std::map<std::string, timeline::RenderState, std::less<>>> render_states;
  std::shared_ptr<std::vector<ActionBox>> action_boxes;
  std::set<std::string, std::less<>> selection;
  std::map<std::string, MatteState, std::less<>> mattes;
  double playhead = 0;
  bool show_playhead = false;
  bool reduce_motion = false;
  // The canvas lies on its panel's own fill of the background colour, so the surface and the ruler need not
  // fill it again.
  bool backdrop = false;
};

}  // namespace corvelin::app::timeline_view
