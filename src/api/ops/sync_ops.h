#pragma once
// "sync" lines files up with a camera take by their sound (each file's take and offset in the take, placed
// beside the take's clips), sets how late cameras' pictures run behind their own sound (on named files or every
// camera file, optionally as the default for new camera files), or, asked for neither, lists the project's
// video files with their picture delays. Each change is one edit batch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/seams/media_jobs.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct Project;

struct SyncRequest {
  std::optional<double> delay;  // seconds, on the 48 kHz grid
  std::optional<std::vector<std::string>> media;
  std::optional<bool> makeDefault;
  std::optional<std::vector<std::string>> files;  // present and not empty: line up by sound
  std::optional<std::string> to;
  std::optional<bool> place;
  bool dryRun = false;
  std::optional<std::string> label;
  std::optional<std::int64_t> expectedRevision;
};

struct SyncFile {
  std::string id;
  std::string path;
  MediaRole role = MediaRole::other;
  std::optional<Time> pictureDelay;
  std::optional<Time> pictureDelayCorrected;
};

struct SoundMatch {
  std::string id;
  std::string path;
  seams::SoundSyncMatch match;
  std::string takeID;
  Time takeOffset;
  std::optional<std::vector<std::string>> tracks;
  std::vector<std::string> notes;
};

struct SyncResult {
  std::int64_t revision = 0;
  std::vector<SyncFile> files;
  Time defaultDelay;
  std::optional<ApplyResult> applied;
  std::optional<std::vector<SoundMatch>> matches;  // by sound only
  std::optional<std::string> reference;
};

template <>
struct JsonCodec<SyncRequest> {
  static Result<SyncRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SyncFile> {
  static Json write(const SyncFile& file);
};
template <>
struct JsonCodec<SoundMatch> {
  static Json write(const SoundMatch& match);
};
template <>
struct JsonCodec<SyncResult> {
  static Json write(const SyncResult& result);
};

namespace sync_ops {

// By sound when "files" names something, else picture delays and the listing.
Result<SyncResult, ServiceError> run(EngineService& service, const SyncRequest& request, const CallContext& caller);
Result<SyncResult, ServiceError> sync(EngineService& service, const SyncRequest& request, const CallContext& caller);
Result<SyncResult, ServiceError> sync_by_sound(EngineService& service, const SyncRequest& request,
                                               const CallContext& caller);
// The file to line the others up with: the one "to" names, else the only camera file (preferring one on the
// timeline) among those not being lined up.
Result<MediaItem, ServiceError> sound_reference(EngineService& service, const std::optional<std::string>& to,
                                                const std::vector<MediaItem>& files, const Project& project);
// The file name without its last extension; empty without a file name or for one that isn't UTF-8.
std::string stem(const std::string& path);
// Half a frame of the rate in seconds; 0 for a rate without frames.
double half_frame(std::int64_t numerator, std::int64_t denominator);

}  // namespace sync_ops
}  // namespace corvelin
