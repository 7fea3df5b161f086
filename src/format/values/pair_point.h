#pragma once
// The two-number point of the earlier product's documents, stored as a JSON array [x, y].

#include "core/json/json_codec.h"

namespace corvelin::format {

struct PairPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const PairPoint&, const PairPoint&) = default;
};

// A list of numbers holding exactly two ("expected two numbers" with an empty path otherwise); the list
// reader's own errors come back as they are.
Result<PairPoint, DecodeError> read_pair_point(const Json& j);

}  // namespace corvelin::format

namespace corvelin {

// Read with read_pair_point; written as [x, y].
template <>
struct JsonCodec<format::PairPoint> {
  static Result<format::PairPoint, DecodeError> read(const Json& j) { return format::read_pair_point(j); }
  static Json write(const format::PairPoint& p);
};

}  // namespace corvelin
