#pragma once
// "kitApply": the open project made to follow one version of a kit. The version's look, caption font, voice
// chain, kit link and graphics reset (and, when asked, its intro sting) become one undoable edit batch,
// after the version is pinned beside the project and its fonts copied in; the use is recorded in the kit's
// list. A request with only `kit` previews the changes and touches nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

struct KitApplyResult {
  std::int64_t revision = 0;
  std::string kit;
  std::string name;
  std::int64_t version = 0;
  std::string label;
  std::vector<std::string> changes;
  std::int64_t changed = 0;
  std::optional<std::string> pinned;
  std::vector<std::string> fonts;
  std::vector<std::string> notes;
  std::optional<ApplyResult> applied;

  friend bool operator==(const KitApplyResult&, const KitApplyResult&) = default;
};

struct KitApplyRequest {
  std::string kit;
  std::optional<std::int64_t> version;
  std::optional<bool> apply;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
  std::optional<std::string> library;
  std::optional<bool> newProject;
  std::optional<bool> intro;

  // Whether the intro sting is placed: `intro`, else `newProject`, else not.
  bool wants_intro() const { return intro.value_or(newProject.value_or(false)); }
  // The in-process path of a project client with no live owner.
  Result<KitApplyResult, ServiceError> run(EngineService& service, const CallContext& caller) const;

  friend bool operator==(const KitApplyRequest&, const KitApplyRequest&) = default;
};

// Keys read in the order kit, version, apply, label, author, expectedRevision, library, newProject, intro;
// written only when they hold a value (kit always).
template <>
struct JsonCodec<KitApplyRequest> {
  static Result<KitApplyRequest, DecodeError> read(const Json& j);
  static Json write(const KitApplyRequest& request);
};
// revision, kit, name, version and label required; the lists empty and changed 0 when absent or null.
template <>
struct JsonCodec<KitApplyResult> {
  static Result<KitApplyResult, DecodeError> read(const Json& j);
  static Json write(const KitApplyResult& result);
};

namespace kit_apply_ops {

Result<KitApplyResult, ServiceError> kit_apply(EngineService& service, const KitApplyRequest& request,
                                               const CallContext& caller);

}  // namespace kit_apply_ops
}  // namespace corvelin
