// The sound tick's tasks. Each captures the opening number of the project it works for and shares or
// copies what it reads; its result is applied only while that same opening is still the open project, so
// a result for a project that closed meanwhile is dropped without a line. The sound state's running marks
// keep one check and one measurement in flight at most; only their results clear them.

#include "app/editor/sound_view/sound_tick.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "api/media_jobs/auphonic_jobs.h"
#include "api/ops/loudness_ops.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/editor/background_task.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "assets/library/asset_library.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "media/analysis/media_analysis.h"

namespace corvelin::app::editor {
namespace {

using inspector::sound::Measured;
using inspector::sound::SoundCheck;
using inspector::sound::SoundState;

OpenProject* still_open(Editor& e, std::uint64_t opening) {
  OpenProject* open = e.state.open_project();
  return open && open->opening == opening && open->snapshot ? open : nullptr;
}

// The panel is read again once the sound state it shows moved.
bool follow_version(OpenProject& open, std::uint64_t before) {
  if (open.inspector.sound.version == before) return false;
  ++open.inspector.sound_revision;
  return true;
}

void start_check(OpenProject& open, ProjectSession& session, ui::Context<Editor>& cx) {
  std::shared_ptr<const Project> project = open.snapshot;
  std::shared_ptr<MediaAnalysis> analysis = open.host->media_analysis();
  std::shared_ptr<seams::AnalysisSource> source = session.analysis();
  project_folder::ProjectFolder folder = session.folder();
  start_in_background(
      cx,
      [project, analysis, source, folder = std::move(folder)] {
        if (analysis) auphonic_jobs::ensure(analysis, *project);
        return source ? inspector::sound::check(*project, *source, folder) : SoundCheck{};
      },
      [opening = open.opening](Editor& e, SoundCheck check, ui::Context<Editor>& c) {
        OpenProject* now_open = still_open(e, opening);
        if (!now_open) return;
        SoundState& sound = now_open->inspector.sound;
        const std::uint64_t before = sound.version;
        const bool heard_changed = sound.take_check(*now_open->snapshot, std::move(check), c.app().dispatcher().now());
        const bool moved = follow_version(*now_open, before);
        // What the viewer plays holds the finished voices: a newly finished one asks for a new build.
        if (heard_changed) e.start_build(c);
        if (heard_changed || moved) c.notify();
      });
}

void start_measure(OpenProject& open, std::shared_ptr<EngineService> service, Instant now, ui::Context<Editor>& cx) {
  LoudnessRequest request;
  request.from = Time{};
  request.to = open.snapshot->duration();
  start_in_background(
      cx, [service = std::move(service), request] { return loudness_ops::loudness(*service, request); },
      [opening = open.opening, started = now](Editor& e, Result<LoudnessResult, ServiceError> result,
                                              ui::Context<Editor>& c) {
        OpenProject* now_open = still_open(e, opening);
        if (!now_open) return;
        Measured measured = Measured::from_result(result);
        const std::chrono::duration<double> took = c.app().dispatcher().now() - started;
        log::diagnostic(fmt::format("the mix measured in {:.2f} s: {}", took.count(), measured.debug()));
        SoundState& sound = now_open->inspector.sound;
        const std::uint64_t before = sound.version;
        sound.measured(std::move(measured));
        follow_version(*now_open, before);
        c.notify();
      });
}

}  // namespace

void Editor::sound_tick(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot || !open->host) return;
  if (mode != Mode::sound && !export_sheet.ui.sheet.open) return;
  const std::shared_ptr<ProjectSession> session = open->host->shared_session();
  std::shared_ptr<EngineService> service = open->host->service();
  if (!session || !service) return;
  const Instant now = cx.app().dispatcher().now();
  SoundState& sound = open->inspector.sound;
  // Work for the outside clean-up service reads the person's key from the asset library's store, which opens
  // in the background the first time it is asked for.
  if (sound.check && !sound.check->auphonic.empty()) {
    if (const std::shared_ptr<AssetLibrary> library = online_library(*this, cx)) {
      auphonic_jobs::set_key_store(library->environment().secrets);
    }
  }
  const std::uint64_t before = sound.version;
  std::optional<std::filesystem::path> folder;
  if (std::filesystem::path file = open->host->twin_url(); !file.empty()) folder = file.parent_path();
  const sound_view::TickStarts starts =
      sound_view::sound_tick_step(sound, *open->snapshot, open->timeline.revision, folder, now);
  if (starts.check) start_check(*open, *session, cx);
  if (starts.measure) start_measure(*open, std::move(service), now, cx);
  if (follow_version(*open, before) || starts.measure) cx.notify();
}

}  // namespace corvelin::app::editor
