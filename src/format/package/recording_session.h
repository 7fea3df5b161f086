#pragma once
// Names of new packages, taken from the recording session: its local start date and time, its cleaned
// title and a short form of its id, joined by " — ". Also the time zone those names are computed in,
// and the two readers of the millisecond ISO-8601 dates that manifests and package files store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/obj.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin::format {

// A fixed offset from UTC in seconds, or none for the system's local zone asked at each moment (so
// daylight-saving changes are followed).
struct TimeZone {
  std::optional<std::int64_t> fixed_offset;

  // Seconds east of UTC at the moment (Unix seconds): the fixed offset, else the local zone's offset as
  // the C library reports it, or 0 when it cannot tell.
  std::int64_t seconds_from_gmt(std::int64_t unix_seconds) const;

  friend bool operator==(const TimeZone&, const TimeZone&) = default;
};

struct RecordingSessionFolderName {
  // "2025-03-07 091500 — {clean title} — {short id}": local date, a space and the time as six digits.
  static std::string make(Date started_at, std::string_view title, const Uuid& session_id, const TimeZone& zone);
  // The title made safe as part of one file name: "/", ":", control and invisible format characters
  // become "-", white space collapses to single spaces and is trimmed; nothing left gives
  // "Untitled Recording".
  static std::string sanitize_title(std::string_view title);
  // The id's text without "-", cut to 8 characters, in small letters.
  static std::string short_session_id(const Uuid& session_id);
};

// A millisecond ISO-8601 date field: missing or null gives none; another value that does not read
// fails with the date reader's own error (no key is added to its path).
Result<std::optional<Date>, DecodeError> fractional_date_opt(const Obj& o, std::string_view key);
// As fractional_date_opt, but missing or null fails with "no value for key \"{key}\"" (empty path).
Result<Date, DecodeError> fractional_date_req(const Obj& o, std::string_view key);

}  // namespace corvelin::format
