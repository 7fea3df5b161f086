#pragma once
// "clip": part of the edit rendered to a file so a caller can check a cut without a full export. A range
// clip renders the timeline from a start to an end, optionally with only some audio tracks heard or as
// sound alone; a review clip renders the stretches waiting for review, joined into one movie.

#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/render_jobs.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct ClipRequest {
  Time start;
  Time end;
  bool review = false;
  std::optional<std::string> preset;
  std::optional<std::vector<std::string>> tracks;  // an array, or one text of names split at commas
  bool audioOnly = false;
  std::optional<std::string> output;

  friend bool operator==(const ClipRequest&, const ClipRequest&) = default;
};

// "review" first; without it "start" and "end" are required.
template <>
struct JsonCodec<ClipRequest> {
  static Result<ClipRequest, DecodeError> read(const Json& j);
};

namespace clip_ops {

// The render of a range (a request with "review" goes to prepare_review_clip); every refusal comes before
// anything is written.
Result<RenderJob, ServiceError> prepare_clip(EngineService& service, const ClipRequest& request);
// The render of the stretches waiting for review, back to back; the job's outcome lists them.
Result<RenderJob, ServiceError> prepare_review_clip(EngineService& service, const ClipRequest& request);

}  // namespace clip_ops
}  // namespace corvelin
