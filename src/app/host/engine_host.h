#pragma once
// The application's side of one open project. Opening a package takes the project over when needed
// (migration.h), holds the twin's session as owner "app", serves the engine's HTTP API on 127.0.0.1 with a
// fresh bearer token advertised in the project's lock file, so that the command-line tool and coding agents
// edit the project while the application has it, and brings finished recordings in (take_in.h). Every
// change any writer lands reaches the host twice: as a `Change` on its subscription to the engine's event
// hub (`take_changes`, drained by the editor's poll) and as a step in the activity log, which the host's
// coordinator observer keeps in step with the undo history.
//
// Threads: `open` and `bring_in_legacy_edit` wait for locks, files and imports and run on background
// tasks; the host they give is then handed to the editor's thread, where every other operation runs. The
// observers run on whichever thread commits (the editor's or an HTTP connection thread). The host holds the
// coordinator's or the review recorder's mutex for one call at a time, never both. Lock order: the
// coordinator's mutex, then the activity's (activity.h); nothing takes them the other way.
//
// Every operation but `open`, `close`, `take_changes`, `keep_suite_version` and `bring_in_legacy_edit`
// needs the host open; calling one after `close` is a programming error and stops the program.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/session/session_lock.h"
#include "api/transport/http_server.h"
#include "app/host/activity.h"
#include "app/host/take_in.h"
#include "core/result.h"
#include "core/time/date.h"
#include "core/time/time_range.h"
#include "media/web_capture/page_capture.h"

namespace corvelin {
class EngineAPIHost;
class EngineService;
class MediaAnalysis;
class ProjectSession;
struct CommitResult;
struct EditBatch;
struct EditError;
struct NextSteps;
struct Project;
struct ProjectSnapshot;
struct ReviewLog;
namespace http {
class EventSubscription;
}  // namespace http
}  // namespace corvelin

namespace corvelin::app {

struct HostOptions {
  std::string app_label;            // written into the takeover marker as "appVersion"
  double wait_seconds = 10.0;       // how long another holder of the project may take to let go
  std::uint16_t port = 0;           // the API's port; 0 lets the system choose an unused one
  DateClock clock = Date::clock();  // times of the activity log, the marker's dates, backup names
  // How the engine's page captures run: the open network only, unless a test lets its loopback site in.
  web::CaptureOptions page_capture;
  // The folder of the application's "settings.json": pages load only once the person allowed it there.
  std::filesystem::path settings_folder;
  // The engine's screenshots: the application's window as PNG bytes (the service's ScreenCapturer); none
  // leaves the operation refusing.
  std::function<Result<std::string, ServiceError>()> screen_capture;
  // Folders the person chose for recent exports: what exports killed there left is swept as the project opens,
  // as it is from the package's own exports folder.
  std::vector<std::filesystem::path> export_folders;
};

// One change landed on the project, as `take_changes` reports it.
struct Change {
  std::string kind;    // "edit", "undo", "redo" or "reload"
  std::string label;   // empty when the event had none
  std::string author;  // empty when the event had none
  std::uint64_t revision = 0;

  // "Undo {label}", "Redo {label}" or the label; the kind when the label is empty.
  std::string describe() const;

  friend bool operator==(const Change&, const Change&) = default;
};

class EngineHost;

struct OpenOutcome {
  struct Opened {
    std::unique_ptr<EngineHost> host;
  };
  // Another running application process holds the project; the person is to close it there.
  struct HeldByApp {
    SessionLock lock;
  };
  // The package can't come into the engine yet; the message says why.
  struct Declined {
    std::string message;
  };

  std::variant<Opened, HeldByApp, Declined> value;
};

class EngineHost {
 public:
  // Opens the package's twin. An application holder ends the open at once, before anything is taken
  // over; a command-line holder is waited for up to `wait_seconds`. A failure to open the session or start
  // the API leaves nothing open (the session closed, the lock released) and gives the message, or
  // `HeldByApp` when another application took the project meanwhile.
  static Result<OpenOutcome, std::string> open(const std::filesystem::path& package, HostOptions options);

  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;
  // Closes the host when that was not done.
  ~EngineHost();

  // Unsubscribes, removes the observers, stops the API (letting answers finish for half a second) and
  // closes the session, which saves the project. Never fails (a failed save is logged); a second call does
  // nothing.
  void close();

  Result<CommitResult, EditError> apply(EditBatch batch);
  // None when there is no step to take.
  std::optional<CommitResult> undo();
  std::optional<CommitResult> redo();
  ProjectSnapshot snapshot();
  // The steps undo and redo would take, for menu titles.
  NextSteps next_steps();
  // The project's engine service, for engine operations and the editor's hooks on it.
  std::shared_ptr<EngineService> service();
  // The media analysis the engine's session reads its results and states from; any thread may ask it, and
  // it outlives the host. None when the session reads another analysis source.
  std::shared_ptr<MediaAnalysis> media_analysis();
  ReviewLog review_log();
  void mark_reviewed();
  void mark_watched(const std::vector<TimeRange>& ranges, const Project& project);

  // Takes back the newest steps, which must be `expected` (newest first, as the activity log has them) at
  // `expected_revision`; the revision the engine reports afterwards (0 for an empty list).
  Result<std::int64_t, std::string> undo_steps(const std::vector<ActivityStep>& expected,
                                               std::int64_t expected_revision);

  // Every edit, undo, redo and reload landed since the last call, oldest first, without waiting; other
  // events are dropped. When the event hub dropped the host for falling too far behind, the host
  // subscribes again and reports one "reload" at the current revision, so the editor rebuilds instead of
  // missing changes. Empty after `close`.
  std::vector<Change> take_changes();
  // "Revision {n}", then " · {k} change(s)" once changes were taken, then " · last: {change} by {author}".
  std::string status_line();

  // Hands the API's agent-prompt requests to the agent panel's desk.
  void set_agent_prompts(EngineHTTPServer::AgentPrompt desk);

  // The project's state folder, beside the twin's project file.
  std::filesystem::path state_folder() const;
  // The twin's project file, "engine/timeline.json" inside the package.
  std::filesystem::path twin_url() const;
  std::uint16_t port() const;

  // The answers to a pending earlier-product edit. "Keep This Version" acknowledges it and keeps the host
  // open; "Bring In 0.4 Edit" closes the host, re-imports the twin (backing it up first) and opens the
  // package again with the same options. Without a pending edit, both leave the host as it is.
  Result<void, std::string> keep_suite_version();
  static Result<OpenOutcome, std::string> bring_in_legacy_edit(std::unique_ptr<EngineHost> host);

  const std::filesystem::path& package() const { return package_; }
  // A new reference to the open session, for work on other threads (taking a recording in); none once closed.
  std::shared_ptr<ProjectSession> shared_session() const { return session_; }
  const HostOptions& options() const { return options_; }
  // The digest of an "edit.json" the earlier product changed since the last answer.
  const std::optional<std::string>& pending_legacy_edit() const { return pending_legacy_edit_; }
  // What the open brought in, when it brought something.
  const std::optional<Intake>& intake() const { return intake_; }
  const std::optional<Change>& last_change() const { return last_change_; }
  std::uint64_t changes_seen() const { return changes_seen_; }
  // Set whenever the review log changes; set at open, so the first reader takes the review marks.
  const std::shared_ptr<std::atomic<bool>>& review_changed() const { return review_changed_; }
  const std::shared_ptr<SharedActivity>& activity() const { return activity_; }

 private:
  EngineHost() = default;
  // Stops the program when the host is closed: the operation is a caller's fault.
  void require_open() const;
  ProjectSession& session() const;
  EngineAPIHost& api() const;

  std::filesystem::path package_;
  HostOptions options_;
  std::optional<std::string> pending_legacy_edit_;
  std::optional<Intake> intake_;
  std::optional<Change> last_change_;
  std::uint64_t changes_seen_ = 0;
  std::shared_ptr<std::atomic<bool>> review_changed_;
  std::shared_ptr<SharedActivity> activity_;
  std::optional<std::uint64_t> review_observer_;
  std::optional<std::uint64_t> coordinator_observer_;
  std::unique_ptr<http::EventSubscription> changes_;
  std::shared_ptr<ProjectSession> session_;
  std::unique_ptr<EngineAPIHost> api_;
};

}  // namespace corvelin::app
