/*
 * Turns each case of the library's error into its class and its sentence. Both work by visiting
 * the variant, and a wait goes through whole_seconds first so that any double can be shown as an
 * integer.
 */
#include "assets/asset_error.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/overloaded.h"

namespace corvelin {

namespace {

// The wait in whole seconds, rounded up; NaN shows as 0 and values past the 64-bit range saturate.
std::int64_t whole_seconds(double seconds) {
  // NaN fails both range checks below and would reach the cast, which is undefined for it.
  if (std::isnan(seconds)) return 0;
  const double up = std::ceil(seconds);
  // As a double this literal is 2^63, one past the largest 64-bit integer, so equality must
  // saturate too.
  if (up >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (up <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(up);
}

}  // namespace

// The generic last case takes Unavailable, Refused, RateLimited, Http and Network. A new
// alternative would also land there unnoticed, while to_string has no such case and won't compile
// until the alternative gets a text.
AssetError::Kind AssetError::kind() const {
  return std::visit(Overloaded{
                        [](const NotFound&) { return Kind::NotFound; },
                        [](const Invalid&) { return Kind::Invalid; },
                        [](const Unsupported&) { return Kind::Invalid; },
                        [](const Normalise&) { return Kind::InternalError; },
                        [](const Catalog&) { return Kind::InternalError; },
                        [](const auto&) { return Kind::Unavailable; },
                    },
                    value);
}

std::string AssetError::to_string() const {
  return std::visit(
      Overloaded{
          [](const NotFound& e) { return fmt::format("Not found: {}", e.what); },
          [](const Invalid& e) { return e.message; },
          [](const Unsupported& e) { return e.message; },
          [](const Unavailable& e) { return fmt::format("{} is unavailable: {}", e.provider, e.reason); },
          [](const Refused& e) { return fmt::format("{} refused: {}", e.provider, e.reason); },
          [](const RateLimited& e) {
            return fmt::format("{} rate limit reached, try again in {} s", e.provider, whole_seconds(e.retry_after));
          },
          [](const Http& e) { return fmt::format("{} returned HTTP {}: {}", e.provider, e.status, e.body); },
          [](const Network& e) { return fmt::format("{} network error: {}", e.provider, e.message); },
          [](const Normalise& e) { return fmt::format("Normalising failed: {}", e.message); },
          [](const Catalog& e) { return fmt::format("Asset catalogue error: {}", e.message); },
      },
      value);
}

}  // namespace corvelin
