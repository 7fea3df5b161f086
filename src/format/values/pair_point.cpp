/*
 * Converts between a two-element JSON array and a pair of doubles; a list of any other length is
 * an error, so the indexing after the size check stays in bounds.
 */
#include "format/values/pair_point.h"

#include <vector>

#include "core/json/containers.h"

namespace corvelin::format {

Result<PairPoint, DecodeError> read_pair_point(const Json& j) {
  const std::vector<double> numbers = TRY(from_json<std::vector<double>>(j));
  if (numbers.size() != 2) return unexpected(DecodeError::create("expected two numbers"));
  return PairPoint{numbers[0], numbers[1]};
}

}  // namespace corvelin::format

namespace corvelin {

Json JsonCodec<format::PairPoint>::write(const format::PairPoint& p) { return Json(Array{Json(p.x), Json(p.y)}); }

}  // namespace corvelin
