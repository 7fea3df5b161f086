#pragma once
// How the engine service and its transport turn request bodies into request records and results into
// reply text: an empty body is {}, a body that is not JSON or does not fit is "badRequest" with a
// sentence for the caller, every reply is compact JSON with no number JSON cannot carry, and the dates of
// a project's scripts travel as ISO-8601 text.

#include <string>
#include <string_view>

#include "api/errors/decoding_error_text.h"
#include "api/errors/service_error.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/json/writer.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {
struct Project;
}

namespace corvelin::service_json {

// The reply {"error": ServiceError}.
struct ErrorEnvelope {
  ServiceError error;

  friend bool operator==(const ErrorEnvelope&, const ErrorEnvelope&) = default;
};

inline constexpr std::string_view unreadable_body = "The JSON couldn't be read: The given data was not valid JSON.";

// The body parsed, with an empty or blank body (tab, line feed, carriage return, space) read as {}; a body
// that is not JSON fails "badRequest" with the fixed sentence.
Result<Json, ServiceError> parse_request(std::string_view body);
// "badRequest" with the sentence a person reads for a reader's error.
ServiceError bad_request(const DecodeError& error);

template <JsonReadable T>
Result<T, ServiceError> decode_request(std::string_view body) {
  auto parsed = parse_request(body);
  if (!parsed) return unexpected(std::move(parsed.error()));
  auto read = JsonCodec<T>::read(*parsed);
  if (!read) return unexpected(bad_request(read.error()));
  return std::move(*read);
}

// Non-finite doubles as the texts "nan", "inf" and "-inf", everything else as it is.
Json conforming(const Json& value);

// The result's compact JSON text after the conforming step.
template <JsonWritable T>
std::string encode(const T& result) {
  return to_compact(conforming(JsonCodec<T>::write(result)));
}

// An error reply (the client side); the parser's or reader's error as it is.
Result<ErrorEnvelope, DecodeError> decode_error_envelope(std::string_view body);
// A dynamic value (the agent-prompt route); no empty-body rule.
Result<JSONValue, DecodeError> decode_value(std::string_view body);

// A project on the wire: scripts' "capturedAt" as ISO-8601 text of the whole second.
Json project(const Project& project);
// The reverse: "capturedAt" texts that read as ISO-8601 dates become numbers, then the project's reader.
Result<Project, DecodeError> read_project(const Json& value);

// The date under `key` as whole-second ISO-8601 text; a bad date fails at the path [key] with the
// date reader's message, a missing key as a required text does.
Result<Date, DecodeError> iso_date(const Obj& object, std::string_view key);

}  // namespace corvelin::service_json

namespace corvelin {

template <>
struct JsonCodec<service_json::ErrorEnvelope> {
  static Result<service_json::ErrorEnvelope, DecodeError> read(const Json& j);
  static Json write(const service_json::ErrorEnvelope& envelope);
};

}  // namespace corvelin
