#pragma once
// The two-number point of the earlier product's documents, stored as a JSON array [x, y].

#include "core/json/json_codec.h"

namespace corvelin::format {

struct CGPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

namespace cg {

// A list of numbers holding exactly two ("expected two numbers" with an empty path otherwise); the list
// reader's own errors come back as they are.
Result<CGPoint, DecodeError> pair(const Json& j);

}  // namespace cg

}  // namespace corvelin::format

namespace corvelin {

// Read with cg::pair; written as [x, y].
template <>
struct JsonCodec<format::CGPoint> {
  static Result<format::CGPoint, DecodeError> read(const Json& j) { return format::cg::pair(j); }
  static Json write(const format::CGPoint& p);
};

}  // namespace corvelin
