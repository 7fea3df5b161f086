#pragma once
// The engine operations that bring files into the open project ("importMedia") and find its moved media
// files again ("relink"). Each plans from a snapshot without the coordinator's lock, then applies one
// batch, rebuilt from a fresh snapshot when a concurrent edit made it stale.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/media_intake/import_media.h"
#include "api/media_intake/relink.h"
#include "api/ops/apply_ops.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct ImportMediaResult {
  std::int64_t revision = 0;
  std::vector<ImportedFile> files;
  std::optional<ApplyResult> applied;

  friend bool operator==(const ImportMediaResult&, const ImportMediaResult&) = default;
};

struct RelinkResult {
  std::int64_t revision = 0;
  bool dryRun = false;
  std::vector<std::string> searched;
  std::vector<RelinkedMedia> relinked;
  std::vector<StillMissing> missing;
  std::optional<ApplyResult> applied;

  friend bool operator==(const RelinkResult&, const RelinkResult&) = default;
};

template <>
struct JsonCodec<ImportMediaResult> {
  static Json write(const ImportMediaResult& result);
};
template <>
struct JsonCodec<RelinkResult> {
  static Json write(const RelinkResult& result);
};

namespace media_intake_ops {

// Attempts in all when a concurrent edit makes the batch stale.
inline constexpr int kAttempts = 5;

struct IntakeOptions {
  // The shared media library's folder, whose files are used where they lie and which is searched last for
  // fingerprinted media; none when the engine knows none.
  std::optional<std::filesystem::path> shared_library{};
  // Called before each attempt to apply, after the batch was planned: where a test edits concurrently.
  std::function<void()> before_apply{};
};

Result<ImportMediaResult, ServiceError> import_media(EngineService& service, const ImportMediaRequest& request,
                                                     const CallContext& caller, const IntakeOptions& options = {});
Result<RelinkResult, ServiceError> relink(EngineService& service, const RelinkRequest& request,
                                          const CallContext& caller, const IntakeOptions& options = {});

}  // namespace media_intake_ops
}  // namespace corvelin
