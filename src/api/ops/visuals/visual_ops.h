/*
 * Declares the JSON-facing side of the visual operations as plain structs, their codecs and the
 * functions that use them. A request is decoded from JSON, passed to its function along with the
 * engine service, and answered with a result that is encoded back or with a ServiceError. Requests
 * have only a reader and results only a writer, so neither kind makes a round trip. Functions that
 * change the project also take the caller's context, which the listing does without.
 */
#pragma once
// The operations on HTML visuals and depths: "visuals" lists or describes them, "visualsAdd" places a
// composition as a new visual clip, "visualsUpdate" changes a visual's composition, values or depth, and
// "setDepth" sets the depth of picture clips. Each change is one edit batch; a refused batch leaves no new file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/visuals/visual_info.h"
#include "api/ops/visuals/visual_values.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct VisualsRequest {
  std::optional<std::string> clip;
};

struct VisualsResult {
  std::int64_t revision = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double frameRate = 0;
  std::string renderer;
  bool rendererFound = false;
  std::vector<VisualInfo> visuals;
};

struct AddVisualRequest {
  // This pair has the form composition_text takes: it refuses a request that gives both and one
  // that gives neither.
  std::optional<std::string> html;
  std::optional<std::string> file;
  // A variable given as null stays in this map as a JSON null, which differs from a variable left
  // out: checked_values reports the first as cleared and never sees the second.
  std::optional<visuals::GivenValues> variables;
  Time at;
  std::optional<Time> duration;
  std::optional<std::string> track;
  std::optional<std::string> name;
  std::optional<Depth> depth;
  std::optional<std::string> layout;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct UpdateVisualRequest {
  std::string clip;
  std::optional<std::string> html;
  std::optional<std::string> file;
  std::optional<visuals::GivenValues> variables;
  // Empty means the request named no depth, which a plain Depth couldn't tell apart from a real
  // choice.
  std::optional<Depth> depth;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct VisualResult {
  std::int64_t revision = 0;
  VisualInfo visual;
  std::string renderer;
  std::vector<std::string> warnings;
  ApplyResult applied;
};

struct SetDepthRequest {
  std::vector<std::string> clips;
  // Not optional, so a request that was never given a depth reads as front; the decoder is the one
  // place that can tell the two apart.
  Depth depth = Depth::front;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct ClipDepth {
  std::string clipID;
  Depth depth = Depth::front;
  std::optional<std::string> note;
};

struct SetDepthResult {
  std::int64_t revision = 0;
  std::vector<ClipDepth> clips;
  // Optional, unlike the same field in VisualResult, so a result can report clip depths without an
  // applied batch.
  std::optional<ApplyResult> applied;
};

// These specialisations have to be declared before any code uses the codec for their types, so
// keep them in this header beside the structs.
template <>
struct JsonCodec<VisualsRequest> {
  static Result<VisualsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<VisualsResult> {
  static Json write(const VisualsResult& r);
};
template <>
struct JsonCodec<AddVisualRequest> {
  static Result<AddVisualRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<UpdateVisualRequest> {
  static Result<UpdateVisualRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<VisualResult> {
  static Json write(const VisualResult& r);
};
template <>
struct JsonCodec<SetDepthRequest> {
  static Result<SetDepthRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SetDepthResult> {
  static Json write(const SetDepthResult& r);
};

namespace visuals {

Result<VisualsResult, ServiceError> list(EngineService& service, const VisualsRequest& request);
Result<VisualResult, ServiceError> add_visual(EngineService& service, const AddVisualRequest& request,
                                              const CallContext& caller);
Result<VisualResult, ServiceError> update_visual(EngineService& service, const UpdateVisualRequest& request,
                                                 const CallContext& caller);
// The visual as it stands after an applied batch, with the caller's warnings (its own, then the batch's).
Result<VisualResult, ServiceError> visual_result(EngineService& service, const std::string& clip_id,
                                                 ApplyResult applied, std::vector<std::string> warnings);
Result<SetDepthResult, ServiceError> set_depth(EngineService& service, const SetDepthRequest& request,
                                               const CallContext& caller);

}  // namespace visuals
}  // namespace corvelin
