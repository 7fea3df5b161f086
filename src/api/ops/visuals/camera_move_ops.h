#pragma once
// "applyCameraMove": a push, drift, whip or dolly zoom put on a camera take (or the take's move taken off)
// through the camera-move planner, centred on the person when the take's person matte is ready and shows
// them, as one undoable batch.

#include <cstdint>
#include <optional>
#include <string>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/framing/camera_move_planner.h"
#include "core/json/json_codec.h"
#include "core/look/camera_move.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct ApplyCameraMoveRequest {
  std::string clip;
  std::optional<std::string> move;
  bool remove = false;
  std::optional<double> start;     // seconds from the clip's start; a span's wins
  std::optional<double> duration;  // seconds; a span's wins
  std::optional<double> strength;
  std::optional<std::string> direction;
  std::optional<std::string> ease;
  std::optional<double> speed;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;

  static Result<ApplyCameraMoveRequest, DecodeError> from_json(const Json& j);

  friend bool operator==(const ApplyCameraMoveRequest&, const ApplyCameraMoveRequest&) = default;
};

struct ApplyCameraMoveResult {
  std::int64_t revision = 0;
  std::string clip;
  std::optional<CameraMove> cameraMove;
  std::optional<std::string> anchoredOn;  // "matte" or "picture"; none for a removal
  std::optional<std::string> note;
  ApplyResult applied;

  Json to_json() const;
};

template <>
struct JsonCodec<ApplyCameraMoveRequest> {
  static Result<ApplyCameraMoveRequest, DecodeError> read(const Json& j) {
    return ApplyCameraMoveRequest::from_json(j);
  }
};
template <>
struct JsonCodec<ApplyCameraMoveResult> {
  static Json write(const ApplyCameraMoveResult& r) { return r.to_json(); }
};

namespace camera_move_ops {

// The planner's ask: "badRequest" for a move word that names no kind or an ease word that isn't one of
// "linear", "easeIn", "easeOut", "easeInOut" and "kit" (exactly).
Result<CameraMoveAsk, ServiceError> camera_move_ask(const ApplyCameraMoveRequest& request);

Result<ApplyCameraMoveResult, ServiceError> apply_camera_move(EngineService& service,
                                                              const ApplyCameraMoveRequest& request,
                                                              const CallContext& caller);

}  // namespace camera_move_ops
}  // namespace corvelin
