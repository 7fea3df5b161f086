#pragma once
// For tests: small lanes and paint inputs over a view of 10 px a second from 0 s, on a canvas 1000 px
// wide (100 s in view of 1,000 s of content), so that x = 10 × seconds.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/drawing.h"
#include "app/drawing/recorder.h"
#include "app/timeline/lanes.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view::testing {

inline timeline::Block block(std::string clip, double start, double duration, std::string label = "") {
  timeline::Block b;
  b.clip = std::move(clip);
  b.start = Time::from_seconds(start);
  b.duration = Time::from_seconds(duration);
  b.label = std::make_shared<const std::string>(std::move(label));
  return b;
}

inline timeline::Lane lane(std::string id, TrackKind kind, timeline::LaneRole role,
                           std::vector<timeline::Block> blocks) {
  timeline::Lane l;
  l.id = std::move(id);
  l.name = l.id;
  l.kind = kind;
  l.role = role;
  l.blocks = std::move(blocks);
  return l;
}

inline constexpr drawing::Rect kCanvas{0, 0, 1000, 300};

// Each lane gets a row 40 px high, one after another from the top of the rows.
inline PaintInputs inputs(std::vector<timeline::Lane> lanes, double zoom = 10) {
  PaintInputs in;
  auto all = std::make_shared<timeline::Lanes>();
  all->lanes = std::move(lanes);
  all->end = 1000;
  for (std::size_t i = 0; i < all->lanes.size(); ++i) {
    in.rows.push_back(timeline::Row{std::nullopt, i, 44.0 * static_cast<double>(i), 40});
  }
  in.lanes = std::move(all);
  in.viewport.duration = 1000 / 1.02;
  in.viewport.zoom = zoom;
  in.viewport.width = kCanvas.w;
  in.viewport.height = kCanvas.h;
  in.action_boxes = std::make_shared<std::vector<ActionBox>>();
  in.images_in_use = std::make_shared<std::set<std::string>>();
  return in;
}

// The viewport of the inputs with the canvas's size, as paint_lane is handed it.
inline timeline::Viewport view_of(const PaintInputs& in) {
  timeline::Viewport v = in.viewport;
  v.width = kCanvas.w;
  v.height = kCanvas.h;
  return v;
}

// The quads of one colour, alpha included.
inline std::vector<drawing::Quad> quads_in(const drawing::Recorder& r, drawing::Colour colour) {
  std::vector<drawing::Quad> out;
  for (const drawing::Quad& q : r.all<drawing::Quad>()) {
    if (q.fill.kind == drawing::Fill::Kind::solid && q.fill.colour == colour) out.push_back(q);
  }
  return out;
}

}  // namespace corvelin::app::timeline_view::testing
