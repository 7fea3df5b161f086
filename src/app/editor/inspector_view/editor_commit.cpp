// The editor's side of the inspector's commit door: what each arm of a commit does to the open project,
// its engine and its background work.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/ops/kit_save_ops.h"
#include "api/service/call_context.h"
#include "app/editor/editor.h"
#include "app/editor/inspector_view/commit.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "core/log/log.h"
#include "media/auphonic/auphonic_folder.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/platform/shell.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;

// Lives for a single commit. Methods that need the open project look it up afresh each time
// instead of keeping a pointer, because an apply in the middle of a commit may close it.
class EditorDoor final : public inspector_view::CommitDoor {
 public:
  // The clock is read once, so all notices of one commit carry the same time.
  EditorDoor(Editor& editor, ui::Context<Editor>& cx) : e_(editor), cx_(cx), now_(cx.app().dispatcher().now()) {}

  std::shared_ptr<const Project> project() const override {
    const OpenProject* open = e_.state.open_project();
    return open ? open->snapshot : nullptr;
  }
  fs::path project_folder() const override {
    const OpenProject* open = e_.state.open_project();
    // The folder is found through the engine's host: without a host the path is empty, even with a
    // project open.
    return open && open->host ? open->host->twin_url().parent_path() : fs::path();
  }
  double playhead_seconds() const override {
    const OpenProject* open = e_.state.open_project();
    return open ? open->timeline.playhead : 0;
  }
  // Needs an open project, with no null check here. `inspector_commit` makes sure of one at the
  // start, and the arms in `commit` finish with the sound state before they apply anything.
  inspector::sound::SoundState& sound() override { return e_.state.open_project()->inspector.sound; }

  void say(std::string text) override {
    // Without a project there is no timeline to show the notice, so the text is dropped.
    if (OpenProject* open = e_.state.open_project()) open->timeline.say(std::move(text), now_);
  }
  void apply(EditBatch batch) override { e_.apply_edit(std::move(batch), cx_); }
  void add_captions() override { e_.add_captions(cx_); }
  void remake_captions(std::int64_t words) override { e_.remake_captions(words, cx_); }
  void reveal(fs::path file) override {
    cx_.spawn([file = std::move(file)](ui::WeakEntity<Editor>, ui::App& app) {
         // The coroutine is a lambda without captures that takes what it needs as parameters.
         // Parameters are copied into the coroutine's frame, while captures would stay in the
         // lambda object, which can be gone by the time `co_await` resumes.
         return [](ui::App& app, fs::path file) -> ui::Task<void> {
           const Result<void, std::string> shown = co_await ui::reveal(app, file);
           // The commit is long over when this is known, so a failure goes to the log and not to
           // the notice line.
           if (!shown)
             log::diagnostic(fmt::format("couldn't show {} in the file manager: {}", file.string(), shown.error()));
         }(app, file);
       })
        .detach();
  }
  bool matte_prompt_busy() const override {
    // Both the open question and a running download count as busy. In any other stage a press may
    // ask again.
    const auto& stage = e_.background_work.matte_prompt.stage();
    return std::holds_alternative<background::MattePrompt::Asking>(stage) ||
           std::holds_alternative<background::MattePrompt::Downloading>(stage);
  }
  void ask_matte_model() override { e_.background_work.matte_prompt.ask(); }
  void look_again() override { e_.look_again(cx_); }
  Result<std::pair<std::string, std::int64_t>, std::string> save_voice_to_kit() override {
    OpenProject* open = e_.state.open_project();
    // The save goes through the engine's service, so an open project without a host is refused
    // with a sentence for the notice line.
    if (!open || !open->host) return unexpected(std::string("The project's engine isn't running."));
    KitSaveRequest request;
    request.author = "user";
    request.voiceOnly = true;
    // A shared pointer held in a local, so the service stays alive for the length of the call.
    const std::shared_ptr<EngineService> service = open->host->service();
    Result<KitSaveResult, ServiceError> saved = kit_save_ops::kit_save(*service, request, CallContext::create("user"));
    // Passes on just the message of the service's error, since the caller shows it as it is.
    if (!saved) return unexpected(std::string(saved.error().message));
    return std::pair{saved->name, saved->version};
  }
  void land_template(std::string template_id, Time at) override {
    with_library(e_, cx_, [&](auto& v, auto& h) { v.land_template(template_id, std::nullopt, at, false, h); });
  }
  void camera_move(ApplyCameraMoveRequest request) override {
    with_library(e_, cx_, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.camera_move(request, host);
    });
  }
  void open_save_template(std::string clip) override {
    with_library(e_, cx_, [&](auto& v, auto& h) { v.open_save_template(clip, h); });
  }
  void open_privacy() override { e_.open_privacy(cx_); }
  Result<void, std::string> allow_uploads() override {
    const auto folder = auphonic::AuphonicFolder::for_project(project_folder());
    const auphonic::IoResult allowed = folder.allow("person");
    // `commit` puts this message after "Couldn't save your OK: ".
    if (!allowed) return unexpected(std::string(allowed.error().message()));
    return {};
  }
  void ensure_auphonic() override {
    OpenProject* open = e_.state.open_project();
    // The background task captures the snapshot by value, so it works on the project as it was at
    // this moment, whatever is edited or closed meanwhile.
    if (!open || !open->host || !open->snapshot) return;
    (void)cx_.app().background().spawn([analysis = open->host->media_analysis(), project = open->snapshot] {
      if (analysis) auphonic_jobs::ensure(analysis, *project);
    });
  }
  void retry_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) override {
    OpenProject* open = e_.state.open_project();
    if (!open || !open->host || !open->snapshot) return;
    (void)cx_.app().background().spawn(
        [analysis = open->host->media_analysis(), project = open->snapshot, targets = std::move(targets)] {
          if (!analysis) return;
          // One call for each target, so an empty list, as when no checks were read, does nothing.
          for (const auto& target : targets) auphonic_jobs::retry(analysis, *project, target);
        });
  }
  void cancel_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) override {
    OpenProject* open = e_.state.open_project();
    // Cancelling needs no project contents, so unlike retry this doesn't ask for a snapshot.
    if (!open || !open->host) return;
    (void)cx_.app().background().spawn([analysis = open->host->media_analysis(), targets = std::move(targets)] {
      if (!analysis) return;
      for (const auto& target : targets) auphonic_jobs::cancel(analysis, target);
    });
  }
  void sound_stale() override {
    OpenProject* open = e_.state.open_project();
    if (!open) return;
    // Clears the time of the last check and raises the revision, but leaves the held ask and the
    // checks themselves alone; the arms in `commit` change the ask on their own.
    open->inspector.sound.checked_at.reset();
    ++open->inspector.sound_revision;
  }

 private:
  // References to the editor and its context, so the door must not outlive the call that made it.
  // Background work captures its own values and never `this`.
  Editor& e_;
  ui::Context<Editor>& cx_;
  std::chrono::steady_clock::time_point now_;
};

}  // namespace

// Covers both finished edits and the pause while typing in a template. The door sits on the stack
// and ends with the commit.
void Editor::inspector_commit(const inspector::Field& field, const inspector::Targets& targets,
                              inspector::FieldInput value, ui::Context<Editor>& cx) {
  if (state.open_project()) {
    EditorDoor door(*this, cx);
    inspector_view::commit(door, field, targets, std::move(value));
  }
  // A listener whose project is gone only redraws.
  cx.notify();
}

}  // namespace corvelin::app::editor
