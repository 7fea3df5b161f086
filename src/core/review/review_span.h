#pragma once

#include "core/time/time.h"

namespace corvelin {

// A stretch from `start` to `end`: of the timeline, or of a clip's source.
struct ReviewSpan {
  Time start;
  Time end;

  friend bool operator==(const ReviewSpan&, const ReviewSpan&) = default;
};

}  // namespace corvelin
