/*
 * Parses request bodies into JSON and shapes results so that they can be written as JSON. Parser
 * and reader errors meet here: parse_request and bad_request turn them into "badRequest", while
 * the decode functions hand on the DecodeError. project and read_project are a pair that rewrites
 * the scripts' dates in the JSON tree, after the project codec writes it and before that codec
 * reads it.
 */
#include "api/codecs/service_json.h"

#include <cmath>

#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/model/project.h"

namespace corvelin {
namespace service_json {
namespace {

bool is_blank(std::string_view body) { return body.find_first_not_of("\t\n\r ") == std::string_view::npos; }

// The script records of a project's JSON, when the value has them.
Array* scripts_of(Json& value) {
  // Each step gives null when a key is missing or holds another kind, so a project without
  // production simply has no scripts. The pointer leads into `value` itself, which lets changes
  // happen in place.
  Object* root = value.as_object();
  Json* production = root ? root->find("production") : nullptr;
  Object* production_object = production ? production->as_object() : nullptr;
  Json* scripts = production_object ? production_object->find("scripts") : nullptr;
  return scripts ? scripts->as_array() : nullptr;
}

template <class Change>
void change_captured_at(Json& value, const Change& change) {
  // Only a "capturedAt" that is present is handed to `change`; the key is never added.
  Array* scripts = scripts_of(value);
  if (!scripts) return;
  for (Json& script : *scripts) {
    Object* object = script.as_object();
    Json* captured = object ? object->find("capturedAt") : nullptr;
    if (captured) change(*captured);
  }
}

}  // namespace

Result<Json, ServiceError> parse_request(std::string_view body) {
  // A blank body becomes {} before parsing, because the parser would reject it. The parser's own
  // error is dropped for the fixed sentence.
  auto parsed = parse_bytes(is_blank(body) ? std::string_view("{}") : body);
  if (!parsed) return unexpected(ServiceError::create(ServiceErrorCode::badRequest, std::string(unreadable_body)));
  return std::move(*parsed);
}

ServiceError bad_request(const DecodeError& error) {
  return ServiceError::create(ServiceErrorCode::badRequest, decoding_error_text::describe(error));
}

Json conforming(const Json& value) {
  if (const Num* number = value.as_num()) {
    // JSON has no literal for infinity or NaN, so such doubles become texts. NaN is tested first
    // because it compares false with 0 and would otherwise come out as "-inf".
    if (const auto d = number->as_double_form(); d && !std::isfinite(*d)) {
      return Json(std::isnan(*d) ? "nan" : *d > 0 ? "inf" : "-inf");
    }
    return value;
  }
  if (const Array* array = value.as_array()) {
    Array out;
    out.reserve(array->size());
    for (const Json& element : *array) out.push_back(conforming(element));
    return Json(std::move(out));
  }
  if (const Object* object = value.as_object()) {
    // The object is copied whole and only its values are replaced, so the keys stay as they were.
    Object out = *object;
    for (auto& member : out) member.value = conforming(member.value);
    return Json(std::move(out));
  }
  return value;
}

Result<ErrorEnvelope, DecodeError> decode_error_envelope(std::string_view body) {
  auto parsed = parse_bytes(body);
  if (!parsed) return unexpected(std::move(parsed.error()));
  return JsonCodec<ErrorEnvelope>::read(*parsed);
}

Result<JSONValue, DecodeError> decode_value(std::string_view body) {
  auto parsed = parse_bytes(body);
  if (!parsed) return unexpected(std::move(parsed.error()));
  return JSONValue::from_json(*parsed);
}

Json project(const Project& project) {
  Json value = JsonCodec<Project>::write(project);
  change_captured_at(value, [](Json& captured) {
    // A value that is not a number, or has no double, stays as the codec wrote it.
    const Num* number = captured.as_num();
    const auto seconds = number ? number->as_f64() : std::nullopt;
    if (seconds) captured = Date{*seconds}.to_iso_json();
  });
  return value;
}

Result<Project, DecodeError> read_project(const Json& value) {
  // The caller's value is const, so the dates are changed in a copy. A "capturedAt" that is no ISO
  // date is left for the project's reader to judge.
  Json copy = value;
  change_captured_at(copy, [](Json& captured) {
    if (auto date = Date::from_iso_json(captured)) captured = Json(date->seconds);
  });
  return JsonCodec<Project>::read(copy);
}

Result<Date, DecodeError> iso_date(const Obj& object, std::string_view key) {
  const Json* value = object.raw(key);
  // The key is known to be absent here, so req must fail; it is called only for its error.
  if (!value) return unexpected(object.req<std::string>(key).error());
  auto date = Date::from_iso_json(*value);
  // Only the message of the date reader is kept; the path is set to the key.
  if (!date) return unexpected(DecodeError{{std::string(key)}, std::move(date.error().message)});
  return *date;
}

}  // namespace service_json

Result<service_json::ErrorEnvelope, DecodeError> JsonCodec<service_json::ErrorEnvelope>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return service_json::ErrorEnvelope{TRY(o.req<ServiceError>("error"))};
}

Json JsonCodec<service_json::ErrorEnvelope>::write(const service_json::ErrorEnvelope& envelope) {
  return Json::from(ObjOut().put("error", envelope.error));
}

}  // namespace corvelin
