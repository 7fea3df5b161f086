#pragma once
// One processing step on a clip's picture or sound, or in a media item's look: a catalogue entry named
// by its type, a switch, and the parameter values it sets (the rest take the entry's defaults).

#include <map>
#include <string>

#include "core/json/json_codec.h"
#include "core/params/param_value.h"

namespace corvelin {

struct Effect {
  std::string id;
  std::string type;
  bool enabled = true;
  std::map<std::string, ParamValue> params;

  friend bool operator==(const Effect&, const Effect&) = default;
};

// As JSON: "id" (text; missing or null makes a fresh "fx" identifier), "type" (text, required),
// "enabled" (bool, true when missing or null), "params" (object of parameter values, empty when missing
// or null). All four always written. The type is not looked up.
template <>
struct JsonCodec<Effect> {
  static Result<Effect, DecodeError> read(const Json& j);
  static Json write(const Effect& e);
};

}  // namespace corvelin
