/*
 * Prepares exports and runs them, keeping a record of those in progress. Preparing checks the
 * output, fixes the project to render and packs everything into one object; the returned job does
 * the work later. A run makes the folder, records the export, passes progress on while the backend
 * writes, then removes the record and reports success or failure. The records live in the service
 * state under its mutex, and each event is published after that mutex is released. Progress must
 * stop before the record is removed, as a late report would put it back.
 */
#include "api/ops/render_jobs.h"

#include <cstdint>
#include <system_error>
#include <utility>

#include "api/ops/image_ops.h"
#include "api/seams/render_backend.h"
#include "api/seams/rendered_export.h"
#include "api/service/service_state.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "media/composition/render_rules.h"
#include "media/export/export_pipeline.h"
#include "media/export/export_preset.h"

namespace corvelin {

// Fills what each export has; picture size, codec, bit rates, format and loudness targets stay
// unset until the render's `outcome` adds them.
ExportOutcome ExportOutcome::create(std::string path, std::string preset, Time duration, std::optional<double> loudness,
                                    std::optional<double> true_peak, std::vector<std::string> warnings,
                                    double elapsed) {
  ExportOutcome outcome;
  outcome.path = std::move(path);
  outcome.preset = std::move(preset);
  outcome.duration = duration;
  outcome.integratedLUFS = loudness;
  outcome.truePeakDBTP = true_peak;
  outcome.warnings = std::move(warnings);
  outcome.elapsed = elapsed;
  return outcome;
}

// Judged by the path alone, so it can be asked as soon as the path is set.
bool ExportOutcome::sound_only() const { return render::is_sound_file(project_folder::path_of_text(path)); }

// The duration is written as a plain number of seconds.
Json JsonCodec<ExportOutcome>::write(const ExportOutcome& outcome) {
  ObjOut out;
  out.put("path", outcome.path)
      .put("preset", outcome.preset)
      .put_opt("width", outcome.width)
      .put_opt("height", outcome.height)
      .put_opt("codec", outcome.codec)
      .put_opt("videoBitrate", outcome.videoBitrate)
      .put_opt("audioBitrate", outcome.audioBitrate)
      .put_opt("format", outcome.format)
      .put_json("duration", Json(outcome.duration.seconds()))
      .put_opt("loudnessTarget", outcome.loudnessTarget)
      .put_opt("truePeakCeiling", outcome.truePeakCeiling)
      .put_opt("integratedLUFS", outcome.integratedLUFS)
      .put_opt("truePeakDBTP", outcome.truePeakDBTP)
      .put("elapsed", outcome.elapsed)
      .put("warnings", outcome.warnings)
      .put_opt("tracks", outcome.tracks)
      .put_opt("reviewStretches", outcome.reviewStretches);
  return Json::from(std::move(out));
}

ProgressReporter::ProgressReporter(ExportJob job, std::shared_ptr<EngineService::State> state, http::EventHub events,
                                   RenderProgress progress)
    : job_(std::move(job)), state_(std::move(state)), events_(std::move(events)), progress_(std::move(progress)) {}

// Every report reaches the caller's progress function, but an event goes out only after a step of
// at least 0.01, or at 1 and above. After 0.50 was published, 0.505 is held back and 0.512 goes
// out; a step backwards is not published unless it is still at 1 or more.
void ProgressReporter::report(double fraction) {
  bool publish = false;
  {
    // The lock covers only the decision and the stored fraction. Publishing and the caller's
    // function run without it, so neither can block another report on this mutex.
    std::lock_guard guard(mutex_);
    if (fraction >= 1 || fraction - last_published_ >= 0.01) {
      last_published_ = fraction;
      publish = true;
    }
  }
  if (publish) {
    ExportJob running = job_;
    running.progress = fraction;
    running.state = ExportJobState::running;
    // This writes the running record again each time, so a call after the export has finished
    // would bring it back to the list.
    render_jobs::track_export(*state_, events_, running);
  }
  if (progress_) progress_(fraction);
}

namespace render_jobs {
namespace {

ServiceEvent export_event(const ExportJob& job) {
  ServiceEvent event;
  event.kind = ServiceEventKind::export_;
  event.export_ = job;
  return event;
}

// What a prepared render owns; the job runs it once.
struct PreparedRender {
  render::ExportPlan plan;
  seams::RenderContext context;  // holds the project to render
  std::filesystem::path output;
  std::string output_text;
  std::string export_id;
  std::optional<std::vector<std::string>> tracks;
  bool engine_export = false;
  std::shared_ptr<EngineService::State> state;
  http::EventHub events;
  std::shared_ptr<seams::RenderBackend> backend;
  RenderProgress progress;
  std::optional<render::ExportControl> control;

  // Returns the outcome or the error, and once the export is recorded both ways end in
  // `finish_export`, so a failed export doesn't stay listed as running.
  Result<ExportOutcome, ServiceError> run() const {
    // Made before anything is recorded, so a folder that can't be made leaves no trace.
    if (const auto parent = output.parent_path(); !parent.empty()) {
      std::error_code error;
      make_package_folders(parent, error);
      if (error) return unexpected(ServiceError::from(error));
    }
    const std::string& preset_name = plan.preset.name;
    // Recorded before the backend starts, so the export is listed even before its first progress
    // report.
    track_export(*state, events, ExportJob::create(export_id, output_text, preset_name));
    ProgressReporter reporter(ExportJob::create(export_id, output_text, preset_name), state, events, progress);
    // The backend hands every report over before it returns, so the reporter outlives them all and the final
    // event below follows the last progress event.
    auto written = backend->export_controlled(
        context, plan.preset, output, engine_export, [&reporter](double fraction) { reporter.report(fraction); },
        control);
    if (!written) {
      ExportJob failed = ExportJob::create(export_id, output_text, preset_name);
      failed.state = ExportJobState::failed;
      // The message is copied into the event here, before the error itself is moved out to the
      // caller below.
      failed.message = written.error().message;
      finish_export(*state, events, failed);
      return unexpected(std::move(written.error()));
    }
    ExportJob done = ExportJob::create(export_id, output_text, preset_name);
    done.progress = 1.0;
    done.state = ExportJobState::done;
    finish_export(*state, events, done);
    return outcome(*written);
  }

  // Joins what the plan promised with what the backend measured. Size, codec and rates come from
  // the plan; file, duration, loudness, peak and time taken come from the result.
  ExportOutcome outcome(const seams::RenderedExport& written) const {
    std::vector<std::string> warnings = plan.warnings;
    // Warnings known when planning come first, those from rendering after them; the joined list is
    // then narrowed to what matters for this project and range.
    warnings.insert(warnings.end(), written.warnings.begin(), written.warnings.end());
    ExportOutcome out = ExportOutcome::create(
        written.result.file, plan.preset.name, written.result.duration, written.result.loudness,
        written.result.true_peak, render::render_warnings::relevant(warnings, context.project, plan.preset.range),
        written.result.seconds);
    // A sound file has no picture, so the fields about one stay unset instead of carrying the
    // plan's values.
    if (!out.sound_only()) {
      out.width = plan.output_width;
      out.height = plan.output_height;
      out.codec = std::string(word_of(plan.preset.codec));
      out.videoBitrate = saturating_bit_rate(plan.preset.bit_rate);
    }
    out.tracks = tracks;
    out.audioBitrate = saturating_bit_rate(plan.preset.audio_bit_rate);
    out.format = plan.format;
    out.loudnessTarget = plan.preset.loudness_target;
    out.truePeakCeiling = plan.preset.true_peak_ceiling;
    return out;
  }

  // The outcome holds signed rates. A rate above INT64_MAX, such as 2^63, becomes
  // 9223372036854775807 where a plain conversion would turn negative.
  static std::int64_t saturating_bit_rate(std::uint64_t rate) {
    return rate > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(rate);
  }
};

}  // namespace

// Does everything that can be refused early, so a bad output or context gives an error and no job.
// Nothing is recorded or published until the job runs.
Result<RenderJob, ServiceError> prepare_render(EngineService& service, const render::ExportPlan& plan,
                                               const std::filesystem::path& output, std::optional<Project> project,
                                               std::optional<std::vector<std::string>> tracks, bool engine_export,
                                               RenderProgress progress, std::optional<render::ExportControl> control) {
  TRY(image_ops::check_output(service, output, "export"));
  // Without a project of the caller's, the current one is copied now, so edits made between
  // preparing and running don't reach the render.
  Project rendered = project ? std::move(*project) : Project(*service.coordinator()->snapshot().project);
  seams::RenderContext context = TRY(image_ops::render_context(service, std::move(rendered), plan.format));
  // Shared so that copies of the job use one prepared render. The export id is made here and not
  // in the run, so a second run would report under the same id.
  auto prepared = std::make_shared<const PreparedRender>(PreparedRender{
      plan, std::move(context), output, project_folder::path_string(output), ids::make("exp"), std::move(tracks),
      engine_export, service.state(), service.events(), service.render(), std::move(progress), std::move(control)});
  return RenderJob([prepared]() { return prepared->run(); });
}

// Serves both the first record and each progress update: an unknown id is added, a known one
// replaced. The event goes out after the lock is released, so a listener that asks for the running
// exports doesn't wait on a mutex held here.
void track_export(EngineService::State& state, const http::EventHub& events, const ExportJob& job) {
  {
    std::lock_guard guard(state.mutex);
    state.running_exports.insert_or_assign(job.id, job);
  }
  events.publish(export_event(job));
}

// Removes the record before publishing, so whoever reacts to the final event no longer finds the
// export among the running ones. An id that isn't there is no error.
void finish_export(EngineService::State& state, const http::EventHub& events, const ExportJob& job) {
  {
    std::lock_guard guard(state.mutex);
    state.running_exports.erase(job.id);
  }
  events.publish(export_event(job));
}

// Copies the records under the lock; the list is a picture of that moment and doesn't follow later
// progress.
std::vector<ExportJob> running_exports(EngineService& service) {
  EngineService::State& state = *service.state();
  std::lock_guard guard(state.mutex);
  std::vector<ExportJob> jobs;
  jobs.reserve(state.running_exports.size());
  for (const auto& [id, job] : state.running_exports) jobs.push_back(job);
  return jobs;
}

// Registers the fonts of the project's folder before asking which are missing. The result of
// registering is dropped, so a failure there doesn't stop the check. Each missing font gives one
// warning with the number of clips that use it.
std::vector<std::string> font_warnings(EngineService& service, const Project& project) {
  const auto& backend = service.render();
  (void)backend->register_project_fonts(service.session()->folder().folder());
  std::vector<std::string> warnings;
  for (const render::MissingFont& font : backend->missing_fonts(project))
    warnings.push_back(render::missing_font::warning_count(font, font.clip_ids.size()));
  return warnings;
}

}  // namespace render_jobs
}  // namespace corvelin
