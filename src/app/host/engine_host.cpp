#include "app/host/engine_host.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "api/events/event_hub.h"
#include "api/host/api_host.h"
#include "api/ops/history_ops.h"
#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/background/model/matte_prompt.h"
#include "app/host/migration.h"
#include "app/host/package_probe.h"
#include "app/page_capture/page_capture.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/suite_names.h"
#include "core/json/utf8.h"
#include "core/log/log.h"
#include "core/review/review_recorder.h"
#include "format/package/package_layout.h"
#include "format/sv/sv_twin.h"
#include "media/analysis/media_analysis.h"
#include "media/export/export_leftovers.h"

namespace corvelin::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "corvelin_app::host";
// How long a stopping API lets the answers under way finish.
constexpr double kStopGraceSeconds = 0.5;

// Revisions count up from 0; a negative one never reaches an event.
std::uint64_t unsigned_revision(std::int64_t revision) {
  return revision < 0 ? 0 : static_cast<std::uint64_t>(revision);
}

// After a failure to open the session or start the API: another application that took the project meanwhile
// is reported as such, anything else by its message.
Result<OpenOutcome, std::string> failed_open(const fs::path& project_file, std::string message) {
  if (std::optional<SessionLock> holder = live_lock(project_file); holder && holder->owner == SessionOwner::app) {
    return OpenOutcome{OpenOutcome::HeldByApp{std::move(*holder)}};
  }
  return unexpected(std::move(message));
}

}  // namespace

std::string Change::describe() const {
  if (label.empty()) return kind;
  if (kind == "undo") return fmt::format("Undo {}", label);
  if (kind == "redo") return fmt::format("Redo {}", label);
  return label;
}

Result<OpenOutcome, std::string> EngineHost::open(const fs::path& package_path, HostOptions options) {
  const fs::path package = format::standardized(package_path);
  const EngineProjectMigration migration(package, options.app_label);
  const fs::path project_file = format::SVTwin::create(package).project_url();

  // Another application keeps its project to itself: nothing of the package is touched.
  if (std::optional<SessionLock> holder = live_lock(project_file); holder && holder->owner == SessionOwner::app) {
    return OpenOutcome{OpenOutcome::HeldByApp{std::move(*holder)}};
  }

  const PackageProbe probe(seams::media_jobs());
  auto migrated = migration.migrate(probe, options.clock());
  if (!migrated) return unexpected(migrated.error().text());
  if (const auto* message = std::get_if<MigrationOutcome::Message>(&migrated->value)) {
    return OpenOutcome{OpenOutcome::Declined{message->text}};
  }
  std::optional<std::string> pending = migration.pending_legacy_edit();

  auto opened = ProjectSession::open_waiting_up_to(project_file, SessionOwner::app, options.wait_seconds);
  if (!opened) return failed_open(project_file, opened.error().message);
  std::shared_ptr<ProjectSession> session = std::move(*opened);
  // The session swept the package's exports folder; an export into a folder of the person's choosing leaves
  // its hidden files there.
  for (const fs::path& folder : options.export_folders) render::remove_stale_export_files(folder);

  // Recordings made since come in before the API host starts its media watch, so the folder scan that watch
  // begins finds them in the project instead of racing their intake.
  auto brought = take_in(package, *session, probe);

  // The session's analysis never fetches the matte model: only the person's download brings it. The API host
  // gives its engine service the asset library's shared font installer, as every engine service of the process
  // has it.
  if (const std::shared_ptr<MediaAnalysis>& analysis = session->media_analysis()) {
    analysis->set_rvm_store(background::app_matte_store());
  }
  auto started = EngineAPIHost::start(session, options.port);
  if (!started) {
    (void)session->close();
    session.reset();
    return failed_open(project_file, started.error().message);
  }

  std::unique_ptr<EngineHost> host(new EngineHost());
  host->package_ = package;
  host->options_ = std::move(options);
  host->pending_legacy_edit_ = std::move(pending);
  host->session_ = session;
  host->api_ = std::move(*started);
  // Web pages are captured in this process's headless browser, behind the person's consent and the egress
  // gate.
  host->api_->service()->set_page_capturer(capture_pages::capturer(
      host->options_.settings_folder,
      capture_pages::with_test_allowance(host->options_.page_capture, environment_value("CORVELIN_PAGE_CAPTURE_ALLOW"),
                                         suite_names::is_test_process())));
  if (host->options_.screen_capture) host->api_->service()->set_screen_capturer(host->options_.screen_capture);
  host->changes_ = std::make_unique<http::EventSubscription>(host->api_->service()->events().subscribe());

  host->review_changed_ = std::make_shared<std::atomic<bool>>(true);
  host->review_observer_ =
      session->review()->observe([flag = host->review_changed_](const ReviewLog&) { flag->store(true); });

  host->activity_ = std::make_shared<SharedActivity>();
  {
    // Seeding and observing under one hold of the coordinator: a step committed before it is in the
    // history, and its event, when it has not been handed out yet, comes to the observer too, which passes
    // over every revision the log already covers.
    auto coordinator = session->coordinator();
    {
      std::lock_guard guard(host->activity_->mutex);
      host->activity_->log =
          Activity::seeded(coordinator->history(ProjectCoordinator::undo_limit), coordinator->revision());
    }
    host->coordinator_observer_ =
        coordinator->observe([activity = host->activity_, clock = host->options_.clock](const ChangeEvent& change) {
          std::lock_guard guard(activity->mutex);
          if (change.revision <= activity->log.revision()) return;
          activity->log.record(change.kind, change.revision, change.label, change.author, clock());
        });
  }

  if (!brought) {
    log::warn(kTarget, fmt::format("A recording couldn't come into {}'s engine project: {}",
                                   utf8::lossy(package.filename().string()), brought.error()));
  } else if (*brought) {
    host->intake_ = std::move((*brought)->intake);
  }
  return OpenOutcome{OpenOutcome::Opened{std::move(host)}};
}

EngineHost::~EngineHost() { close(); }

void EngineHost::close() {
  changes_.reset();
  std::unique_ptr<EngineAPIHost> api = std::move(api_);
  if (!api) return;
  std::shared_ptr<ProjectSession> session = std::move(session_);
  if (const std::optional<std::uint64_t> id = std::exchange(review_observer_, std::nullopt)) {
    session->review()->remove_observer(*id);
  }
  if (const std::optional<std::uint64_t> id = std::exchange(coordinator_observer_, std::nullopt)) {
    session->coordinator()->remove_observer(*id);
  }
  api->stop(kStopGraceSeconds);
  api.reset();
  if (auto closed = session->close(); !closed) {
    log::warn(kTarget, fmt::format("The engine project didn't save on close: {}", closed.error().message));
  }
}

void EngineHost::require_open() const {
  if (api_) return;
  std::fputs("corvelin-app: the engine host's operation needs an open host\n", stderr);
  std::abort();
}

ProjectSession& EngineHost::session() const {
  require_open();
  return *session_;
}

EngineAPIHost& EngineHost::api() const {
  require_open();
  return *api_;
}

Result<CommitResult, EditError> EngineHost::apply(EditBatch batch) {
  return session().coordinator()->apply(std::move(batch));
}

std::optional<CommitResult> EngineHost::undo() { return session().coordinator()->undo(); }

std::optional<CommitResult> EngineHost::redo() { return session().coordinator()->redo(); }

ProjectSnapshot EngineHost::snapshot() { return session().coordinator()->snapshot(); }

NextSteps EngineHost::next_steps() { return session().coordinator()->next_steps(); }

std::shared_ptr<EngineService> EngineHost::service() { return api().service(); }

std::shared_ptr<MediaAnalysis> EngineHost::media_analysis() { return session().media_analysis(); }

ReviewLog EngineHost::review_log() { return session().review()->log(); }

void EngineHost::mark_reviewed() { session().review()->mark_reviewed(); }

void EngineHost::mark_watched(const std::vector<TimeRange>& ranges, const Project& project) {
  session().review()->mark_watched(ranges, project);
}

Result<std::int64_t, std::string> EngineHost::undo_steps(const std::vector<ActivityStep>& expected,
                                                         std::int64_t expected_revision) {
  if (expected.empty()) return 0;
  std::vector<Step> history;
  {
    auto coordinator = session().coordinator();
    if (coordinator->revision() != expected_revision) return unexpected(std::string("the project has just changed."));
    history = coordinator->history(expected.size());
  }
  bool matches = history.size() == expected.size();
  for (std::size_t i = 0; matches && i < history.size(); ++i) {
    matches = history[i].label == expected[i].label && history[i].author == expected[i].author;
  }
  if (!matches) return unexpected(std::string("the undo history isn't what it should be here."));
  auto undone = history_ops::steps(*api().service(), StepDirection::undo, expected_revision,
                                   static_cast<std::int64_t>(expected.size()));
  if (!undone) return unexpected(std::move(undone.error().message));
  return undone->revision;
}

std::vector<Change> EngineHost::take_changes() {
  std::vector<Change> changes;
  if (!changes_) return changes;
  bool dropped = false;
  while (true) {
    auto received = changes_->receive_now();
    if (!received.value) {
      dropped = received.closed;
      break;
    }
    const ServiceEvent& event = *received.value;
    if (!is_change(event.kind) || !event.revision) continue;
    changes.push_back(Change{std::string(word_of(event.kind)), event.label.value_or(""), event.author.value_or(""),
                             unsigned_revision(*event.revision)});
  }
  if (dropped && api_) {
    // The hub drops a subscriber that falls too far behind, so what came after the last event here is
    // unknown: the editor is told to rebuild from the project as it is now, and hears of what follows.
    changes_ = std::make_unique<http::EventSubscription>(api_->service()->events().subscribe());
    changes.clear();
    changes.push_back(Change{"reload", "", "", unsigned_revision(session().coordinator()->revision())});
  }
  changes_seen_ += changes.size();
  if (!changes.empty()) last_change_ = changes.back();
  return changes;
}

std::string EngineHost::status_line() {
  std::string line = fmt::format("Revision {}", session().coordinator()->revision());
  if (changes_seen_ != 0) line += fmt::format(" \u00B7 {} change{}", changes_seen_, changes_seen_ == 1 ? "" : "s");
  if (last_change_) line += fmt::format(" \u00B7 last: {} by {}", last_change_->describe(), last_change_->author);
  return line;
}

void EngineHost::set_agent_prompts(EngineHTTPServer::AgentPrompt desk) {
  api().server().set_on_agent_prompt(std::move(desk));
}

fs::path EngineHost::state_folder() const { return session().folder().support_folder(); }

fs::path EngineHost::twin_url() const { return session().file_url(); }

std::uint16_t EngineHost::port() const { return api().port(); }

Result<void, std::string> EngineHost::keep_suite_version() {
  const std::optional<std::string> sha = std::exchange(pending_legacy_edit_, std::nullopt);
  if (!sha) return {};
  auto kept = EngineProjectMigration(package_, options_.app_label).keep_suite_version(*sha, options_.clock());
  if (!kept) return unexpected(kept.error().text());
  return {};
}

Result<OpenOutcome, std::string> EngineHost::bring_in_legacy_edit(std::unique_ptr<EngineHost> host) {
  const std::optional<std::string> sha = std::exchange(host->pending_legacy_edit_, std::nullopt);
  if (!sha) return OpenOutcome{OpenOutcome::Opened{std::move(host)}};
  const fs::path package = host->package_;
  HostOptions options = host->options_;
  // The twin is replaced under its own lock, which the session must give up first.
  host->close();
  host.reset();
  const PackageProbe probe(seams::media_jobs());
  auto brought = EngineProjectMigration(package, options.app_label).bring_in_legacy_edit(*sha, probe, options.clock());
  if (!brought) return unexpected(brought.error().text());
  return open(package, std::move(options));
}

}  // namespace corvelin::app
