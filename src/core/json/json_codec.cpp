/*
 * Reads numbers out of Json values into C++ types, returning a DecodeError for a wrong kind or an
 * unfit value. The signed, 32-bit and JsonSize readers pass their bounds to read_integer, which
 * relies on Num::as_i64, so whole numbers written as 1.0 or 1e3 are accepted. The std::uint64_t
 * reader goes its own way because its upper half does not fit a signed integer.
 */
#include "core/json/json_codec.h"

#include <limits>

#include "core/json/number_text.h"

namespace corvelin {

namespace json_detail {

// Both bounds are inclusive. A fraction and a number outside the range give the same error, since
// as_i64 returns nothing for either or the comparison fails.
Result<std::int64_t, DecodeError> read_integer(const Json& j, std::int64_t min, std::int64_t max) {
  const Num* n = j.as_num();
  if (!n) return unexpected(DecodeError::create("expected an integer"));
  auto v = n->as_i64();
  if (!v || *v < min || *v > max) return unexpected(DecodeError::create("number does not fit in an integer"));
  return *v;
}

}  // namespace json_detail

Result<std::int64_t, DecodeError> JsonCodec<std::int64_t>::read(const Json& j) {
  return json_detail::read_integer(j, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
}

Result<std::int32_t, DecodeError> JsonCodec<std::int32_t>::read(const Json& j) {
  auto v = TRY(
      json_detail::read_integer(j, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(v);
}

Result<std::uint32_t, DecodeError> JsonCodec<std::uint32_t>::read(const Json& j) {
  auto v = TRY(json_detail::read_integer(j, 0, std::numeric_limits<std::uint32_t>::max()));
  // The bounds were checked in 64 bits, so this narrowing cannot wrap.
  return static_cast<std::uint32_t>(v);
}

Result<JsonSize, DecodeError> JsonCodec<JsonSize>::read(const Json& j) {
  auto v = TRY(json_detail::read_integer(j, 0, std::numeric_limits<std::int64_t>::max()));
  return JsonSize{static_cast<std::size_t>(v)};
}

Result<std::uint64_t, DecodeError> JsonCodec<std::uint64_t>::read(const Json& j) {
  const Num* n = j.as_num();
  if (!n) return unexpected(DecodeError::create("expected an integer"));
  // Text that is not plain digits drops to the error at the end without trying as_i64, so the text
  // 1e3 is refused while a double 3.0 made by code reads as 3.
  if (auto text = n->as_text_form()) {
    // Read exactly, never through a double.
    if (auto u = parse_decimal_u64(*text, /*allow_plus=*/true)) return *u;
  } else if (auto v = n->as_i64(); v && *v >= 0) {
    return static_cast<std::uint64_t>(*v);
  }
  return unexpected(DecodeError::create("expected a UInt64"));
}

Json JsonCodec<std::uint64_t>::write(std::uint64_t v) {
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return Json(Num::integer(static_cast<std::int64_t>(v)));
  // 18446744073709551615 would turn negative as a signed integer; as text the reader above gets it
  // back exactly.
  return Json(Num::text(std::to_string(v)));
}

Result<double, DecodeError> JsonCodec<double>::read(const Json& j) {
  const Num* n = j.as_num();
  if (!n) return unexpected(DecodeError::create("expected a number"));
  if (auto i = n->as_int_form()) return static_cast<double>(*i);
  if (auto d = n->as_double_form()) return *d;
  // Only text is left here, so the error below means text without a finite value, such as 1e400.
  auto d = n->as_f64();
  if (!d) return unexpected(DecodeError::create("number out of range"));
  return *d;
}

}  // namespace corvelin
