/*
 * Converts between a file's stat time, which counts from 1970, and a Date, which counts from 2001.
 * Reading goes from path to stat to Date, with the callers choosing between none and 0 on failure;
 * setting does the reverse and checks the range before it touches the file.
 */
#include "core/files/modification_date.h"

#include <cmath>
#include <cstdint>

#include <fcntl.h>

#include "core/files/file_descriptor.h"
#include "core/numeric/saturating.h"

namespace corvelin::fingerprint {

namespace {

constexpr std::int64_t kUnixOffset = static_cast<std::int64_t>(Date::unix_offset);

}  // namespace

std::optional<Date> modification_date(const struct stat& metadata) {
  // Subtracting as integers keeps whole seconds exact; saturation covers times near the lowest
  // 64-bit value.
  const std::int64_t seconds = saturating_sub(static_cast<std::int64_t>(metadata.st_mtim.tv_sec), kUnixOffset);
  return Date{static_cast<double>(seconds) + static_cast<double>(metadata.st_mtim.tv_nsec) / 1e9};
}

std::optional<Date> modification_date_of(const std::filesystem::path& path) {
  // c_str() ends at the first NUL, so such a path would name a different file.
  if (has_nul_byte(path)) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return modification_date(st);
}

double modification_unix_seconds_or_zero(const std::filesystem::path& path) {
  const auto modified = modification_date_of(path);
  return modified ? modified->seconds + Date::unix_offset : 0;
}

Result<void, std::error_code> set_modification_date(const std::filesystem::path& path, Date date) {
  const double unix_seconds = date.seconds + Date::unix_offset;
  // 2^63 is exact as a double; the whole range of a signed 64-bit count lies in [-2^63, 2^63).
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(unix_seconds) || unix_seconds < -limit || unix_seconds >= limit || has_nul_byte(path))
    return unexpected(std::make_error_code(std::errc::invalid_argument));
  // Floor, not truncation, keeps the nanoseconds from going negative: -1.5 becomes -2 seconds and
  // 500,000,000 ns.
  const double whole = std::floor(unix_seconds);
  std::int64_t seconds = saturating_cast<std::int64_t>(whole);
  std::int64_t nanoseconds = round_half_away<std::int64_t>((unix_seconds - whole) * 1e9);
  // Rounding can reach a full second, as a fraction of 0.9999999999 does, and utimensat refuses
  // 1,000,000,000 ns, so it is carried over.
  if (nanoseconds >= 1'000'000'000) {
    if (seconds == INT64_MAX) return unexpected(std::make_error_code(std::errc::invalid_argument));
    seconds += 1;
    nanoseconds -= 1'000'000'000;
  }
  // The first slot is the access time, which UTIME_OMIT leaves alone.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return unexpected(last_os_error());
  return {};
}

}  // namespace corvelin::fingerprint
