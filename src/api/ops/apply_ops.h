#pragma once
// The one way the engine's API changes a project, and the report of what a change did: apply (through
// the coordinator, with idempotency keys remembered across sessions), dry run (on a copy, touching
// nothing), the revision guard for operations that plan their own batches, and the project's checks
// together with missing media files and fonts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/edit_batch.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/validation/validation_issue.h"

namespace corvelin {

class EngineService;
struct Project;

// An "apply" request, or a batch another operation hands over.
struct ApplyRequest {
  std::vector<EditCommand> commands;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
  std::optional<std::string> idempotencyKey;
  bool dryRun = false;

  static ApplyRequest from_batch(const EditBatch& batch, bool dry_run);

  friend bool operator==(const ApplyRequest&, const ApplyRequest&) = default;
};

// Which clips a step added, removed or changed (moved to another track counts as changed).
struct ClipDiff {
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::vector<std::string> changed;

  static ClipDiff between(const Project& before, const Project& after);

  friend bool operator==(const ClipDiff&, const ClipDiff&) = default;
};

struct ApplyResult {
  std::int64_t revision = 0;  // after the step; a dry run's is the revision its copy was made from
  std::string label;
  std::string author;
  std::vector<std::string> createdIDs;
  std::vector<std::string> warnings;
  bool dryRun = false;
  bool repeated = false;  // the batch was recognised as already applied
  ClipDiff diff;
  Time duration;

  friend bool operator==(const ApplyResult&, const ApplyResult&) = default;
};

struct ValidateResult {
  std::int64_t revision = 0;
  bool ok = true;
  std::vector<ValidationIssue> issues;

  friend bool operator==(const ValidateResult&, const ValidateResult&) = default;
};

// Decoding fails with the command decoder's own message for an element that cannot be read.
template <>
struct JsonCodec<ApplyRequest> {
  static Result<ApplyRequest, DecodeError> read(const Json& j);
};

template <>
struct JsonCodec<ApplyResult> {
  static Result<ApplyResult, DecodeError> read(const Json& j);
  static Json write(const ApplyResult& result);
};

template <>
struct JsonCodec<ValidateResult> {
  static Json write(const ValidateResult& result);
};

namespace apply_ops {

// The request's batch through the coordinator; `default_author` is the caller's when the request names
// none. A key the engine edit record remembers answers its stored result with "repeated" true.
Result<ApplyResult, ServiceError> apply(EngineService& service, const ApplyRequest& request,
                                        std::string_view default_author);
// The batch on a copy of the project under the coordinator's own revision and validation rules.
Result<ApplyResult, ServiceError> dry_run(EngineService& service, const EditBatch& batch);
// "staleRevision" unless `expected` is absent or current against `seen` (the system's media steps tolerated).
Result<void, ServiceError> check_expected(EngineService& service, std::optional<std::int64_t> expected,
                                          std::int64_t seen);
// The project's checks, then a missing media file per item and a missing font per family.
ValidateResult validate(EngineService& service);

}  // namespace apply_ops

}  // namespace corvelin
