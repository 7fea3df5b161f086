#pragma once
// "swapAlternate", "acceptAlternate" and "proposeGeneration": showing another of a clip's alternates,
// keeping the one on show, and handing a proposal for a generated picture or clip to the application's
// Create panel through the engine's proposal hook. The clip rules are the alternates edits'; these are the
// service steps around them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/visuals/generation_proposal.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct SwapAlternateRequest {
  std::string clip;
  std::optional<std::string> media;
  std::optional<std::int64_t> step;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct AcceptAlternateRequest {
  std::string clip;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct AlternatesResult {
  std::int64_t revision = 0;
  std::string clipID;
  std::optional<std::string> shown;
  std::vector<std::string> alternates;
  std::optional<ApplyResult> applied;
};

struct ProposeGenerationRequest {
  std::string prompt;  // as given; trimmed when proposed
  GenerationKind kind = GenerationKind::image;
  GenerationPlacement as = GenerationPlacement::broll;
  Time at;
  std::optional<Time> duration;
  std::optional<std::int64_t> variations;
  std::optional<std::string> model;
  std::optional<std::string> reason;
  std::optional<std::string> author;
};

struct ProposeGenerationResult {
  std::string summary;
};

template <>
struct JsonCodec<SwapAlternateRequest> {
  static Result<SwapAlternateRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<AcceptAlternateRequest> {
  static Result<AcceptAlternateRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<AlternatesResult> {
  static Json write(const AlternatesResult& r);
};
template <>
struct JsonCodec<ProposeGenerationRequest> {
  static Result<ProposeGenerationRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ProposeGenerationResult> {
  static Json write(const ProposeGenerationResult& r);
};

namespace alternate_ops {

Result<AlternatesResult, ServiceError> swap_alternate(EngineService& service, const SwapAlternateRequest& request,
                                                      const CallContext& caller);
Result<AlternatesResult, ServiceError> accept_alternate(EngineService& service, const AcceptAlternateRequest& request,
                                                        const CallContext& caller);
// Checks the proposal before it looks for the hook, so a bad proposal is refused even without the
// application; the hook runs on the caller's thread with no lock held.
Result<ProposeGenerationResult, ServiceError> propose_generation(EngineService& service,
                                                                 const ProposeGenerationRequest& request,
                                                                 const CallContext& caller);

}  // namespace alternate_ops
}  // namespace corvelin
