/*
 * Pins the exact sentence and class of every AssetError case, then the rounding of the retry wait.
 * Both tests walk a table, so a new case is one more row.
 */
#include "assets/asset_error.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(AssetError, TextsAndKinds) {
  using K = AssetError::Kind;
  // One row for each factory. The Unsupported row expects Invalid, and the wait of 2.1 must show
  // as 3 because it rounds up.
  const struct {
    AssetError error;
    const char* text;
    K kind;
  } cases[] = {
      {AssetError::not_found("provider x"), "Not found: provider x", K::NotFound},
      {AssetError::invalid("Icon IDs look like set:icon, not q"), "Icon IDs look like set:icon, not q", K::Invalid},
      {AssetError::unsupported("Pix can't generate assets"), "Pix can't generate assets", K::Invalid},
      {AssetError::unavailable("Pix", "no key"), "Pix is unavailable: no key", K::Unavailable},
      {AssetError::refused("Pix", "bad key"), "Pix refused: bad key", K::Unavailable},
      {AssetError::rate_limited("Pix", 2.1), "Pix rate limit reached, try again in 3 s", K::Unavailable},
      {AssetError::http("Pix", -5, "{}"), "Pix returned HTTP -5: {}", K::Unavailable},
      {AssetError::network("Pix", "offline"), "Pix network error: offline", K::Unavailable},
      {AssetError::normalise("can't read a"), "Normalising failed: can't read a", K::InternalError},
      {AssetError::catalog("disk I/O error"), "Asset catalogue error: disk I/O error", K::InternalError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    // The text is streamed so that a failure tells which row it came from.
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
  }
}

TEST(AssetError, RetryAfterIsAWholeNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding goes towards positive infinity, so -2.5 shows as -2, and -0.4 becomes a plain 0 with
  // no minus sign. The infinities and 1e300 lie outside the 64-bit range and show its nearest end.
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {{0.0, "0"},
               {-0.4, "0"},
               {30.0, "30"},
               {-2.5, "-2"},
               {std::nan(""), "0"},
               {inf, "9223372036854775807"},
               {-inf, "-9223372036854775808"},
               {1e300, "9223372036854775807"}};
  for (const auto& c : cases)
    EXPECT_EQ(AssetError::rate_limited("P", c.seconds).to_string(),
              std::string("P rate limit reached, try again in ") + c.shown + " s")
        << c.seconds;
}

}  // namespace
}  // namespace corvelin
