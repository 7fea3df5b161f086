/*
 * Estimates the drift between two clocks from pairs of source time and arrival, by elapsed spans
 * or by lowest latencies depending on the kind. Both estimators return nothing until they have
 * enough data, and see applies the limit and silences the watch after its first report. A positive
 * result means that the source's clock runs fast.
 */
#include "record/take/drift_watch.h"

#include <cmath>

namespace corvelin::record {
namespace {

constexpr double kLimitPpm = 500.0;
constexpr double kSettle = 30.0;  // seconds of arrivals before anything is judged
constexpr double kWindow = 5.0;   // seconds a latency window spans

}  // namespace

std::optional<double> DriftWatch::see(Time time, Time arrival) {
  if (reported_) return std::nullopt;
  const auto ppm = kind_ == Kind::spans ? see_span(time, arrival) : see_latency(time, arrival);
  if (!ppm || !(std::fabs(*ppm) > kLimitPpm)) return std::nullopt;
  reported_ = true;
  return ppm;
}

std::optional<double> DriftWatch::see_span(Time time, Time arrival) {
  if (!first_time_) {
    first_time_ = time;
    first_arrival_ = arrival;
    return std::nullopt;
  }
  const double elapsed = (arrival - *first_arrival_).seconds();
  if (elapsed < kSettle) return std::nullopt;
  // With 30.03 s of source time over 30 s of arrivals, this gives 0.03 / 30 * 1'000'000 = 1000
  // ppm.
  return ((time - *first_time_).seconds() - elapsed) / elapsed * 1'000'000.0;
}

std::optional<double> DriftWatch::see_latency(Time time, Time arrival) {
  const double latency = (arrival - time).seconds();
  if (!first_arrival_) first_arrival_ = arrival;
  const double since_first = (arrival - *first_arrival_).seconds();
  if (since_first <= kWindow) {
    if (!first_low_ || latency < first_low_->latency) first_low_ = Low{latency, arrival};
    return std::nullopt;
  }
  if (since_first < kSettle || !first_low_) return std::nullopt;
  if (!window_start_) {
    window_start_ = arrival;
    window_low_ = Low{latency, arrival};
  } else if (latency < window_low_.latency) {
    window_low_ = Low{latency, arrival};
  }
  // The arrival that completes the window still counts towards its low; the next arrival opens a
  // new window.
  if ((arrival - *window_start_).seconds() < kWindow) return std::nullopt;
  window_start_.reset();
  if (!(window_low_.moment > first_low_->moment)) return std::nullopt;
  // A low of 10 ms at 0 s and one of 40 ms at 30 s give -0.030 / 30, or -1000 ppm.
  return (first_low_->latency - window_low_.latency) / (window_low_.moment - first_low_->moment).seconds() *
         1'000'000.0;
}

}  // namespace corvelin::record
