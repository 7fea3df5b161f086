// Measuring where graphics' text fields lie, one graphic at a time, in the background. Each frame in
// Graphics mode the tick first opens the box a double click waits for, once that graphic's boxes are in
// for its current key, then picks the next graphic to measure: the one the double click waits for, the
// focused clip, then the graphics under the playhead. Results are kept per clip under the key they were
// made for, failures too, so a graphic is measured again only when its composition, values or kit change.

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/ops/graphics/graphic_updates.h"
#include "app/controls/view_tasks.h"
#include "app/graphics_mode/measure_key.h"
#include "app/graphics_mode/template_boxes.h"
#include "app/graphics_mode_view/canvas_text.h"
#include "app/graphics_mode_view/field_measurer.h"
#include "app/graphics_mode_view/graphics_mode_host.h"
#include "app/graphics_mode_view/graphics_mode_view.h"
#include "app/host/engine_host.h"
#include "app/open_project/open_project.h"
#include "core/composition/composition_variables.h"
#include "core/files/project_folder.h"
#include "core/json/writer.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/core/app.h"

namespace corvelin::app::graphics_mode_view {
namespace {

// The order of the list is the priority, since the tick starts on the first clip that needs
// measuring. A clip can qualify more than once, so the set lets only its first mention through:
// with A waiting for a click, A focused, and A and B under the playhead, the list is A, B.
std::vector<std::string> measure_candidates(const canvas::GraphicsUi& g, const OpenProject& open,
                                            const Project& project) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto add = [&](const std::string& id) {
    if (seen.insert(id).second) out.push_back(id);
  };
  if (g.pending) add(g.pending->clip);
  const timeline::Timeline& timeline = open.timeline;
  // The primary clip counts as focused only while it is still in the selection, so a leftover
  // primary is passed over.
  if (timeline.primary && timeline.selection.contains(*timeline.primary)) add(*timeline.primary);
  // While there is a player its transport gives the time, and the timeline's own playhead is used
  // only without one.
  const Time at =
      open.player ? player::Player::current_time(open.player->transport()) : Time::from_seconds(timeline.playhead);
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      // The end is exclusive: a clip starting at 2 s and lasting 3 s counts at 2 s but not at 5 s,
      // so at a cut only the later clip is taken.
      if (clip.enabled && clip.start <= at && at < clip.start + clip.duration) add(clip.id);
    }
  }
  return out;
}

// The job of measuring the clip, when it is a template graphic whose source reads.
std::optional<std::pair<MeasureJob, graphic_templates::GraphicTemplate>> job_for(const OpenProject& open,
                                                                                 const std::string& clip) {
  if (!open.snapshot || !open.host) return std::nullopt;
  const auto placed = graphics::placed_template(*open.snapshot, clip);
  if (!placed) return std::nullopt;
  const auto* graphic = std::get_if<GraphicContent>(&placed->first->content.value);
  if (!graphic) return std::nullopt;
  const auto source = composition::VisualSource::of(*graphic);
  if (!source) return std::nullopt;
  MeasureJob job;
  job.clip = clip;
  job.project_folder = project_folder::ProjectFolder::from_project_file(open.host->twin_url()).folder();
  job.composition = source->composition;
  job.variables = to_compact(composition::variables_json(*graphic));
  for (auto& [index, selector] : graphics_mode::selectors(placed->second->fields)) job.selectors.push_back(selector);
  job.project = open.snapshot;
  std::error_code error;
  // The error code overload reports a failure instead of throwing, and the job then falls back to
  // a fixed folder.
  job.scratch_parent = std::filesystem::temp_directory_path(error);
  if (error) job.scratch_parent = "/tmp";
  // The template is copied out of the snapshot because it is needed again when the measurement
  // ends, by which time the project may hold another snapshot.
  return std::pair{std::move(job), *placed->second};
}

// Files the result under the key the job was started with, not the graphic's key at this moment.
// If the graphic changed while it was being measured, the tick finds that the two keys differ and
// measures it again.
void measurement_done(GraphicsModeView& view, std::uint64_t opening, const std::string& clip, const std::string& key,
                      const graphic_templates::GraphicTemplate& graphic, Result<MeasuredBoxes, std::string> result,
                      std::chrono::steady_clock::time_point started, GraphicsModeHost& host) {
  OpenProject* open = host.open_project();
  // A project closed or replaced meanwhile: the result is nobody's.
  if (!open || open->opening != opening) return;
  canvas::GraphicsUi& g = view.ui;
  canvas::GraphicsUi::Measured entry{key, std::string()};
  if (result) {
    graphics_mode::TemplateBoxes boxes =
        graphics_mode::TemplateBoxes::from_measure(graphic, result->boxes, result->width, result->height);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::diagnostic(
        fmt::format("graphics mode: measured {} field boxes on {} in {:.0f} ms", boxes.boxes.size(), clip, ms));
    entry.result = std::move(boxes);
  } else {
    log::diagnostic(fmt::format("graphics mode: couldn't measure {}: {}", clip, result.error()));
    // The sentence is kept in place of the boxes, so the tick can show it when a double click on
    // this clip can't open its text.
    entry.result = std::move(result.error());
  }
  ++g.measured;
  // This frees the single measuring slot, so a later tick can start on the next graphic.
  g.measuring.reset();
  g.boxes.insert_or_assign(clip, std::move(entry));
  host.notify();
}

}  // namespace

void GraphicsModeView::tick(ui::Window* window, GraphicsModeHost& host) {
  OpenProject* open = host.open_project();
  if (!host.in_graphics_mode() || !open || !open->snapshot) return;
  canvas::GraphicsUi& g = ui;

  if (g.pending) {
    const auto found = g.boxes.find(g.pending->clip);
    const std::optional<std::string> key = graphics_mode::measure_key(*open->snapshot, g.pending->clip);
    // Boxes made for an older key could put the click on the wrong field, so the click stays
    // pending until the keys agree. Meanwhile the loop below puts its clip first.
    if (found != g.boxes.end() && key && found->second.key == *key) {
      // The click is taken out and cleared before the text is opened, so it is tried once whether
      // or not opening succeeds.
      const canvas::GraphicsUi::Pending click = std::move(*g.pending);
      g.pending.reset();
      const bool opened = open_canvas_text_at(click.clip, click.x, click.y, window, host);
      // The boxes are looked up again because opening the text could have changed the map, which
      // would make the earlier iterator unusable.
      const auto again = g.boxes.find(click.clip);
      if (!opened && again != g.boxes.end()) {
        // Only a failed measurement is explained to the person. When the boxes are good but
        // nothing opened at that point, nothing is said.
        if (const auto* error = std::get_if<std::string>(&again->second.result)) {
          open->timeline.say(cant_type_here(*error), host.app().dispatcher().now());
        }
      }
      host.notify();
    }
  }

  // Only one measurement runs at a time. The check comes after the pending click, so a click whose
  // boxes are in can open while another graphic is being measured.
  if (g.measuring) return;
  for (const std::string& clip : measure_candidates(g, *open, *open->snapshot)) {
    const std::optional<std::string> key = graphics_mode::measure_key(*open->snapshot, clip);
    if (!key) continue;
    const auto found = g.boxes.find(clip);
    if (found != g.boxes.end() && found->second.key == *key) continue;
    measure_boxes(clip, *key, host);
    return;
  }
}

void GraphicsModeView::measure_boxes(const std::string& clip, const std::string& key, GraphicsModeHost& host) {
  OpenProject* open = host.open_project();
  if (!open || ui.measuring) return;
  auto job = job_for(*open, clip);
  if (!job) return;
  // The measurer is made on first use and kept in the view's state for later measurements.
  if (!ui.measurer) ui.measurer = web_view_measurer();
  // Set before the work starts, so the ticks that follow see the slot taken. measurement_done
  // clears it.
  ui.measuring = std::pair{clip, key};
  // The work carries the job by value and its own handle to the measurer, so it reads nothing from
  // the view while in the background.
  auto work = [measurer = ui.measurer, job = std::move(job->first)]() -> Result<MeasuredBoxes, std::string> {
    return measurer->measure(job);
  };
  // The opening number noted here lets measurement_done tell whether the same project is still
  // open. The start time is taken now, so the logged duration also includes any wait before the
  // work begins.
  controls::start_in_background(
      host, std::move(work),
      [opening = open->opening, clip, key, graphic = std::move(job->second),
       started = std::chrono::steady_clock::now()](GraphicsModeView& view, Result<MeasuredBoxes, std::string> result,
                                                   GraphicsModeHost& h) {
        measurement_done(view, opening, clip, key, graphic, std::move(result), started, h);
      });
}

}  // namespace corvelin::app::graphics_mode_view
