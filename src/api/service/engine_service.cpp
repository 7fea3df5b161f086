/*
 * Ties one project session to an event hub and sends operations to their catalogue handlers.
 * Creation puts one observer on the coordinator and one on the analysis source; both publish into
 * the hub, and detach takes them off again. A call is noted, looked up and then run with the
 * service itself as an argument. Hooks are shared pointers behind one mutex, so a reader copies
 * the pointer and runs the hook after the lock is released.
 */
#include "api/service/engine_service.h"

#include "api/seams/analysis_source.h"
#include "api/seams/asset_library.h"
#include "api/seams/media_jobs.h"
#include "api/seams/render_backend.h"
#include "api/seams/stand_ins.h"
#include "api/service/operation_catalogue.h"
#include "api/service/service_state.h"
#include "api/session/session_providers.h"
#include "assets/shared_library.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/page_capture/page_shot.h"
#include "core/project_store/project_file.h"
#include "core/text/base64.h"

namespace corvelin {

namespace {

ServiceEventKind event_kind(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::edit: return ServiceEventKind::edit;
    case ChangeKind::undo: return ServiceEventKind::undo;
    case ChangeKind::redo: return ServiceEventKind::redo;
    case ChangeKind::reload: return ServiceEventKind::reload;
  }
  // A value the switch does not name is announced as a reload.
  return ServiceEventKind::reload;
}

}  // namespace

std::filesystem::path EngineService::edit_record_path() const {
  return ProjectFile::undo_history_url(session_->file_url());
}

std::shared_ptr<EngineService> EngineService::create(std::shared_ptr<ProjectSession> session, bool headless,
                                                     std::shared_ptr<seams::AnalysisSource> analysis,
                                                     std::shared_ptr<seams::RenderBackend> render) {
  // The constructor is private, so std::make_shared could not call it.
  auto service = std::shared_ptr<EngineService>(new EngineService());
  // The session's source reads the project's own analysis facade.
  service->analysis_ = analysis ? std::move(analysis) : session->analysis();
  service->render_ = render ? std::move(render) : seams::render_backend();
  service->state_ = std::make_shared<State>();
  service->headless_ = headless;
  // Moved only here, because the fallback to session->analysis() above still reads the parameter.
  service->session_ = std::move(session);
  service->shared_library_locator_ = std::make_shared<const SharedLibraryLocator>(
      []() -> std::optional<std::filesystem::path> { return SharedLibrary::locate_here().root(); });

  {
    auto coordinator = service->session_->coordinator();
    coordinator->set_loudness_provider(project_session::loudness_provider(service->analysis_));
    coordinator->set_words_provider(project_session::words_provider(service->analysis_, service->session_->jobs()));
    const std::uint64_t id =
        coordinator->observe([state = service->state_, events = service->events_](const ChangeEvent& change) {
          std::optional<PendingChange> pending;
          // Only a reload uses up the pending description; an edit that comes first leaves it
          // waiting. The exchange empties it, so of two reloads after one undo the first is
          // announced as the undo and the second as a reload.
          if (change.kind == ChangeKind::reload) {
            std::lock_guard guard(state->mutex);
            pending = std::exchange(state->pending_change, std::nullopt);
          }
          ServiceEvent event;
          event.kind = pending ? pending->kind : event_kind(change.kind);
          // The revision comes from the change in both cases, as a pending description carries
          // none.
          event.revision = change.revision;
          event.label = pending ? pending->label : change.label;
          event.author = pending ? pending->author : change.author;
          events.publish(std::move(event));
        });
    // Taken while the coordinator is still held, which keeps the order coordinator first, state
    // second.
    std::lock_guard guard(service->state_->mutex);
    service->state_->change_observer = id;
  }
  const std::uint64_t jobs_id = service->analysis_->observe_jobs([events = service->events_](const auto& jobs) {
    ServiceEvent event;
    event.kind = ServiceEventKind::jobs;
    event.jobs = jobs;
    events.publish(std::move(event));
  });
  {
    std::lock_guard guard(service->state_->mutex);
    service->state_->jobs_observer = jobs_id;
  }
  return service;
}

EngineService::~EngineService() { detach(); }

// Takes both ids out under the state mutex and removes the observers after letting it go, since
// reaching for the coordinator with that mutex held would reverse the lock order. The ids are left
// empty, so a second call, such as destruction after shutdown, removes nothing.
void EngineService::detach() {
  std::optional<std::uint64_t> change;
  std::optional<std::uint64_t> jobs;
  {
    std::lock_guard guard(state_->mutex);
    change = std::exchange(state_->change_observer, std::nullopt);
    jobs = std::exchange(state_->jobs_observer, std::nullopt);
  }
  if (change) session_->coordinator()->remove_observer(*change);
  if (jobs) analysis_->remove_jobs_observer(*jobs);
}

// Raises the cancel flag first, so waiting operations can see it, then removes the observers
// before the subscriptions are ended.
void EngineService::shutdown() {
  cancel();
  detach();
  events_.finish_all();
}

// There is one slot: a description no reload has used yet is replaced by the newer one.
void EngineService::set_pending_change(PendingChange change) {
  std::lock_guard guard(state_->mutex);
  state_->pending_change = std::move(change);
}

void EngineService::set_call_observer(CallObserver observer) {
  // Built before the lock is taken, so only a pointer is moved under it. An empty function becomes
  // a null pointer, which is what the readers test for.
  auto replacement = observer ? std::make_shared<const CallObserver>(std::move(observer)) : nullptr;
  std::lock_guard guard(hooks_mutex_);
  call_observer_ = std::move(replacement);
}

void EngineService::set_screen_capturer(ScreenCapturer capturer) {
  auto replacement = capturer ? std::make_shared<const ScreenCapturer>(std::move(capturer)) : nullptr;
  std::lock_guard guard(hooks_mutex_);
  screen_capturer_ = std::move(replacement);
}

// The returned pointer keeps the hook alive for its caller even if another thread replaces it
// meanwhile.
std::shared_ptr<const EngineService::ScreenCapturer> EngineService::screen_capturer() {
  std::lock_guard guard(hooks_mutex_);
  return screen_capturer_;
}

void EngineService::set_page_capturer(PageCapturer capturer) {
  auto replacement = capturer ? std::make_shared<const PageCapturer>(std::move(capturer)) : nullptr;
  std::lock_guard guard(hooks_mutex_);
  page_capturer_ = std::move(replacement);
}

std::shared_ptr<const EngineService::PageCapturer> EngineService::page_capturer() {
  std::lock_guard guard(hooks_mutex_);
  return page_capturer_;
}

void EngineService::set_on_proposal(ProposalHook hook) {
  auto replacement = hook ? std::make_shared<const ProposalHook>(std::move(hook)) : nullptr;
  std::lock_guard guard(hooks_mutex_);
  on_proposal_ = std::move(replacement);
}

std::shared_ptr<const EngineService::ProposalHook> EngineService::on_proposal() {
  std::lock_guard guard(hooks_mutex_);
  return on_proposal_;
}

void EngineService::set_font_installer(std::shared_ptr<FontInstalling> installer) {
  std::lock_guard guard(hooks_mutex_);
  font_installer_ = std::move(installer);
}

std::shared_ptr<FontInstalling> EngineService::font_installer() {
  std::lock_guard guard(hooks_mutex_);
  return font_installer_;
}

void EngineService::set_shared_library_locator(SharedLibraryLocator locator) {
  auto installed = locator ? std::make_shared<const SharedLibraryLocator>(std::move(locator)) : nullptr;
  std::lock_guard guard(hooks_mutex_);
  shared_library_locator_ = std::move(installed);
}

std::optional<std::filesystem::path> EngineService::locate_shared_library() {
  std::shared_ptr<const SharedLibraryLocator> locator;
  {
    std::lock_guard guard(hooks_mutex_);
    locator = shared_library_locator_;
  }
  // Runs with the lock released, so a locator that itself sets or reads a hook does not deadlock
  // on the mutex.
  return locator ? (*locator)() : std::nullopt;
}

void EngineService::set_sound_library(std::shared_ptr<seams::AssetLibrary> library) {
  std::lock_guard guard(hooks_mutex_);
  sound_library_ = std::move(library);
}

std::shared_ptr<seams::AssetLibrary> EngineService::card_sound_library() {
  {
    std::lock_guard guard(hooks_mutex_);
    if (sound_library_) return sound_library_;
  }
  // Opened without the hooks mutex held; a library another caller installed meanwhile wins over this one.
  auto opened = seams::open_standard_asset_library();
  if (!opened) return nullptr;
  std::lock_guard guard(hooks_mutex_);
  // Tested a second time because two callers can both find the field empty and both open a
  // library; they still return the same one, and the other is dropped.
  if (!sound_library_) sound_library_ = std::move(opened).value();
  return sound_library_;
}

Result<ImageResult, ServiceError> EngineService::deliver(std::string_view png,
                                                         const std::optional<std::filesystem::path>& output,
                                                         std::optional<Time> time) {
  ImageResult result;
  result.time = time;
  // Counts the raw PNG, not its Base64 text: four bytes of PNG are reported as 4 although the text
  // is eight characters long.
  result.bytes = static_cast<std::int64_t>(png.size());
  if (!output) {
    result.png = base64(png);
    return result;
  }
  std::error_code error;
  // A bare file name such as "still.png" has an empty parent, so no folder is made and the error
  // stays clear.
  if (const auto parent = output->parent_path(); !parent.empty()) std::filesystem::create_directories(parent, error);
  if (error) return unexpected(ServiceError::from(error));
  if (auto written = write_atomically(png, *output); !written) return unexpected(ServiceError::from(written.error()));
  // Set only after the write has succeeded, so a result with a path means the file was written.
  result.path = project_folder::path_string(*output);
  return result;
}

void EngineService::note_call(std::string_view operation, std::string_view author) {
  std::shared_ptr<const CallObserver> observer;
  {
    std::lock_guard guard(hooks_mutex_);
    observer = call_observer_;
  }
  // Calls the copied observer after the lock is released, so a slow one does not hold up those who
  // set or read hooks.
  if (observer) (*observer)(operation, author);
}

Result<std::string, ServiceError> EngineService::handle(ServiceOperation operation, std::string_view body,
                                                        const CallContext& caller) {
  // Noted before the look-up, so an operation without a handler reaches the observer too.
  note_call(service_operation::raw(operation), caller.author);
  const OperationHandler* handler = operation_catalogue::find(operation);
  if (!handler) return unexpected(operation_catalogue::not_wired(operation));
  return (*handler)(*this, body, caller);
}

}  // namespace corvelin
