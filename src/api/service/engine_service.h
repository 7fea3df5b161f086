#pragma once
// The operation service of one open project: it runs the catalogue's operations (a JSON body in, compact
// JSON out), turns the coordinator's changes and the analysis jobs' reports into events on the project's
// hub, and holds the seams and hooks the operations reach media and the application through.
//
// Lock order: the coordinator's mutex before the service state's; the hooks mutex is held only to copy or
// replace a hook, never while a hook runs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "api/events/event_hub.h"
#include "api/service/call_context.h"
#include "api/service/image_result.h"
#include "api/service/service_operation.h"
#include "api/session/project_session.h"
#include "core/result.h"

namespace corvelin {

class FontInstalling;
struct GenerationProposal;

namespace page_capture {
struct PageAsk;
struct PageShot;
}  // namespace page_capture

namespace seams {
class AnalysisSource;
class AssetLibrary;
class RenderBackend;
}  // namespace seams

// How the next reload is to be announced: set by undo and redo through the engine edit record.
struct PendingChange {
  ServiceEventKind kind = ServiceEventKind::undo;
  std::string label;
  std::string author;
};

class EngineService {
 public:
  using CallObserver = std::function<void(std::string_view operation, std::string_view author)>;
  // The application's window as PNG bytes; nothing in the engine installs one.
  using ScreenCapturer = std::function<Result<std::string, ServiceError>()>;
  // A web page captured by the application's headless browser into the request's path; the error is a
  // sentence for the caller. Nothing in the engine installs one.
  using PageCapturer = std::function<Result<page_capture::PageShot, std::string>(const page_capture::PageAsk& ask)>;
  // Opens the application's Create panel with a proposal for a generated picture or clip. Nothing in the
  // engine installs one.
  using ProposalHook = std::function<void(const GenerationProposal& proposal)>;
  // This machine's shared media library: its folder, or none.
  using SharedLibraryLocator = std::function<std::optional<std::filesystem::path>()>;

  // Replaces the coordinator's loudness and spoken-words providers with ones over this service's analysis
  // seam and starts publishing changes and job reports. Missing seams get the process's defaults.
  static std::shared_ptr<EngineService> create(std::shared_ptr<ProjectSession> session, bool headless,
                                               std::shared_ptr<seams::AnalysisSource> analysis = nullptr,
                                               std::shared_ptr<seams::RenderBackend> render = nullptr);
  EngineService(const EngineService&) = delete;
  EngineService& operator=(const EngineService&) = delete;
  // Detaches from the coordinator and the analysis jobs; subscriptions stay.
  ~EngineService();

  // Notes the call (before the body is looked at), then runs the operation's handler from the catalogue;
  // without one, "notImplemented".
  Result<std::string, ServiceError> handle(ServiceOperation operation, std::string_view body,
                                           const CallContext& caller);
  void note_call(std::string_view operation, std::string_view author);
  void set_call_observer(CallObserver observer);
  // Passing an empty function empties the hook.
  void set_screen_capturer(ScreenCapturer capturer);
  std::shared_ptr<const ScreenCapturer> screen_capturer();
  void set_page_capturer(PageCapturer capturer);
  std::shared_ptr<const PageCapturer> page_capturer();
  void set_on_proposal(ProposalHook hook);
  std::shared_ptr<const ProposalHook> on_proposal();
  // What installs the fonts title presets ask for; none means nothing is installed (captions still warn).
  void set_font_installer(std::shared_ptr<FontInstalling> installer);
  std::shared_ptr<FontInstalling> font_installer();
  // Where the shared media library is, for the operations that use its files in place (import, relink,
  // archive). Set at creation to the library's standard look-up over the process environment, asked anew on
  // every call; an empty function answers none.
  void set_shared_library_locator(SharedLibraryLocator locator);
  std::optional<std::filesystem::path> locate_shared_library();
  // The library the section cards take their sounds from; none empties the hook.
  void set_sound_library(std::shared_ptr<seams::AssetLibrary> library);
  // The installed sound library, else the standard one opened from the process environment and kept; none when
  // it can't be opened (tried again on the next call).
  std::shared_ptr<seams::AssetLibrary> card_sound_library();

  // The image written to `output` (missing folders made first) or carried inline as Base64. Uses nothing of a
  // service, so a render job can deliver after the call that prepared it.
  static Result<ImageResult, ServiceError> deliver(std::string_view png,
                                                   const std::optional<std::filesystem::path>& output,
                                                   std::optional<Time> time);

  Held<ProjectCoordinator> coordinator() { return session_->coordinator(); }
  const std::shared_ptr<ProjectSession>& session() const { return session_; }
  const std::shared_ptr<seams::AnalysisSource>& analysis() const { return analysis_; }
  const std::shared_ptr<seams::RenderBackend>& render() const { return render_; }
  const http::EventHub& events() const { return events_; }
  // The engine edit record beside the project file where its folder now is: a moved or renamed folder is
  // followed, as saves follow it.
  std::filesystem::path edit_record_path() const;
  bool headless() const { return headless_; }
  // Held by the editing operations for their whole call.
  std::mutex& edit_lock() { return edit_lock_; }
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Long-running operations (a wait) stop at their next pass with "unavailable".
  void cancel() { cancelled_.store(true, std::memory_order_release); }

  // The next reload is announced with this kind, label and author instead of as a reload.
  void set_pending_change(PendingChange change);

  // Detaches (as destruction does), ends every event subscription and cancels long-running operations; the
  // service stays usable for the others.
  void shutdown();

  // Defined in api/service/service_state.h. Shared, so a render job can record its export after the call
  // that prepared it has returned.
  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  EngineService() = default;
  void detach();

  std::shared_ptr<ProjectSession> session_;
  std::shared_ptr<seams::AnalysisSource> analysis_;
  std::shared_ptr<seams::RenderBackend> render_;
  http::EventHub events_;
  std::mutex hooks_mutex_;
  std::shared_ptr<const CallObserver> call_observer_;
  std::shared_ptr<const ScreenCapturer> screen_capturer_;
  std::shared_ptr<const PageCapturer> page_capturer_;
  std::shared_ptr<const ProposalHook> on_proposal_;
  std::shared_ptr<const SharedLibraryLocator> shared_library_locator_;
  std::shared_ptr<FontInstalling> font_installer_;
  std::shared_ptr<seams::AssetLibrary> sound_library_;
  std::mutex edit_lock_;
  std::shared_ptr<State> state_;
  bool headless_ = false;
  std::atomic<bool> cancelled_{false};
};

}  // namespace corvelin
