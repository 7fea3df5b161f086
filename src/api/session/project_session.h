#pragma once
// One project held open by one process: the claimed lock, the project inside its edit coordinator, the
// history and review recorders, the analysis and media-jobs seams of its folder, an autosave that writes
// the file a second after the last change of a burst, and (while the API runs) a watch that asks for the
// analysis the project needs. Every change goes through the session's coordinator.
//
// Shared by reference count; its timer threads hold weak references only, so the session ends when its
// last owner lets go. Dropping it stops the timers and releases the lock but does not save: owners close
// sessions first.
//
// Lock order: `save_lock` first and across a whole save; within it the coordinator and state mutexes one
// after the other, never together. `close` holds the coordinator mutex while it takes the review and then
// the history mutex.
//
// A step commits under the coordinator mutex; its journal line is flushed and its change announced after
// that mutex is released and before the step is acknowledged (`Held`'s action, `settle`). So the observers
// (autosave and watch timers, the history and review recorders, the API's event stream) run outside the
// coordinator mutex, one event at a time in revision order, and take only locks of their own.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/errors/service_error.h"
#include "api/session/session_lock.h"
#include "api/session/session_timer.h"
#include "core/files/folder_anchor.h"
#include "core/files/project_folder.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

struct Project;
struct TimedWord;
class ChangeAnnouncer;
class ProjectCoordinator;
class ProjectJournal;
class ReviewRecorder;
class HistoryRecorder;
class MediaAnalysis;

namespace seams {
class AnalysisSource;
class MediaJobs;
}  // namespace seams

// A locked reference: the mutex stays held until the guard is dropped; `after_release` runs then, once
// the mutex is released.
template <class T>
class Held {
 public:
  Held(std::mutex& mutex, T& value, std::function<void()> after_release = {})
      : lock_(mutex), value_(&value), after_release_(std::move(after_release)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (lock_.owns_lock()) lock_.unlock();
    if (after_release_) after_release_();
  }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  std::unique_lock<std::mutex> lock_;
  T* value_;
  std::function<void()> after_release_;
};

namespace project_session {

// Asks a command-line holder of the project that advertised its API to let go of it, giving it the
// seconds left. The API host installs its asker when the program starts; without one nobody is asked.
using ReleaseAsker = std::function<void(const std::filesystem::path& project_file, double seconds_left)>;
void set_release_asker(ReleaseAsker asker);
ReleaseAsker release_asker();

// The spoken words of a project on its timeline, in timeline order, read through the session's seams.
// Installed by the transcript tools; without it a project has no spoken words.
using SpokenWords =
    std::function<std::vector<TimedWord>(const Project& project, seams::AnalysisSource&, seams::MediaJobs&)>;
void set_spoken_words(SpokenWords words);
// The installed hook; empty when none is.
SpokenWords spoken_words();

// What a media refresh did: the ids of the items added, in scan order, and the stored paths of the files
// whose change waits until the clips that reach past their new end are trimmed.
struct MediaRefresh {
  std::vector<std::string> added;
  std::vector<std::string> held_back;

  friend bool operator==(const MediaRefresh&, const MediaRefresh&) = default;
};

}  // namespace project_session

// What tests replace: the timers' clock and the recorders' date.
struct SessionOptions {
  std::shared_ptr<session::Clock> clock = session::steady_clock();
  DateClock date_clock = Date::clock();
};

class ProjectSession : public std::enable_shared_from_this<ProjectSession> {
 public:
  // Claims the project, loads it, replays its journal (saving at once when that changed it), sweeps what killed
  // exports left in its exports folder, starts the recorders and the autosave. Any failure leaves nothing open and
  // the lock released.
  static Result<std::shared_ptr<ProjectSession>, ServiceError> open_with(const std::filesystem::path& project_file,
                                                                         SessionOwner owner,
                                                                         std::shared_ptr<seams::MediaJobs> jobs,
                                                                         SessionOptions options = {});
  // open_with with the process-wide jobs seam, retried every 50 ms while the project is locked and the
  // seconds have not passed; a command-line holder with an advertised API is asked once to let go.
  // With 0 seconds (or a negative or not-a-number value) exactly one attempt is made.
  static Result<std::shared_ptr<ProjectSession>, ServiceError> open_waiting_up_to(
      const std::filesystem::path& project_file, SessionOwner owner, double seconds, SessionOptions options = {});

  ProjectSession(const ProjectSession&) = delete;
  ProjectSession& operator=(const ProjectSession&) = delete;
  ~ProjectSession();

  // Writes the live project (from a snapshot, with no session mutex held during the write) unless its
  // revision is already on disk, then cuts the journal back. A failure is kept in last_save_error.
  Result<void, ServiceError> save();
  // Runs once: stops the watch and the autosave, saves, closes the recorders, cancels the media jobs and
  // releases the lock. Answers the final save's result; a second call succeeds and does nothing.
  Result<void, ServiceError> close();

  Held<ProjectCoordinator> coordinator();
  Held<ReviewRecorder> review();
  Held<HistoryRecorder> history();

  // The project file where its folder now is: a moved or renamed folder is followed.
  std::filesystem::path file_url() const;
  const project_folder::ProjectFolder& folder() const { return folder_; }
  const std::shared_ptr<seams::MediaJobs>& jobs() const { return jobs_; }
  const std::shared_ptr<seams::AnalysisSource>& analysis() const { return analysis_; }
  // The project folder's analysis facade behind `analysis`: where renders find finished results.
  const std::shared_ptr<MediaAnalysis>& media_analysis() const { return media_analysis_; }
  const LockHandle& lock() const { return lock_; }
  SessionOwner owner() const { return owner_; }
  bool journal_replayed() const { return journal_replayed_; }

  // The revision last written to the file; none until the first save after a journal replay.
  std::optional<std::int64_t> saved_revision() const;
  std::optional<std::string> last_save_error() const;
  // How long a timer waits before running a failed action again (5 s at open).
  void set_retry_after(double seconds);

  // Asks for the analysis the project needs now and 1.5 s after every change of a burst, and refreshes
  // the media once in the background. Does nothing while watching or after close.
  void start_watching();
  void stop_watching();

  // Adds the local API's port and token to the lock file.
  Result<void, ServiceError> advertise(std::int64_t port, std::string token);

  // Brings the media list in line with a scan of the project folder as one "Found new media" edit by
  // "system"; a file that became shorter than the clips playing it is held back. Retries a commit that a
  // concurrent edit made stale, 20 attempts in all.
  Result<project_session::MediaRefresh, ServiceError> refresh_media_report();
  Result<std::vector<std::string>, ServiceError> refresh_media();

 private:
  struct State {
    std::optional<std::uint64_t> autosave_observer;
    std::optional<std::uint64_t> watch_observer;
    std::optional<std::string> last_save_error;
    std::optional<std::int64_t> saved_revision;
    double retry_after = 5.0;
    bool closed = false;
    bool adopt_camera_rate = false;
    bool watching = false;
    // Made afresh by each start_watching, so a thread of an earlier watch never serves a later one.
    std::shared_ptr<session::TimerSignal> watch;
    // The scan a watch starts with; stopping the watch waits for it, so no scan outlives a closed session.
    std::thread media_refresh;
  };

  ProjectSession() = default;
  // Answers none when the session is closed: a timer then ends.
  std::optional<bool> timer_action(bool (ProjectSession::*action)());
  bool autosave_once();
  bool watch_once();
  double retry_after() const;
  std::shared_ptr<const Project> project_copy();
  void stop_timers();
  // Waits for the watch's first scan unless this is its thread.
  static void end_media_refresh(std::thread& refresh);

  FolderAnchor anchor_ = FolderAnchor::create({});
  std::string project_file_name_;
  project_folder::ProjectFolder folder_ = project_folder::ProjectFolder::create({});
  std::unique_ptr<ProjectJournal> journal_;
  LockHandle lock_{nullptr, false};
  std::shared_ptr<seams::AnalysisSource> analysis_;
  std::shared_ptr<MediaAnalysis> media_analysis_;
  std::shared_ptr<seams::MediaJobs> jobs_;
  std::shared_ptr<session::Clock> clock_;
  std::shared_ptr<session::TimerSignal> autosave_;
  std::shared_ptr<std::atomic<double>> autosave_delay_;
  SessionOwner owner_ = SessionOwner::app;
  bool journal_replayed_ = false;

  // Taken before the application's activity-log mutex when both are held (app/host/activity.h), never after.
  std::mutex coordinator_mutex_;
  std::unique_ptr<ProjectCoordinator> coordinator_;
  // The coordinator's: flushes the journal and hands out the steps' changes once the mutex is released.
  std::shared_ptr<ChangeAnnouncer> announcer_;
  std::mutex review_mutex_;
  std::unique_ptr<ReviewRecorder> review_;
  std::mutex history_mutex_;
  std::unique_ptr<HistoryRecorder> history_;
  mutable std::mutex state_mutex_;
  State state_;
  std::mutex save_lock_;
};

}  // namespace corvelin
