/*
 * Turns scattered measured starts into contiguous ones: with a tolerance of 480 and 1000 expected,
 * 1400 becomes 1000 but 1500 stays.
 */
#include "record/sound/steady_stamps.h"

#include <cstdlib>

#include "core/numeric/saturating.h"

namespace corvelin::record::sound {

std::int64_t SteadyStamps::place(std::int64_t measured, std::int64_t frames) {
  const std::int64_t at = next_ && std::llabs(saturating_sub(measured, *next_)) <= tolerance_ ? *next_ : measured;
  next_ = saturating_add(at, frames);
  return at;
}

}  // namespace corvelin::record::sound
