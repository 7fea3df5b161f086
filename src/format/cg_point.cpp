/*
 * Reads a point from a JSON list, checking that it holds exactly two numbers before indexing it,
 * and writes x then y, the order the reader expects.
 */
#include "format/cg_point.h"

#include <vector>

#include "core/json/containers.h"

namespace corvelin::format::cg {

Result<CGPoint, DecodeError> pair(const Json& j) {
  const std::vector<double> numbers = TRY(from_json<std::vector<double>>(j));
  if (numbers.size() != 2) return unexpected(DecodeError::create("expected two numbers"));
  return CGPoint{numbers[0], numbers[1]};
}

}  // namespace corvelin::format::cg

namespace corvelin {

Json JsonCodec<format::CGPoint>::write(const format::CGPoint& p) { return Json(Array{Json(p.x), Json(p.y)}); }

}  // namespace corvelin
