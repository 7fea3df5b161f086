#pragma once
// The job each kind of analysis runs, and the work around it that turns a finished job into a cache entry: the
// media file is checked against its fingerprint before and after, the job writes into a temporary entry, and the
// entry is published only when the job ended well and the file did not change meanwhile.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/analysis_model/analysis_types.h"
#include "media/io/facts/media_error.h"
#include "media/jobs/model_store.h"
#include "media/speech/parakeet_models.h"

namespace corvelin {

class AnalysisCache;
class JobContext;

struct AnalysisJobs {
  // The third part of every cache key of the kind: raised when a kind's results change, so that entries made the
  // old way are no longer found.
  static std::int64_t version(AnalysisKind kind);

  // Runs the job of `kind` over `source` (over `range` of it, the whole file without one), writing its result
  // files into `folder`. Proxies and converted copies are not in this build: they fail saying so.
  static Result<void, MediaError> run(AnalysisKind kind, const std::filesystem::path& source, const MediaItem& item,
                                      const AnalysisSettings& settings, const std::filesystem::path& folder,
                                      JobContext& context, std::optional<TimeRange> range, const ParakeetModels& models,
                                      const RVMModelStore& store);
};

// What runs a kind's job: AnalysisJobs::run, or a stand-in in tests.
using AnalysisJobRunner = std::function<Result<void, MediaError>(
    AnalysisKind kind, const std::filesystem::path& source, const MediaItem& item, const AnalysisSettings& settings,
    const std::filesystem::path& folder, JobContext& context, std::optional<TimeRange> range,
    const ParakeetModels& models, const RVMModelStore& store)>;

// One submitted analysis with everything its job needs, copied when it was submitted.
struct AnalysisJobWork {
  AnalysisKind kind = AnalysisKind::thumbnails;
  MediaItem item;
  std::filesystem::path item_file;  // the item's own file, whose size and date the fingerprint must still have
  std::filesystem::path source;     // what the job reads: the item's file, or its converted copy
  std::string key;
  std::string fingerprint;
  AnalysisSettings settings;
  std::string canonical_settings;
  std::shared_ptr<AnalysisCache> cache;
  RVMModelStore store;
  ParakeetModels models;
  AnalysisJobRunner runner;

  // Checks the file, runs the job into a temporary entry, checks cancellation and the file again, replaces a stale
  // entry of the key and commits. Any failure after the entry was begun discards it. A file whose size or date no
  // longer match the fingerprint fails with "{path} changed during analysis".
  Result<void, MediaError> perform(JobContext& context) const;
};

}  // namespace corvelin
