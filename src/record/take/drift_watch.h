#pragma once
// Watches one input's capture clock against the take clock's arrival stamps and tells, once, when they drift
// apart by more than 500 ppm. Inputs that deliver at a steady rate compare the span of their own times with the
// span of arrivals once 30 s have passed; pictures that come only on change compare the smallest arrival latency
// of later 5 s windows with that of the first 5 s.

#include <optional>

#include "core/time/time.h"

namespace corvelin::record {

class DriftWatch {
 public:
  enum class Kind { spans, latencies };

  explicit DriftWatch(Kind kind) : kind_(kind) {}

  // One sample at `time` on the source's clock, stamped `arrival` on the take clock: the drift in ppm when it is
  // first seen beyond the limit, else nothing.
  std::optional<double> see(Time time, Time arrival);

 private:
  struct Low {
    double latency = 0;  // seconds
    Time moment;
  };

  std::optional<double> see_span(Time time, Time arrival);
  std::optional<double> see_latency(Time time, Time arrival);

  Kind kind_;
  bool reported_ = false;
  std::optional<Time> first_time_;
  std::optional<Time> first_arrival_;
  std::optional<Low> first_low_;
  std::optional<Time> window_start_;
  Low window_low_;
};

}  // namespace corvelin::record
