#pragma once
// "join": the timeline's through-edits (cuts between neighbouring clips that play straight-on parts of one
// file), or those in a stretch of it, joined on a copy to see what would happen, and one "joinThroughEdits"
// command that does it as one undoable batch when asked to.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;
struct Project;

struct JoinRequest {
  std::optional<Time> from;
  std::optional<Time> to;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct JoinedClips {
  std::string track;
  std::string trackID;
  std::string clipID;
  std::string nextClipID;
};

struct PlannedJoin {
  Time time;
  std::vector<JoinedClips> clips;
};

struct SkippedJoin {
  Time time;
  std::string track;
  std::string trackID;
  std::string clipID;
  std::string nextClipID;
  std::string reason;
};

struct JoinResult {
  std::int64_t revision = 0;
  std::vector<PlannedJoin> joins;
  std::vector<SkippedJoin> skipped;
  std::vector<EditCommand> commands;
  std::vector<std::string> warnings;
  std::optional<ApplyResult> applied;
};

// A track as people read it ("V2 B-roll") and where it comes in a list from the top video track down to the last
// audio track.
struct LabelledTrack {
  std::string label;
  std::int64_t order = 0;
};

template <>
struct JsonCodec<JoinRequest> {
  static Result<JoinRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<JoinResult> {
  static Json write(const JoinResult& r);
};

namespace join_ops {

// Every video and audio track by ID; the video tracks count down from the last, then the audio tracks from the
// first.
std::map<std::string, LabelledTrack> track_labels(const Project& project);

Result<JoinResult, ServiceError> join(EngineService& service, const JoinRequest& request, const CallContext& caller);

}  // namespace join_ops
}  // namespace corvelin
