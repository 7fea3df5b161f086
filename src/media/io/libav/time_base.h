#pragma once
// libav time stamps as the system's times.

#include <cstdint>

#include "core/time/time_range.h"

struct AVFormatContext;
struct AVStream;

namespace corvelin::av::libav {

// `value` ticks of `numerator`/`denominator` seconds in flicks, to the nearest with halves away from zero;
// zero for a time base that is not positive.
Time flicks_of(std::int64_t value, int numerator, int denominator);

// Where a stream shows: from its start time (0 when unknown) for its duration, else the file's.
TimeRange stream_time_range(const AVFormatContext& context, const AVStream& stream);

}  // namespace corvelin::av::libav
