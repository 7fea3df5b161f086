/*
 * Makes the Export sheet's state from the remembered settings, works out what the sheet shows for
 * a given queue, and clears what belonged to a project when it closes. The choice of body is a
 * plain function of the queue and the shown-run flag; following a run wraps it and records that
 * the run ended.
 */
#include "app/export/export_ui.h"

#include <utility>

#include <fmt/format.h>

#include "app/library/settings.h"
#include "core/log/log.h"
#include "media/io/encode/choosers.h"

namespace corvelin::app::exporting {

ExportUi ExportUi::create(const Settings& settings, const std::filesystem::path& presets_folder) {
  std::optional<ExportOptions> options;
  if (settings.exportOptions) {
    if (auto decoded = ExportOptions::from_json(*settings.exportOptions)) {
      options = *std::move(decoded);
    } else {
      // The file keeps its value until the person changes a choice: then the sheet's own options replace it.
      log::diagnostic(fmt::format("the remembered export options don't read ({}), so the sheet starts from its preset",
                                  decoded.error().to_string()));
    }
  }
  ExportUi ui;
  ui.sheet = ExportSheet::create(presets_folder, options, settings.exportPreset, settings.exportFolder);
  ui.created = std::chrono::steady_clock::now();
  // Both slow reads are set as replaceable functions, so tests can put their own in place.
  ui.reads.probe = av::encoder_availability;
  ui.reads.frame = timeline::before_frame;
  return ui;
}

run::Body sheet_body(const QueueView& view, bool run_shown) {
  if (!run_shown || view.jobs.empty()) return run::Body::setup;
  if (view.jobs.size() > 1) return run::Body::batch;
  const Phase& phase = view.jobs.front().phase;
  if (phase.is<Phase::Done>()) return run::Body::done;
  if (phase.is<Phase::Failed>()) return run::Body::failed;
  // A cancelled job leads back to the choices. Following the run doesn't mark it as ended in this
  // case.
  if (phase.is<Phase::Cancelled>()) return run::Body::setup;
  return run::Body::running;
}

run::Body ExportUi::follow_run(const QueueView& view, Instant now) {
  const run::Body body = sheet_body(view, run_shown);
  if (body == run::Body::batch && view.ending()) run_ended = true;
  if (body == run::Body::failed) run_ended = true;
  if (body == run::Body::done) {
    run_ended = true;
    // Later calls see the same finished job again, so only the first instant is kept.
    if (!ended_at) ended_at = now;
  }
  return body;
}

void ExportUi::end_naming() {
  sheet.naming = Naming{};
  sheet.name_error.reset();
  preset_name_input.reset();
}

void ExportUi::project_closed() {
  sheet.open = false;
  availability_asked = false;
  sheet.typed.clear();
  sheet.picked.reset();
  sheet.ticked.clear();
  sheet.chapters = ChapterList{};
  // The input that held a target being typed goes, so the error about it would describe nothing.
  sheet.target_error.reset();
  end_naming();
  name_input.reset();
  shown_placeholder.clear();
  target_input.reset();
  run_shown = false;
  run_ended = true;
  ended_at.reset();
  accepted_review.reset();
  checks_cache.reset();
  description_open = false;
  copied_description.reset();
  // The image is moved to the retired list and not dropped, so its texture lasts until the
  // window's next draw. The flags for a probe or render in flight are left alone, since closing
  // doesn't stop either.
  if (thumbnail) retired_images.push_back(std::exchange(thumbnail, nullptr));
  thumb_key.reset();
}

}  // namespace corvelin::app::exporting
