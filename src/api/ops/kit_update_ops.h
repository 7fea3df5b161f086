#pragma once
// "kitUpdate": the open project moved from the kit version it follows to a newer one, part by part, keeping
// what the person changed by hand. Without "apply" it previews the update and writes nothing; with it the
// project file is backed up, the new version pinned beside the project and its fonts copied in, and the
// update applied as one undoable edit batch against the revision the plan was made from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_update_lines.h"
#include "api/ops/apply_ops.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct ProjectSnapshot;

struct KitUpdateRequest {
  std::optional<std::int64_t> version;  // absent: the library's newest
  std::optional<std::string> library;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
  std::optional<bool> apply;

  friend bool operator==(const KitUpdateRequest&, const KitUpdateRequest&) = default;
};

struct KitUpdateResult {
  std::int64_t revision = 0;
  std::string kit;
  std::string name;
  std::int64_t from = 0;
  std::int64_t version = 0;
  std::string label;
  std::vector<KitUpdateLine> changes;
  std::vector<KitUpdateLine> kept;
  std::vector<KitUpdateLine> dropped;
  std::int64_t changed = 0;
  bool upToDate = false;
  std::optional<std::string> backup;
  std::optional<std::string> pinned;
  std::vector<std::string> fonts;
  std::vector<std::string> notes;
  std::optional<ApplyResult> applied;

  friend bool operator==(const KitUpdateResult&, const KitUpdateResult&) = default;
};

// Every key optional; written only when it holds a value.
template <>
struct JsonCodec<KitUpdateRequest> {
  static Result<KitUpdateRequest, DecodeError> read(const Json& j);
  static Json write(const KitUpdateRequest& request);
};
// revision, kit, name, from, version and label required; the lists empty, changed 0 and upToDate false when
// absent; backup, pinned and applied written only when present.
template <>
struct JsonCodec<KitUpdateResult> {
  static Result<KitUpdateResult, DecodeError> read(const Json& j);
  static Json write(const KitUpdateResult& result);
};

namespace kit_update_ops {

Result<KitUpdateResult, ServiceError> kit_update(EngineService& service, const KitUpdateRequest& request,
                                                 const CallContext& caller);
// The update worked out from a snapshot taken before: its batch expects the snapshot's revision, so a change
// made since then refuses the batch.
Result<KitUpdateResult, ServiceError> kit_update_from(EngineService& service, const ProjectSnapshot& snapshot,
                                                      const KitUpdateRequest& request, const CallContext& caller);

}  // namespace kit_update_ops
}  // namespace corvelin
