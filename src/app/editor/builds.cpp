// The background builds of the open project: the playable composition, captions and the transcript
// check. Each runs at most once at a time per opening, carries the opening's number and is dropped when
// it comes back to another opening or to none. A playback build turns the snapshot into a composition on
// the background executor; back on the main thread the first one makes the player and later ones rebuild
// it in place, and a failed one keeps the player there is and shows its sentence in the viewer. Captions
// run the engine's captions operation and commit as one step, and a transcript check asks the engine
// session's media analysis.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/errors/service_error.h"
#include "api/ops/timeline/captions_ops.h"
#include "api/service/call_context.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/player/player.h"
#include "app/player/screen.h"
#include "app/transcript/status.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "media/playback/sound.h"
#include "media/render/scene/live_overrides.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

// How often the transcripts are looked at: seldom while nothing about them is under way, often while they are
// being looked for, made or downloaded for.
constexpr std::chrono::seconds kSettledCheck{5};
constexpr std::chrono::milliseconds kBusyCheck{700};

// The transcript note as the pane's check leaves it, a download aside.
transcript::Note transcript_note(const OpenProject& open) {
  static const transcript::Words none;
  const transcript::TranscriptPane& pane = open.transcript;
  return transcript::Note::of(pane.check, pane.words ? *pane.words : none, std::nullopt);
}

bool settled(const transcript::Note& note) {
  using transcript::Note;
  return std::holds_alternative<Note::Quiet>(note.value) || std::holds_alternative<Note::NoSpeechTrack>(note.value) ||
         std::holds_alternative<Note::NoSpeech>(note.value) || std::holds_alternative<Note::NoModel>(note.value) ||
         std::holds_alternative<Note::Failed>(note.value);
}

// The pane's check found no speech model while some medium still has no transcript.
bool waiting_for_model(const transcript::TranscriptPane& pane) {
  if (!pane.check || pane.check->installed) return false;
  return std::any_of(pane.check->states.begin(), pane.check->states.end(),
                     [](const auto& entry) { return !entry.second.template is<MediaAnalysisResultState::Ready>(); });
}

OpenProject* same_opening(Editor& editor, std::uint64_t opening) {
  OpenProject* open = editor.state.open_project();
  return open && open->opening == opening ? open : nullptr;
}

// Puts the built composition in the player: a new one for the first build, the old one rebuilt in place
// after that, so position, rate, play state and source view carry on.
void take_composition(Editor& editor, OpenProject& open, render::BuiltComposition composition, std::int64_t revision) {
  const auto number = static_cast<std::uint64_t>(std::max<std::int64_t>(revision, 0));
  if (open.player) {
    open.player = player::Player::rebuilt(std::move(*open.player), std::move(composition), number);
  } else {
    // The sound output opened with the project, so its device is ready by now.
    std::unique_ptr<playback::ViewerAudio> audio =
        open.sound ? std::move(open.sound) : player::viewer_sound(editor.surroundings.viewer_sound);
    open.player = player::Player::make(std::move(composition), number, std::move(audio));
  }
  if (editor.player_screen) editor.player_screen->start_over();
  open.refresh_picture = true;
  // A released drag's preview stays until the picture of the revision it committed is built.
  if (open.clear_preview_at && revision >= *open.clear_preview_at) {
    if (open.live) open.live->set({});
    open.clear_preview_at.reset();
  }
}

void build_finished(Editor& editor, std::uint64_t opening, std::int64_t built_revision,
                    Result<render::BuiltComposition, std::string> built, ui::Context<Editor>& cx) {
  OpenProject* open = same_opening(editor, opening);
  if (!open) return;
  open->building = false;
  if (built) {
    open->build_error.reset();
    take_composition(editor, *open, std::move(*built), built_revision);
  } else {
    open->build_error = std::move(built.error());
  }
  // The script from the command line runs once per process, after the first build.
  auto script = std::exchange(editor.launch.drive, std::nullopt);
  if (open->build_again || (open->host && open->host->snapshot().revision != built_revision)) editor.start_build(cx);
  if (script) editor.start_drive(std::filesystem::path(*script), cx);
  cx.notify();
}

ui::Task<void> build(ui::WeakEntity<Editor> weak, ui::App& app, std::uint64_t opening, std::int64_t revision,
                     std::shared_ptr<const Project> project, std::filesystem::path twin,
                     std::shared_ptr<LiveVideoOverrides> overrides) {
  // Named before it is awaited (see transcript_check).
  auto work = [project, twin, overrides]() -> Result<render::BuiltComposition, std::string> {
    if (!project) return unexpected(std::string("The project isn't there."));
    return player::build(*project, project_folder::ProjectFolder::from_project_file(twin), nullptr, overrides);
  };
  auto job = app.background().spawn(std::move(work));
  Result<render::BuiltComposition, std::string> built = co_await std::move(job);
  (void)weak.update(
      [&](Editor& e, ui::Context<Editor>& cx) { build_finished(e, opening, revision, std::move(built), cx); });
}

// Captions over the whole timeline, every choice left to the operation, committed as the person's step.
ui::Task<void> captions(ui::WeakEntity<Editor> weak, ui::App& app, std::uint64_t opening,
                        std::shared_ptr<EngineService> service) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service)] {
    CaptionsRequest request;
    request.apply = true;
    return captions_ops::run(*service, request, CallContext::create("user"));
  });
  Result<CaptionsResult, ServiceError> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = same_opening(e, opening);
    if (!open) return;
    open->captioning = false;
    const Instant now = cx.app().dispatcher().now();
    if (!result) {
      open->timeline.say(std::move(result).error().message, now);
    } else if (result->captions.empty()) {
      open->timeline.say("Nothing to caption: no transcribed speech yet.", now);
    } else if (!result->warnings.empty()) {
      open->timeline.say(fmt::format("{}", fmt::join(result->warnings, " ")), now);
    }
    e.follow_twin(cx);
    cx.notify();
  });
}

// Checks the snapshot's transcripts off the UI thread; the pane takes the result only while the same
// opening is open, and reads the project again when new transcripts came.
ui::Task<void> transcript_check(ui::WeakEntity<Editor> weak, ui::App& app, std::uint64_t opening,
                                std::shared_ptr<const Project> project,
                                std::shared_ptr<const transcript::TranscriptAnalysis> analysis,
                                transcript::Delivered delivered) {
  // The work is named before it is awaited: a lambda with non-trivial captures made inside the await
  // expression is destroyed twice by GCC 12.
  auto work = [project, analysis, delivered]() -> std::optional<transcript::Check> {
    if (!project || !analysis) return std::nullopt;
    return transcript::check(*project, *analysis, delivered);
  };
  auto job = app.background().spawn(std::move(work));
  std::optional<transcript::Check> result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = same_opening(e, opening);
    if (!open) return;
    open->checking_transcripts = false;
    if (!result) return;
    const transcript::Note before = transcript_note(*open);
    const bool waiting_before = waiting_for_model(open->transcript);
    if (open->transcript.take_check(std::move(*result))) {
      if (open->snapshot) open->transcript.read(*open->snapshot);
      cx.notify();
      return;
    }
    // A check that changed nothing the views show draws no frame: an idle window stays idle.
    if (transcript_note(*open) != before || waiting_for_model(open->transcript) != waiting_before) cx.notify();
  });
}

}  // namespace

void Editor::start_build(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  if (open->building) {
    open->build_again = true;
    return;
  }
  open->building = true;
  open->build_again = false;
  ProjectSnapshot snapshot = open->host->snapshot();
  if (!open->live) open->live = std::make_shared<LiveVideoOverrides>();
  cx.spawn([opening = open->opening, revision = snapshot.revision, project = std::move(snapshot.project),
            twin = open->host->twin_url(), live = open->live](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return build(std::move(weak), app, opening, revision, std::move(project), std::move(twin), std::move(live));
    }).detach();
}

void Editor::add_captions(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || open->captioning || !open->host) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  open->captioning = true;
  cx.spawn([opening = open->opening, service = std::move(service)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return captions(std::move(weak), app, opening, std::move(service));
    }).detach();
  cx.notify();
}

void Editor::check_transcripts(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || open->checking_transcripts) return;
  const Instant now = cx.app().dispatcher().now();
  const bool downloading =
      std::holds_alternative<transcript::model_download::ModelPrompt::Downloading>(model_prompt.stage);
  const std::chrono::nanoseconds period = settled(transcript_note(*open)) && !downloading
                                              ? std::chrono::nanoseconds(kSettledCheck)
                                              : std::chrono::nanoseconds(kBusyCheck);
  if (open->transcript_check_at && now < *open->transcript_check_at + period) return;
  open->transcript_check_at = now;
  open->checking_transcripts = true;
  cx.spawn([opening = open->opening, project = open->snapshot, analysis = open->transcript_analysis,
            delivered = open->transcript.delivered](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return transcript_check(std::move(weak), app, opening, std::move(project), std::move(analysis),
                              std::move(delivered));
    }).detach();
}

}  // namespace corvelin::app::editor
