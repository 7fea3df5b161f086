/*
 * Runs the life of an open project, from claiming its lock to the final save and release. Opening
 * loads the file, replays the journal over it, and wires the recorders, the analysis and the
 * timers to one coordinator. Each committed change pokes the autosave timer, which saves a
 * snapshot and then cuts the journal back; a watch, when started, asks for media analysis in the
 * same way. Shared state sits behind separate mutexes, and a thread that needs both the
 * coordinator's and the state's takes the coordinator's first.
 */
#include "api/session/project_session.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "api/seams/analysis_source.h"
#include "api/seams/media_analysis_source.h"
#include "api/seams/media_jobs.h"
#include "api/seams/stand_ins.h"
#include "api/session/project_load.h"
#include "api/session/session_providers.h"
#include "core/coordinator/project_coordinator.h"
#include "core/history/history_recorder.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"
#include "core/review/review_places.h"
#include "core/review/review_recorder.h"
#include "media/analysis/media_analysis.h"
#include "media/export/export_leftovers.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Counted from the last change, not the first: changes at 0, 0.5 and 1.0 seconds lead to one save
// at 2.0 seconds.
constexpr double autosave_delay_seconds = 1.0;
constexpr double watch_delay_seconds = 1.5;

// Hooks shared by all sessions of the process; the one mutex guards both functions.
struct Hooks {
  std::mutex mutex;
  project_session::ReleaseAsker release_asker;
  project_session::SpokenWords spoken_words;
};

Hooks& hooks() {
  // Built on first use, which C++ makes thread-safe, so a hook can be installed even while other
  // static objects are still being initialised.
  static Hooks shared;
  return shared;
}

// Sessions may open many times and on several threads; the flag lets the installation run once per
// process.
void install_review_places_once() {
  static std::once_flag once;
  std::call_once(once, [] { install_review_places(); });
}

// Gives a refused thread one wording, whether the caller returns the error or prints it. On Linux,
// EAGAIN for the watch timer reads "Couldn't start the watch timer: Resource temporarily
// unavailable (os error 11)".
ServiceError thread_refused(std::string_view what, const std::system_error& error) {
  return ServiceError::create(
      ServiceErrorCode::internalError,
      fmt::format("Couldn't start the {}: {} (os error {})", what, error.code().message(), error.code().value()));
}

std::string save_failure_text(const IoError& error) {
  if (!error.code) return error.message;
  return fmt::format("{} (os error {})", error.message, error.code.value());
}

}  // namespace

void project_session::set_release_asker(ReleaseAsker asker) {
  std::lock_guard guard(hooks().mutex);
  hooks().release_asker = std::move(asker);
}

// Returns a copy, so the caller runs the hook after the mutex is released and a slow hook does not
// block others from reading or replacing it.
project_session::ReleaseAsker project_session::release_asker() {
  std::lock_guard guard(hooks().mutex);
  return hooks().release_asker;
}

void project_session::set_spoken_words(SpokenWords words) {
  std::lock_guard guard(hooks().mutex);
  hooks().spoken_words = std::move(words);
}

project_session::SpokenWords project_session::spoken_words() {
  std::lock_guard guard(hooks().mutex);
  return hooks().spoken_words;
}

Result<std::shared_ptr<ProjectSession>, ServiceError> ProjectSession::open_with(const fs::path& project_file,
                                                                                SessionOwner owner,
                                                                                std::shared_ptr<seams::MediaJobs> jobs,
                                                                                SessionOptions options) {
  const fs::path file = project_folder::standardized(project_file);
  auto claimed = claim_lock(file, owner);
  if (!claimed) return unexpected(ServiceError::from(std::move(claimed.error())));
  // From here every early return drops the handle, which releases the lock.
  LockHandle lock = std::move(*claimed);

  // Read only once the lock is claimed, so that the revision the journal is compared with does not
  // come from a file another session is still saving.
  auto loaded = project_session::load(file);
  if (!loaded) return unexpected(std::move(loaded.error()));
  auto [project, revision] = std::move(*loaded);

  auto journal = std::make_unique<ProjectJournal>(ProjectJournal::for_project(file));
  std::vector<ReplayedStep> replayed;
  bool journal_replayed = false;
  // Each replayed step is kept with the project before and after it, because both recorders need
  // these steps later: history when it is created, review through catch_up.
  if (auto recovery = journal->recover(project, revision,
                                       [&](const JournalEntry& entry, const Project& before, const Project& after) {
                                         replayed.push_back(ReplayedStep{entry, before, after});
                                       })) {
    // With the file at revision 1 and journal steps 2 and 3, recovery ends at 3 and this becomes
    // true. A revision that moved without any reported step counts as well.
    journal_replayed = !replayed.empty() || recovery->revision != revision;
    project = std::move(recovery->project);
    revision = recovery->revision;
  }

  // The constructor is private, which std::make_shared could not reach.
  auto session = std::shared_ptr<ProjectSession>(new ProjectSession());
  session->folder_ = project_folder::ProjectFolder::from_project_file(file);
  // What exports killed before they finished left in the exports folder goes now, not with the next export there.
  render::remove_stale_export_files(session->folder_.exports_folder());
  session->coordinator_ = std::make_unique<ProjectCoordinator>(std::move(project), revision, *journal);
  // A step's line is flushed, and its change announced, after the coordinator's mutex is released: the steps of
  // several threads share one flush, and no watcher hears of a step before a crash can no longer take it back.
  session->announcer_ = session->coordinator_->defer_journal_sync();
  install_review_places_once();
  const mode_t sidecar_mode = ProjectFile::sidecar_mode(file, 0644);
  session->review_ = std::make_unique<ReviewRecorder>(
      ReviewRecorder::create(*session->coordinator_, ProjectFile::review_url(file), options.date_clock, sidecar_mode));
  session->history_ = std::make_unique<HistoryRecorder>(HistoryRecorder::create(
      *session->coordinator_, ProjectFile::history_url(file), replayed, options.date_clock, sidecar_mode));

  // One analysis facade per open project: results and states come from it, jobs go to the given jobs seam.
  session->jobs_ = jobs ? std::move(jobs) : seams::media_jobs();
  // The jobs object may answer with a version bound to this analysis; a null answer keeps the one
  // already chosen. This has to be settled before the analysis source and the words provider below
  // are given jobs_.
  const std::shared_ptr<MediaAnalysis> analysis = MediaAnalysis::shared(session->folder_);
  if (std::shared_ptr<seams::MediaJobs> bound = session->jobs_->for_analysis(analysis))
    session->jobs_ = std::move(bound);
  session->analysis_ = std::make_shared<seams::MediaAnalysisSource>(analysis, session->jobs_);
  session->media_analysis_ = analysis;
  session->coordinator_->set_loudness_provider(project_session::loudness_provider(session->analysis_));
  session->coordinator_->set_words_provider(project_session::words_provider(session->analysis_, session->jobs_));

  const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path();
  session->anchor_ = FolderAnchor::create(parent);
  const std::string name = file.filename().string();
  session->project_file_name_ = utf8::is_valid(name) ? name : std::string();
  // Moving the unique_ptr leaves the journal itself where it is, so the reference handed to the
  // coordinator above stays valid.
  session->journal_ = std::move(journal);
  session->lock_ = std::move(lock);
  session->owner_ = owner;
  session->journal_replayed_ = journal_replayed;
  session->clock_ = options.clock ? std::move(options.clock) : session::steady_clock();
  session->autosave_ = std::make_shared<session::TimerSignal>(session->clock_);
  session->autosave_delay_ = std::make_shared<std::atomic<double>>(autosave_delay_seconds);
  // After a replay the saved revision stays empty, so the save() at the end of opening cannot
  // match it and skip the write.
  if (!journal_replayed) session->state_.saved_revision = revision;

  {
    std::lock_guard guard(session->review_mutex_);
    session->review_->catch_up(replayed);
  }
  {
    std::lock_guard guard(session->coordinator_mutex_);
    // The observer captures the signal and the delay but not the session; capturing the session
    // would make it keep itself alive through its own coordinator.
    const std::uint64_t id = session->coordinator_->observe(
        [signal = session->autosave_, delay = session->autosave_delay_](const ChangeEvent&) {
          signal->poke(delay->load(std::memory_order_relaxed));  // poke takes a bad delay as 0
        });
    // The state mutex is taken inside the coordinator's here, as in start_watching. Taking them
    // the other way round anywhere could deadlock.
    std::lock_guard state(session->state_mutex_);
    session->state_.autosave_observer = id;
  }
  // Started after the members are filled in, since the timer thread calls into the session. If the
  // thread is refused, returning drops the session, and its destructor releases the lock.
  try {
    session::TimerSignal::run<ProjectSession>(
        session->autosave_, session, [](ProjectSession& s) { return s.timer_action(&ProjectSession::autosave_once); },
        [](ProjectSession& s) { return s.retry_after(); });
  } catch (const std::system_error& error) {
    return unexpected(thread_refused("autosave timer", error));
  }

  // Puts the replayed steps into the project file at once. If the write fails, save() returns
  // before it cuts the journal, so the steps remain there for the next open.
  if (journal_replayed) {
    if (auto saved = session->save(); !saved) return unexpected(std::move(saved.error()));
  }
  return session;
}

Result<std::shared_ptr<ProjectSession>, ServiceError> ProjectSession::open_waiting_up_to(const fs::path& project_file,
                                                                                         SessionOwner owner,
                                                                                         double seconds,
                                                                                         SessionOptions options) {
  using Steady = std::chrono::steady_clock;
  if (!(seconds > 0)) seconds = 0;  // negative and not-a-number alike
  const Steady::time_point deadline =
      Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
  // The first attempt comes before any look at the deadline, which is why 0 seconds still gives
  // one attempt.
  auto opened = open_with(project_file, owner, seams::media_jobs(), options);
  bool asked = false;
  // Only a locked project is worth another try; any other error is returned at once. With 0.3
  // seconds and pauses of 50 ms, at most six attempts follow the first.
  while (!opened && opened.error().code == word_of(ServiceErrorCode::locked) && Steady::now() < deadline) {
    if (!asked) {
      // The application is never asked; a holder without an API is looked at again on the next pass.
      const auto holder = live_lock(project_file);
      if (holder && holder->owner == SessionOwner::cli && holder->port) {
        // Set before looking for an asker, so neither a missing one nor a holder that ignores the
        // request leads to a second request.
        asked = true;
        if (const auto ask = project_session::release_asker()) {
          ask(project_file, std::chrono::duration<double>(deadline - Steady::now()).count());
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Passes a copy of the options each time, because open_with moves the clock out of the one it
    // receives.
    opened = open_with(project_file, owner, seams::media_jobs(), options);
  }
  return opened;
}

// The threads are dealt with before the lock goes. A std::thread still joinable when destroyed
// would end the program, so the scan is joined or detached here. The state is read without its
// mutex, as no owner is left to share it.
ProjectSession::~ProjectSession() {
  stop_timers();
  end_media_refresh(state_.media_refresh);
  lock_.release();
}

void ProjectSession::end_media_refresh(std::thread& refresh) {
  // Nothing to wait for when no watch was started or stop_watching has already taken the thread
  // out.
  if (!refresh.joinable()) return;
  // The scan holds the session while it runs, so the last hold may drop on the scan's own thread.
  if (refresh.get_id() == std::this_thread::get_id()) {
    refresh.detach();
  } else {
    refresh.join();
  }
}

void ProjectSession::stop_timers() {
  // Null when opening failed before the timer was made.
  if (autosave_) autosave_->stop();
  std::shared_ptr<session::TimerSignal> watch;
  {
    std::lock_guard guard(state_mutex_);
    // Copied out so that stop() runs without the state mutex, which the timer's own action needs.
    watch = state_.watch;
  }
  if (watch) watch->stop();
}

// The guard lives until the end of the full expression or of the variable holding it. The mutex is
// not recursive, so a thread that asks for a second guard, or calls save(), while it still has one
// deadlocks.
Held<ProjectCoordinator> ProjectSession::coordinator() {
  return {coordinator_mutex_, *coordinator_, [this] { announcer_->settle(); }};
}
Held<ReviewRecorder> ProjectSession::review() { return {review_mutex_, *review_}; }
Held<HistoryRecorder> ProjectSession::history() { return {history_mutex_, *history_}; }

// Worked out anew on each call from the folder's present place, which is how a save lands in a
// folder that moved while the project was open.
fs::path ProjectSession::file_url() const { return anchor_.url() / project_file_name_; }

std::optional<std::int64_t> ProjectSession::saved_revision() const {
  std::lock_guard guard(state_mutex_);
  return state_.saved_revision;
}

std::optional<std::string> ProjectSession::last_save_error() const {
  std::lock_guard guard(state_mutex_);
  return state_.last_save_error;
}

void ProjectSession::set_retry_after(double seconds) {
  std::lock_guard guard(state_mutex_);
  state_.retry_after = seconds;
}

double ProjectSession::retry_after() const {
  std::lock_guard guard(state_mutex_);
  return state_.retry_after;
}

// Holds the mutex just long enough to take the snapshot's shared pointer; callers then read that
// project while edits go on.
std::shared_ptr<const Project> ProjectSession::project_copy() {
  std::lock_guard guard(coordinator_mutex_);
  return coordinator_->snapshot().project;
}

Result<void, ServiceError> ProjectSession::save() {
  // Held across the snapshot and the write, so an autosave and a direct call cannot overlap and
  // put an older snapshot over a newer one.
  std::lock_guard saving(save_lock_);
  ProjectSnapshot snapshot;
  {
    std::lock_guard guard(coordinator_mutex_);
    snapshot = coordinator_->snapshot();
  }
  {
    std::lock_guard guard(state_mutex_);
    // An empty saved revision equals no number, so a session that has not saved since a replay
    // goes on to write. On a match, the remembered error is dropped because the file is already up
    // to date.
    if (state_.saved_revision == snapshot.revision) {
      state_.last_save_error.reset();
      return {};
    }
  }
  if (auto written = ProjectFile::save(*snapshot.project, snapshot.revision, file_url()); !written) {
    std::string text = save_failure_text(written.error());
    std::lock_guard guard(state_mutex_);
    state_.last_save_error = text;
    return unexpected(ServiceError::create(ServiceErrorCode::internalError, std::move(text)));
  }
  // Cut only after the write succeeded, and only through the revision written. If the snapshot is
  // 5 and step 6 commits during the write, step 6 stays in the journal until a later save.
  journal_->truncate_through(snapshot.revision);
  std::lock_guard guard(state_mutex_);
  state_.saved_revision = snapshot.revision;
  state_.last_save_error.reset();
  return {};
}

// Has three answers: none ends the timer, false has the action run again after retry_after(), and
// true means it is done. The state mutex is let go before the action, since save() takes it too.
// close() calls save() directly, so its final save is not stopped by the closed flag.
std::optional<bool> ProjectSession::timer_action(bool (ProjectSession::*action)()) {
  {
    std::lock_guard guard(state_mutex_);
    if (state_.closed) return std::nullopt;
  }
  return (this->*action)();
}

bool ProjectSession::autosave_once() { return save().has_value(); }

// Answers true without looking at how the jobs fare, so the watch timer never goes into its retry
// wait.
bool ProjectSession::watch_once() {
  const auto project = project_copy();
  jobs_->request_needed(*project);
  return true;
}

void ProjectSession::start_watching() {
  auto signal = std::make_shared<session::TimerSignal>(clock_);
  {
    std::lock_guard guard(state_mutex_);
    // Tested and set under one lock, so of two simultaneous calls one starts the watch and the
    // other drops its unused signal.
    if (state_.watching || state_.closed) return;
    state_.watching = true;
    state_.watch = signal;
  }
  jobs_->request_needed(*project_copy());
  {
    std::lock_guard guard(coordinator_mutex_);
    const std::uint64_t id = coordinator_->observe([signal](const ChangeEvent&) { signal->poke(watch_delay_seconds); });
    std::lock_guard state(state_mutex_);
    state_.watch_observer = id;
  }
  // The timer and the scan get a weak reference, so a running watch does not keep an abandoned
  // session open.
  const std::weak_ptr<ProjectSession> weak = weak_from_this();
  // A thread the system refuses leaves the watch without that part; nothing else depends on it.
  try {
    session::TimerSignal::run<ProjectSession>(
        signal, weak, [](ProjectSession& s) { return s.timer_action(&ProjectSession::watch_once); },
        [](ProjectSession& s) { return s.retry_after(); });
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "corvelin-api: %s\n", thread_refused("watch timer", error).message.c_str());
  }
  try {
    std::thread refresh([weak] {
      // If the session is already gone the thread simply ends; otherwise this hold keeps it alive
      // until the scan is done.
      if (const auto session = weak.lock()) (void)session->refresh_media();
    });
    std::lock_guard guard(state_mutex_);
    state_.media_refresh = std::move(refresh);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "corvelin-api: %s\n", thread_refused("media refresh", error).message.c_str());
  }
}

// Takes the handles out under the state mutex but stops and joins without it, because the timer's
// action locks that mutex itself. Callers must not hold a coordinator guard, as removing the
// observer locks the same mutex.
void ProjectSession::stop_watching() {
  std::optional<std::uint64_t> observer;
  std::shared_ptr<session::TimerSignal> signal;
  std::thread refresh;
  {
    std::lock_guard guard(state_mutex_);
    state_.watching = false;
    // Leaves the slot empty, so a repeated stop, such as the one in close(), does not remove the
    // observer twice.
    observer = std::exchange(state_.watch_observer, std::nullopt);
    signal = state_.watch;
    refresh = std::move(state_.media_refresh);
  }
  if (signal) signal->stop();
  end_media_refresh(refresh);
  if (observer) {
    std::lock_guard guard(coordinator_mutex_);
    coordinator_->remove_observer(*observer);
  }
}

Result<void, ServiceError> ProjectSession::close() {
  {
    std::lock_guard guard(state_mutex_);
    if (state_.closed) return {};
    // Set before the work starts: timer actions that have not begun yet now answer none, and a
    // second close() returns success at once, even while the first is still saving.
    state_.closed = true;
  }
  stop_watching();
  std::optional<std::uint64_t> observer;
  {
    std::lock_guard guard(state_mutex_);
    observer = std::exchange(state_.autosave_observer, std::nullopt);
  }
  if (observer) {
    std::lock_guard guard(coordinator_mutex_);
    coordinator_->remove_observer(*observer);
  }
  // The observer is gone by now, so no new change pokes the timer, and the save below is the last
  // one this session starts itself.
  autosave_->stop();
  auto saved = save();
  {
    // The recorders are closed after the save and whatever its result. The review guard ends with
    // its inner block, so the review and history mutexes are not held together.
    std::lock_guard guard(coordinator_mutex_);
    {
      std::lock_guard review(review_mutex_);
      review_->close(*coordinator_);
    }
    std::lock_guard history(history_mutex_);
    history_->close(*coordinator_);
  }
  // Runs once the coordinator mutex is free, as the guard from coordinator() would do it.
  announcer_->settle();
  jobs_->cancel_all();
  lock_.release();
  // A failed save is reported only after the lock has been released. The journal was not cut in
  // that case, so the next open can replay the unsaved steps.
  return saved;
}

Result<void, ServiceError> ProjectSession::advertise(std::int64_t port, std::string token) {
  // Qualified because the member of the same name would otherwise hide the free function.
  return corvelin::advertise(lock_, port, std::move(token));
}

}  // namespace corvelin
