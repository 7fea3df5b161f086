#pragma once
// "autoZoom": zooms where a screen recording's pointer clicked, planned on a copy of the project, previewed or
// applied as one batch of addZoom commands; an empty plan is explained in one sentence. The editor's Auto Zoom
// popover shows the same summary and refusal and applies the same commands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/timeline/auto_zoom_planner.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct AutoZoomRequest {
  std::optional<double> level;
  std::optional<std::string> sensitivity;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;

  // The sensitivity is checked before the level.
  Result<AutoZoomSettings, ServiceError> settings() const;
};

struct AutoZoomResult {
  std::int64_t revision = 0;
  double level = 0;
  Sensitivity sensitivity = Sensitivity::medium;
  std::vector<AutoZoom> zooms;
  std::int64_t skipped = 0;
  std::int64_t clicks = 0;
  std::vector<std::string> withoutLog;
  std::optional<ApplyResult> applied;
};

template <>
struct JsonCodec<AutoZoomRequest> {
  static Result<AutoZoomRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<AutoZoomResult> {
  static Json write(const AutoZoomResult& r);
};

namespace auto_zoom {

// Why the plan adds nothing; none when it has zooms.
std::optional<std::string> refusal(const AutoZoomPlan& plan);
// "3 zooms at 0:04, 1:15 and 12:07 · 2 skipped (a zoom is there)", or the refusal.
std::string summary(const AutoZoomPlan& plan);
// One addZoom a zoom, in plan order.
std::vector<EditCommand> commands(const AutoZoomPlan& plan);

Result<AutoZoomResult, ServiceError> auto_zoom(EngineService& service, const AutoZoomRequest& request,
                                               const CallContext& caller);

}  // namespace auto_zoom
}  // namespace corvelin
