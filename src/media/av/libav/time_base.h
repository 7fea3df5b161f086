#pragma once
// libav time stamps as the system's times.

#include <cstdint>

#include "core/time/time.h"

namespace corvelin::av::libav {

// `value` ticks of `numerator`/`denominator` seconds in flicks, to the nearest with halves away from zero;
// zero for a time base that is not positive.
Time flicks_of(std::int64_t value, int numerator, int denominator);

}  // namespace corvelin::av::libav
