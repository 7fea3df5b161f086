#pragma once
// "voiceChain" reads and changes the voice chains of the project: it plans on a snapshot, keeps uploads to the
// outside clean-up behind the person's consent, reports the voice files the chains need (denoised, de-reverbed
// and re-synthesised) and, asked to apply, commits the plan as one edit batch. Without "apply" it only shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/service/call_context.h"
#include "api/voice/voice_chain_plan.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "media/auphonic/auphonic_job.h"

namespace corvelin {

class EngineService;
struct Project;

struct VoiceChainRequest {
  voice_chain::PlanRequest plan;
  bool apply = false;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct DenoisedFile {
  std::string mediaID;
  std::string path;
  std::string state;  // "ready" or "waiting"
  std::optional<std::string> automatic;
  std::optional<double> voiceKeptDB;
};

struct DereverbedFile {
  std::string mediaID;
  std::string path;
  std::string state;
  std::optional<std::string> automatic;
  std::optional<double> autoAmount;
  std::optional<double> decayMS;
};

struct AuphonicFile {
  std::string mediaID;
  std::string path;
  std::string preset;
  std::string state;
  std::string text;
  double creditsEstimateHours = 0;
  std::optional<double> creditsUsedHours;
  std::optional<double> creditsLeftHours;
  std::optional<std::string> error;
  std::optional<auphonic::AlignReport> check;
};

struct VoiceChainResult {
  std::int64_t revision = 0;
  std::vector<voice_chain::VoiceChainTarget> targets;
  std::vector<DenoisedFile> files;
  std::vector<DereverbedFile> dereverbed;
  std::vector<AuphonicFile> auphonic;
  bool auphonicAllowed = false;
  std::optional<std::string> label;
  std::int64_t changed = 0;
  std::vector<std::string> notes;
  std::optional<ApplyResult> applied;
};

template <>
struct JsonCodec<voice_chain::StepPatch> {
  static Result<voice_chain::StepPatch, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<VoiceChainRequest> {
  static Result<VoiceChainRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<voice_chain::VoiceChainTarget> {
  static Json write(const voice_chain::VoiceChainTarget& target);
};
template <>
struct JsonCodec<DenoisedFile> {
  static Json write(const DenoisedFile& file);
};
template <>
struct JsonCodec<DereverbedFile> {
  static Json write(const DereverbedFile& file);
};
template <>
struct JsonCodec<AuphonicFile> {
  static Json write(const AuphonicFile& file);
};
template <>
struct JsonCodec<VoiceChainResult> {
  static Json write(const VoiceChainResult& result);
};

namespace voice_chain_ops {

Result<VoiceChainResult, ServiceError> voice_chain(EngineService& service, const VoiceChainRequest& request,
                                                   const CallContext& caller);
// The media files whose clips will run a step of the kind under the targets' chains, each once, in order.
std::vector<std::string> chained_media(const Project& project,
                                       const std::vector<voice_chain::VoiceChainTarget>& targets, bool changing,
                                       VoiceStepKind kind);
// The sentence of the consent refusal and note.
std::string consent_message();

}  // namespace voice_chain_ops
}  // namespace corvelin
