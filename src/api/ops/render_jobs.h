#pragma once
// What every movie or sound file the engine writes goes through: a render prepared (output guarded, project
// copied, context resolved) into a job that, when called, makes the output's folders, records a running
// export, writes the file through the render backend reporting progress as "export" events, and answers what
// it wrote. The running exports and the project's font warnings, which the status operation reports, live
// here too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/events/event_hub.h"
#include "api/events/service_event.h"
#include "api/service/engine_service.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/export/export_control.h"

namespace corvelin {

struct Project;
namespace render {
struct ExportPlan;
}

// What a clip or export render wrote.
struct ExportOutcome {
  std::string path;  // as the render backend reports it
  std::string preset;
  // Picture files only.
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::string> codec;
  std::optional<std::int64_t> videoBitrate;
  std::optional<std::int64_t> audioBitrate;  // every successful render
  std::optional<std::string> format;         // an alternate format's id; none for the canvas
  Time duration;
  std::optional<double> loudnessTarget;
  std::optional<double> truePeakCeiling;
  std::optional<double> integratedLUFS;
  std::optional<double> truePeakDBTP;
  double elapsed = 0;  // seconds
  std::vector<std::string> warnings;
  std::optional<std::vector<std::string>> tracks;         // the audio tracks heard, for clips of some tracks
  std::optional<std::vector<TimeRange>> reviewStretches;  // review clips

  // Every other optional field absent.
  static ExportOutcome create(std::string path, std::string preset, Time duration, std::optional<double> loudness,
                              std::optional<double> true_peak, std::vector<std::string> warnings, double elapsed);
  // A .m4a or .wav file, the extension compared ignoring case.
  bool sound_only() const;

  friend bool operator==(const ExportOutcome&, const ExportOutcome&) = default;
};

// "duration" and "elapsed" in seconds; absent fields left out.
template <>
struct JsonCodec<ExportOutcome> {
  static Json write(const ExportOutcome& outcome);
};

// A prepared render: called once, on the thread that is to wait for the whole render.
using RenderJob = std::function<Result<ExportOutcome, ServiceError>()>;
// Each fraction of the render done, from 0 to 1.
using RenderProgress = std::function<void(double)>;

// Turns the backend's progress reports into the running export's record and "export" events, at most one
// for every 1% (the first report and any report of 1 or more always pass), and hands every report on to the
// caller's callback. Reports may come from any thread; the lock makes the throttle's compare-and-update one
// step, so two reports never both pass on the same step.
class ProgressReporter {
 public:
  ProgressReporter(ExportJob job, std::shared_ptr<EngineService::State> state, http::EventHub events,
                   RenderProgress progress);
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  void report(double fraction);

 private:
  std::mutex mutex_;
  double last_published_ = -1.0;
  const ExportJob job_;  // id, output and preset of every record published
  const std::shared_ptr<EngineService::State> state_;
  const http::EventHub events_;
  const RenderProgress progress_;
};

namespace render_jobs {

// Checks the output (a project file or project media is refused), takes `project` or else a copy of the live
// one, resolves the plan's format into a render context and names the export; nothing is written, recorded
// or published until the job runs. `engine_export` goes to the backend unchanged: renders the engine API asks
// for set it, so they never replace a file that no engine render made.
Result<RenderJob, ServiceError> prepare_render(EngineService& service, const render::ExportPlan& plan,
                                               const std::filesystem::path& output, std::optional<Project> project,
                                               std::optional<std::vector<std::string>> tracks, bool engine_export,
                                               RenderProgress progress = {},
                                               std::optional<render::ExportControl> control = std::nullopt);

// Records the job as running (replacing its earlier record), then publishes it as an "export" event.
void track_export(EngineService::State& state, const http::EventHub& events, const ExportJob& job);
// Removes the job's record, then publishes the job as given (done or failed).
void finish_export(EngineService::State& state, const http::EventHub& events, const ExportJob& job);
// The exports running now, in export-id order.
std::vector<ExportJob> running_exports(EngineService& service);

// One sentence for each font the project's text uses and this machine lacks, in the backend's order; the
// fonts stored with the project are registered first.
std::vector<std::string> font_warnings(EngineService& service, const Project& project);

}  // namespace render_jobs
}  // namespace corvelin
