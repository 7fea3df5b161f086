#pragma once
// "cards": a section card at each section marker, or its plan. The placements come from the section card
// model, the cuts (when inserting) from the section cuts, the whooshes from the asset library; the one
// "addSectionCards" command (after the "addMedia" commands its sounds need) always runs through the service's
// apply, as a dry run unless the request applies it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct CardsRequest {
  std::optional<std::vector<std::string>> markers;
  std::optional<Time> duration;
  std::optional<std::string> kicker;
  std::optional<std::string> track;
  bool insert = false;
  bool sounds = true;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct PlannedCard {
  std::string number;
  std::string title;
  std::string subtitle;  // written only when not empty
  std::string markerID;
  Time at;
  Time start;
  Time end;
  std::optional<std::string> existingClipID;
  std::optional<Time> cut;  // a new card's, when inserting
};

struct CardsResult {
  std::int64_t revision = 0;
  std::vector<PlannedCard> cards;
  std::string sounds;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;
  std::vector<std::string> warnings;
  std::optional<std::string> kit;
};

template <>
struct JsonCodec<CardsRequest> {
  static Result<CardsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CardsResult> {
  static Json write(const CardsResult& r);
};

namespace cards_ops {

Result<CardsResult, ServiceError> cards(EngineService& service, const CardsRequest& request, const CallContext& caller);

}  // namespace cards_ops
}  // namespace corvelin
