#pragma once
// Reading and writing typed values as JSON. JsonCodec<T> is specialised once per type with
//   static Result<T, DecodeError> read(const Json&);   // when T can be read
//   static Json write(const T&);                        // when T can be written
// Readers never convert between JSON kinds: "5" is not a number and 0 is not a bool.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin {

template <class T>
struct JsonCodec;

template <class T>
concept JsonReadable = requires(const Json& j) {
  { JsonCodec<T>::read(j) } -> std::same_as<Result<T, DecodeError>>;
};

template <class T>
concept JsonWritable = requires(const T& v) {
  { JsonCodec<T>::write(v) } -> std::convertible_to<Json>;
};

template <JsonReadable T>
Result<T, DecodeError> from_json(const Json& j) {
  return JsonCodec<T>::read(j);
}

template <JsonWritable T>
Json to_json(const T& v) {
  return JsonCodec<T>::write(v);
}

// An unsigned count or index. It has the same C++ type as std::uint64_t here, whose reader takes exact
// decimal text up to 2^64 - 1; counts read through the integer rules instead ("1e3" is 1000).
struct JsonSize {
  std::size_t value = 0;
  friend bool operator==(const JsonSize&, const JsonSize&) = default;
};

namespace json_detail {
Result<std::int64_t, DecodeError> read_integer(const Json& j, std::int64_t min, std::int64_t max);
}

template <>
struct JsonCodec<bool> {
  static Result<bool, DecodeError> read(const Json& j) {
    if (auto b = j.as_bool()) return *b;
    return unexpected(DecodeError::create("expected a bool"));
  }
  static Json write(bool v) { return Json(v); }
};

template <>
struct JsonCodec<std::int64_t> {
  static Result<std::int64_t, DecodeError> read(const Json& j);
  static Json write(std::int64_t v) { return Json(Num::integer(v)); }
};

template <>
struct JsonCodec<std::int32_t> {
  static Result<std::int32_t, DecodeError> read(const Json& j);
  static Json write(std::int32_t v) { return Json(Num::integer(v)); }
};

template <>
struct JsonCodec<std::uint32_t> {
  static Result<std::uint32_t, DecodeError> read(const Json& j);
  static Json write(std::uint32_t v) { return Json(Num::integer(v)); }
};

template <>
struct JsonCodec<std::uint64_t> {
  static Result<std::uint64_t, DecodeError> read(const Json& j);
  // Values above the signed range keep their exact digits as number text.
  static Json write(std::uint64_t v);
};

template <>
struct JsonCodec<JsonSize> {
  static Result<JsonSize, DecodeError> read(const Json& j);
  static Json write(JsonSize v) { return Json(Num::integer(static_cast<std::int64_t>(v.value))); }
};

template <>
struct JsonCodec<double> {
  static Result<double, DecodeError> read(const Json& j);
  // Stored unchanged, NaN and infinities included.
  static Json write(double v) { return Json(Num::floating(v)); }
};

template <>
struct JsonCodec<std::string> {
  static Result<std::string, DecodeError> read(const Json& j) {
    if (auto s = j.as_string()) return *s;
    return unexpected(DecodeError::create("expected a string"));
  }
  static Json write(const std::string& v) { return Json(v); }
};

template <>
struct JsonCodec<std::string_view> {
  static Json write(std::string_view v) { return Json(std::string(v)); }
};

template <>
struct JsonCodec<Json> {
  static Result<Json, DecodeError> read(const Json& j) { return j; }
  static Json write(const Json& v) { return v; }
};

}  // namespace corvelin
