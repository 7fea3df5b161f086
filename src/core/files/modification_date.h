#pragma once
// A file's modification time as a Date (seconds since 2001-01-01 UTC), read and set: the caches order
// and mark their entries with it.

#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::fingerprint {

// The metadata's modification time, nanoseconds as the fraction (negative before 1970 counts down).
std::optional<Date> modification_date(const struct stat& metadata);
// The same for the path (symbolic links followed); none when its metadata cannot be read.
std::optional<Date> modification_date_of(const std::filesystem::path& path);
// The path's modification time in seconds since 1970-01-01 UTC, 0 when it cannot be read: the stamp
// that file caches put into their keys.
double modification_unix_seconds_or_zero(const std::filesystem::path& path);
// Sets only the modification time of the file or folder (links followed), to the nanosecond. A date
// that is not finite, or whose seconds since 1970 do not fit 64 bits, is refused with invalid_argument
// and nothing is touched.
Result<void, std::error_code> set_modification_date(const std::filesystem::path& path, Date date);

}  // namespace corvelin::fingerprint
