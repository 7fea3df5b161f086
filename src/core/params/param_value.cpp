/*
 * Turns JSON into the first parameter case that fits, and writes a value as its bare payload, with
 * no tag to say which case it was.
 */
#include "core/params/param_value.h"

namespace corvelin {

Result<ParamValue, DecodeError> JsonCodec<ParamValue>::read(const Json& j) {
  if (const bool* b = j.as_bool()) return ParamValue::boolean(*b);
  if (j.as_num()) {
    if (auto d = JsonCodec<double>::read(j)) return ParamValue::number(*d);
  }
  if (const auto* s = j.as_string()) return ParamValue::string(*s);
  if (j.as_object()) {
    // Colour comes before point, so an object with both sets of keys becomes a colour.
    if (auto c = JsonCodec<RGBA>::read(j)) return ParamValue::color(*c);
    if (auto p = JsonCodec<Point>::read(j)) return ParamValue::point(*p);
  }
  return unexpected(DecodeError::create("Unsupported parameter value"));
}

Json JsonCodec<ParamValue>::write(const ParamValue& v) {
  return std::visit([](const auto& payload) { return to_json(payload); }, v.value);
}

}  // namespace corvelin
