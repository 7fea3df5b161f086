#pragma once
// "kitDraft": the open project turned into a new kit in the library without touching the project: its look,
// captions, voice chain, fonts and files as the kit library drafts them, brand colours measured from frames
// of it, and a direction holding only measured facts about how it is spoken and cut.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/service/call_context.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

struct KitDraftRequest {
  std::string name;
  std::optional<std::string> library;

  friend bool operator==(const KitDraftRequest&, const KitDraftRequest&) = default;
};

struct KitDraftResult {
  std::string kit;
  std::string name;
  std::int64_t version = 0;
  std::string folder;
  std::map<std::string, std::string> colours;  // token name -> hex; empty when the defaults stayed
  std::int64_t frames = 0;
  std::vector<std::string> direction;  // "{heading}: {line}"
  std::vector<std::string> notes;

  // The result for a person, lines joined by line feeds.
  std::string readable_text() const;

  friend bool operator==(const KitDraftResult&, const KitDraftResult&) = default;
};

template <>
struct JsonCodec<KitDraftRequest> {
  static Result<KitDraftRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<KitDraftResult> {
  static Json write(const KitDraftResult& result);
};

namespace kit_draft_ops {

Result<KitDraftResult, ServiceError> kit_draft(EngineService& service, const KitDraftRequest& request);

// What a coding agent is asked to make of the drafted kit's measured direction.
std::string agent_prompt(std::string_view name, std::string_view kit);

}  // namespace kit_draft_ops
}  // namespace corvelin
