#pragma once
// "kitSave": the open project's look, captions, voice chain, presets, fonts and tokens written as a new kit
// or the next version of one (the project untouched), or only its voice chain written into the project's own
// kit, pinned and followed in one undoable edit.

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

struct KitSaveRequest {
  std::optional<std::string> name;
  std::optional<std::string> kit;
  std::optional<bool> voiceOnly;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::string> library;

  friend bool operator==(const KitSaveRequest&, const KitSaveRequest&) = default;
};

struct KitSaveResult {
  std::string kit;
  std::string name;
  std::int64_t version = 0;
  std::string folder;
  std::vector<std::string> parts;
  std::vector<std::string> files;
  std::vector<std::string> notes;
  std::int64_t revision = 0;
  std::optional<ApplyResult> applied;

  friend bool operator==(const KitSaveResult&, const KitSaveResult&) = default;
};

// Keys read in the order name, kit, voiceOnly, label, author, library.
template <>
struct JsonCodec<KitSaveRequest> {
  static Result<KitSaveRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<KitSaveResult> {
  static Json write(const KitSaveResult& result);
};

namespace kit_save_ops {

Result<KitSaveResult, ServiceError> kit_save(EngineService& service, const KitSaveRequest& request,
                                             const CallContext& caller);

}  // namespace kit_save_ops
}  // namespace corvelin
