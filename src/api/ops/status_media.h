#pragma once
// The two read operations agents call first: "status" sums the open project up (revision and save state,
// size, the next undo and redo, who holds it, jobs, exports, font warnings, reviews waiting), and "media"
// lists its media items with how many clips play each, whether the file is there and how far each analysis
// has come.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/events/service_event.h"
#include "api/ops/history_ops.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time.h"
#include "media/analysis_model/analysis_types.h"

namespace corvelin {

class EngineService;
struct Project;

struct StatusResult {
  std::string name;
  std::string path;  // the project file
  std::int64_t revision = 0;
  std::int64_t savedRevision = 0;  // -1 while edits recovered from the journal are not saved yet
  bool dirty = false;
  Time duration;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double frameRate = 0;
  std::int64_t tracks = 0;  // video and audio tracks
  std::int64_t clips = 0;   // on those tracks
  std::int64_t media = 0;
  std::int64_t markers = 0;
  std::optional<std::string> undo;  // the labels of the next undo and redo
  std::optional<std::string> redo;
  std::optional<OwnerInfo> openIn;  // from the lock file, live or left by a process that ended
  bool headless = false;
  std::vector<JobStatus> jobs;
  std::vector<ExportJob> exports;
  bool recoveredEdits = false;
  std::string apiVersion;
  std::vector<std::string> warnings;
  std::vector<PendingReview> reviewPending;
  std::optional<Json> kit;  // the kit status in its JSON form; none when no kit is followed

  friend bool operator==(const StatusResult&, const StatusResult&) = default;
};

// How far one analysis of one item has come: "ready", "none", or the word of the job making it.
struct AnalysisState {
  std::string state;
  std::optional<double> progress;      // running jobs only
  std::optional<std::string> message;  // failed jobs that have one

  friend bool operator==(const AnalysisState&, const AnalysisState&) = default;
};

struct MediaInfo {
  std::string id;
  std::string path;  // as stored in the project
  MediaKind kind = MediaKind::video;
  MediaRole role = MediaRole::other;
  std::optional<Time> duration;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<double> frameRate;
  bool hasVideo = false;
  bool hasAudio = false;
  std::optional<std::string> undecodableCodec;
  std::optional<std::string> livePhotoVideo;
  std::optional<std::string> takeID;
  std::optional<Time> takeOffset;
  std::int64_t clips = 0;                         // media clips on the video and audio tracks playing it
  bool exists = false;                            // its file can be looked up
  std::map<std::string, AnalysisState> analysis;  // by kind name, for the kinds that apply to it
  std::optional<Time> pictureDelay;
  std::optional<Time> pictureDelayCorrected;
  std::optional<SourceEncoding> sourceEncoding;

  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

struct MediaResult {
  std::int64_t revision = 0;
  std::vector<std::string> added;  // by the refresh
  std::vector<MediaInfo> items;    // in the project's order

  friend bool operator==(const MediaResult&, const MediaResult&) = default;
};

// Times in seconds; absent optionals left out.
template <>
struct JsonCodec<StatusResult> {
  static Json write(const StatusResult& result);
};
template <>
struct JsonCodec<AnalysisState> {
  static Json write(const AnalysisState& state);
};
template <>
struct JsonCodec<MediaInfo> {
  static Json write(const MediaInfo& info);
};
template <>
struct JsonCodec<MediaResult> {
  static Json write(const MediaResult& result);
};

namespace status_media {

inline constexpr std::string_view kApiVersion = "0.1.0";

// Never fails: what can't be read (the lock file, the kit library, a label) is left out.
StatusResult status(EngineService& service);
// With `refresh`, the project folder's fonts are registered and new or changed media taken in first; only
// that refresh can fail.
Result<MediaResult, ServiceError> media(EngineService& service, bool refresh);

// The state of each analysis that applies to the item, by kind name: "ready" when the analysis source has
// the result, else the state of the last job of that kind for the item in `jobs`, else "none".
std::map<std::string, AnalysisState> analysis_states(EngineService& service, const MediaItem& item,
                                                     const std::vector<JobStatus>& jobs);
// The analyses that apply to an item, in kind order: from its kind, role, picture, sound and whether its
// codec needs converting.
std::vector<AnalysisKind> analysis_kinds(const MediaItem& item);

// Why the item has no transcript, and what makes one: nothing does while the project isn't open in the app;
// the background jobs do when the project needs one; otherwise only a transcribe call does.
std::string no_transcript_yet(EngineService& service, const MediaItem& item, const Project& project);

}  // namespace status_media
}  // namespace corvelin
