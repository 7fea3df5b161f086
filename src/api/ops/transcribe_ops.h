#pragma once
// "transcribe" asks for transcripts of named media and, when asked, waits for them. Files the engine would not
// transcribe on its own get their `transcribe` flag set first (one undoable edit), then every named file's
// transcript job is requested at the highest priority.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/wait_ops.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

struct TranscribeRequest {
  std::vector<std::string> media;  // media IDs, clip IDs or paths; required
  bool wait = false;
  std::optional<double> timeout;  // handed to the wait unchanged
  std::optional<std::string> label;
};

struct TranscribeResult {
  std::int64_t revision = 0;
  std::optional<ApplyResult> applied;
  std::vector<WaitItem> files;
  std::optional<WaitResult> waited;
  bool headless = false;
};

template <>
struct JsonCodec<TranscribeRequest> {
  static Result<TranscribeRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TranscribeResult> {
  static Json write(const TranscribeResult& result);
};

namespace transcribe_ops {

Result<TranscribeResult, ServiceError> transcribe(EngineService& service, const TranscribeRequest& request,
                                                  const CallContext& caller,
                                                  const wait_ops::WaitClock& clock = wait_ops::WaitClock::system());

}  // namespace transcribe_ops
}  // namespace corvelin
