#pragma once
// Background analysis jobs, one thread each. At most four run at once, within a limit per kind and one proxy or
// matte job at a time; waiting jobs start by priority, then kind, then submission, and a job blocked by its kind's
// limit never holds back later jobs of other kinds. A running job pauses at its next checkpoint for a more urgent
// waiting job of its kind and resumes when there is room again. The last 100 final statuses are remembered;
// observers hear of a burst of changes once, 50 ms after it starts, on a thread of their own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/analysis_model/analysis_types.h"
#include "media/io/facts/media_error.h"
#include "media/jobs/job_context.h"
#include "media/jobs/thread_class.h"

namespace corvelin {

class EncoderLock;

struct JobSchedulerLimits {
  std::map<AnalysisKind, unsigned> per_kind;  // a kind missing here runs one job at a time
  unsigned proxy_or_matte = 1;                // proxy and matte jobs together
  unsigned total = 4;

  // Two thumbnails, waveform and loudness jobs each, one of every other kind, one proxy or matte, four in all.
  static JobSchedulerLimits standard();
};

// Run once on the job's own thread.
using JobBody = std::function<Result<void, MediaError>(JobContext&)>;
// Called with a snapshot of every status, on the notifier's thread.
using JobObserver = std::function<void(const std::vector<JobStatus>&)>;

// The clock of encoder hand-overs and the sleep before a notification; tests hand in their own.
struct JobTiming {
  MonotonicClock now;
  std::function<void(std::chrono::nanoseconds)> sleep;

  static JobTiming system();
};

class JobScheduler : public std::enable_shared_from_this<JobScheduler> {
 public:
  static std::shared_ptr<JobScheduler> create(JobTiming timing = JobTiming::system(),
                                              EncoderLock* encoder = nullptr /* the shared lock */);
  // Cancels every started job (each ends at its next check) and drops the waiting ones unrun.
  ~JobScheduler();

  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;

  // Adds a waiting job. For an id already waiting, running or paused it only raises the job's priority: the body
  // is dropped and the media id and kind are ignored.
  std::string submit(std::string id, std::string media_id, AnalysisKind kind, Qos priority, JobBody work);
  // A waiting job is removed at once; a started one is told and ends at its next check.
  void cancel_id(const std::string& id);
  void cancel_all();

  // The live status, else the newest remembered one.
  std::optional<JobStatus> status(const std::string& id) const;
  // Running jobs, then waiting and paused ones, each in start order; then the remembered ones, newest first.
  std::vector<JobStatus> statuses() const;

  std::uint64_t observe(JobObserver observer);
  void remove_observer(std::uint64_t observer);

 private:
  friend class SchedulerJobContext;
  friend struct JobSchedulerTestAccess;

  struct Entry {
    JobStatus status;
    std::uint64_t seq = 0;
    std::uint64_t token = 0;
    JobBody work;
    std::shared_ptr<SchedulerJobContext> context;
    bool started = false;
    bool paused = false;
    Qos priority = Qos::background;
    AnalysisKind kind = AnalysisKind::thumbnails;

    bool running() const { return started && !paused; }
  };

  struct Load {
    unsigned total = 0;
    unsigned proxy_or_matte = 0;
    std::map<AnalysisKind, unsigned> per_kind;

    void add(AnalysisKind kind);
    void remove(AnalysisKind kind);
  };

  struct Launch {
    std::string id;
    std::uint64_t token = 0;
    std::shared_ptr<SchedulerJobContext> context;
    JobBody work;
  };

  JobScheduler(JobTiming timing, EncoderLock& encoder);

  // For the job context.
  void report(const std::string& id, double fraction, std::optional<std::string> message);
  void annotate(const std::string& id, std::string text);
  bool should_yield(const std::string& id) const;
  void pause(const std::string& id);

  void pump();
  void start(Launch launch);
  void finish(const std::string& id, std::uint64_t token, JobState state, std::optional<std::string> message);
  void remember(JobStatus status);
  template <class Condition>
  void cancel_where(Condition condition);
  Load current_load() const;
  bool fits(AnalysisKind kind, const Load& load) const;
  std::vector<JobStatus> statuses_of() const;
  void schedule_notify();
  void notify();

  const JobTiming timing_;
  EncoderLock& encoder_;

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;     // paused jobs wait on it
  std::vector<JobStatus> remembered_;  // oldest first
  JobSchedulerLimits limits_ = JobSchedulerLimits::standard();
  std::map<std::string, Entry> entries_;
  std::map<std::uint64_t, std::shared_ptr<const JobObserver>> observers_;
  std::uint64_t next_seq_ = 0;
  std::uint64_t next_token_ = 0;
  std::uint64_t next_observer_ = 0;
  bool notice_pending_ = false;
};

}  // namespace corvelin
