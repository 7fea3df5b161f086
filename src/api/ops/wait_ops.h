#pragma once
// "wait" holds a request open until background work on the project has finished or a time-out passes: the
// analysis jobs in general, one kind of result for some media, or the running exports. It answers what
// finished and what is still pending, so a caller sees progress and failures in one reply. Passes are at most
// 250 ms apart; no lock is held while the thread sleeps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/events/service_event.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/analysis/analysis_needs.h"
#include "media/analysis_model/analysis_types.h"

namespace corvelin {

class EngineService;
namespace seams {
class AnalysisSource;
}

enum class WaitTarget { transcript, matte, proxy, voice, jobs, export_ };

template <>
struct EnumWords<WaitTarget> {
  static constexpr std::string_view type_name = "WaitTarget";
  static constexpr std::array words = {
      EnumWord<WaitTarget>{WaitTarget::transcript, "transcript"},
      EnumWord<WaitTarget>{WaitTarget::matte, "matte"},
      EnumWord<WaitTarget>{WaitTarget::proxy, "proxy"},
      EnumWord<WaitTarget>{WaitTarget::voice, "voice"},
      EnumWord<WaitTarget>{WaitTarget::jobs, "jobs"},
      EnumWord<WaitTarget>{WaitTarget::export_, "export"},
  };
};

struct WaitRequest {
  std::optional<std::vector<std::string>> media;  // media IDs, clip IDs or paths
  std::optional<WaitTarget> what;                 // jobs when absent
  std::optional<double> timeout;                  // seconds; 600 when absent, kept within 0 to 86,400
};

struct WaitItem {
  std::string kind;  // the analysis kind's name, or "export"
  std::optional<std::string> mediaID;
  std::string path;
  std::string state;
  std::optional<double> progress;  // only while running
  std::optional<std::string> message;
  std::optional<std::int64_t> words;
  std::optional<std::string> mode;  // a matte's cutout mode

  static WaitItem create(std::string kind, std::optional<std::string> media_id, std::string path, std::string state);
  // "done", "ready", "failed" and "cancelled" are finished; everything else is pending.
  bool finished() const;

  friend bool operator==(const WaitItem&, const WaitItem&) = default;
};

struct WaitResult {
  WaitTarget what = WaitTarget::jobs;
  bool done = false;
  bool timedOut = false;
  double elapsed = 0;
  std::vector<WaitItem> finished;
  std::vector<WaitItem> pending;
  std::optional<std::string> note;
};

template <>
struct JsonCodec<WaitRequest> {
  static Result<WaitRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<WaitItem> {
  static Json write(const WaitItem& item);
};
template <>
struct JsonCodec<WaitResult> {
  static Json write(const WaitResult& result);
};

namespace wait_ops {

inline constexpr double kDefaultTimeout = 600;
inline constexpr double kLongestTimeout = 86400;
inline constexpr std::chrono::milliseconds kPollInterval{250};

// How a wait tells time and sleeps; tests hand in a clock that moves only when slept on.
struct WaitClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::nanoseconds)> sleep;

  static WaitClock system();
};

// Whether whoever asked has gone (its connection closed); a wait ends at the next pass when it has.
using CallerGone = std::function<bool()>;

Result<WaitResult, ServiceError> wait(EngineService& service, const WaitRequest& request,
                                      const WaitClock& clock = WaitClock::system(), const CallerGone& gone = {});

// Why nothing makes a result of the kind for the item.
std::string nothing_makes(AnalysisKind kind, const MediaItem& item);
// One need of the item with the state it has now.
WaitItem wait_item(seams::AnalysisSource& analysis, const AnalysisNeedsNeed& need, const MediaItem& item);
WaitItem wait_item_job(const JobStatus& job, const std::optional<std::string>& path);
WaitItem wait_item_export(const ExportJob& job);

// The analysis kind a target waits for; none for jobs and exports.
std::optional<AnalysisKind> kind_of(WaitTarget target);

// "Cancelled. The operation couldn’t be completed. (…)", "unavailable".
ServiceError cancelled_error();

}  // namespace wait_ops
}  // namespace corvelin
