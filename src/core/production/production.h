#pragma once
// A project's production block: the scripts a speaker read and the takes recorded against them.
// The project holds it under "production".

#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/production/production_script.h"
#include "core/production/production_take.h"

namespace corvelin {

struct Production {
  std::vector<ProductionScript> scripts;
  std::vector<ProductionTake> takes;

  // The first script whose id is `id`, byte for byte; none for an absent id (a script with an empty
  // id is not found by it).
  const ProductionScript* script(const std::optional<std::string>& id) const;

  friend bool operator==(const Production&, const Production&) = default;
};

// Both lists default to empty and are always written.
template <>
struct JsonCodec<Production> {
  static Result<Production, DecodeError> read(const Json& j);
  static Json write(const Production& p);
};

}  // namespace corvelin
