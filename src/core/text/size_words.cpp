/*
 * Words a byte count for display, choosing the unit by size in steps of a thousand.
 */
#include "core/text/size_words.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace corvelin::size_words {

std::string of(std::int64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / 1'000'000.0;
  if (megabytes < 1) return "under 1 MB";
  if (megabytes < 1000) return fmt::format("{:.0f} MB", megabytes);
  return fmt::format("{:.1f} GB", megabytes / 1000.0);
}

std::string or_empty(std::uint64_t bytes) {
  if (bytes == 0) return "empty";
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Without the cap, a count past the signed range could turn negative in the cast and read as
  // "under 1 MB".
  return of(static_cast<std::int64_t>(std::min(bytes, most)));
}

}  // namespace corvelin::size_words
