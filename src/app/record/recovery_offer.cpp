/*
 * Turns an interrupted sitting into the texts of its recovery offer. The factory looks up the zone
 * offset once, at the sitting's start, and stores it, so later texts use that offset and not the
 * current one. Both sentences branch on the same two facts, the count of closed segments and the
 * optional unfinished length, and must keep agreeing with recoverable(). Dates and lengths that
 * are not finite or lie out of range are brought into range before formatting, so the texts still
 * come out.
 */
#include "app/record/recovery_offer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/time/civil_calendar.h"

namespace corvelin::app::record {
namespace {

// Whole minutes (never wrapped into hours) and two-digit seconds: 4503 s is "75:03".
std::string part_length(double seconds) {
  // NaN is replaced before std::max because max(NaN, 0.0) would hand NaN back. Negative lengths
  // become 0, and 95.6 floors to 95, which reads "1:35".
  const auto whole = saturating_floor<std::int64_t>(std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0));
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// Date counts from 2001, the calendar helpers from 1970: 763,031,100 becomes 1,741,338,300.
double unix_of(const Date& date) { return date.seconds + Date::unix_offset; }

}  // namespace

RecoveryOffer RecoveryOffer::of(::corvelin::record::InterruptedSitting sitting, std::uint64_t index) {
  // Read before the sitting is moved from on the next line.
  const std::int64_t zone = zone_offset_at(unix_of(sitting.started_at));
  return {std::move(sitting), index, zone};
}

std::string RecoveryOffer::name() const {
  if (!sitting.title.empty()) return sitting.title;
  return utf8::lossy(sitting.folder.filename().native());
}

bool RecoveryOffer::recoverable() const {
  // Tests whether a length is present, not its size, so an unfinished part of 0 seconds still
  // counts.
  return sitting.closed_segments != 0 || sitting.unfinished_seconds.has_value();
}

std::string RecoveryOffer::detail() const {
  const std::string head = fmt::format("“{}” from {}", name(), medium_date_time(zone, unix_of(sitting.started_at)));
  const std::uint64_t finished = sitting.closed_segments;
  const auto& unfinished = sitting.unfinished_seconds;
  const std::string intact =
      finished == 1 ? std::string("1 part is intact") : fmt::format("{} parts are intact", finished);
  if (finished == 0 && !unfinished) {
    return fmt::format(
        "{} stopped before any part of it finished writing, so there is nothing to recover. You can move it to the "
        "Trash.",
        head);
  }
  // The return above took the case without a length, so unfinished can be dereferenced here.
  if (finished == 0) {
    return fmt::format("{}. The unfinished part ({}) can be recovered into a recording you can edit.", head,
                       part_length(*unfinished));
  }
  if (!unfinished) return fmt::format("{}. {} and can be finished into a recording you can edit.", head, intact);
  return fmt::format("{}. {}, plus an unfinished part ({}), and they can be finished into a recording you can edit.",
                     head, intact, part_length(*unfinished));
}

std::string RecoveryOffer::discard_confirmation() const {
  const std::string quoted = fmt::format("“{}”", name());
  const std::uint64_t finished = sitting.closed_segments;
  const auto& unfinished = sitting.unfinished_seconds;
  // With no finished parts this would read "0 finished parts", but the first two branches return
  // without using it.
  const std::string parts = finished == 1 ? std::string("1 finished part") : fmt::format("{} finished parts", finished);
  if (finished == 0 && !unfinished) {
    return fmt::format("{} and its unfinished media move to the Trash. You can put them back from there.", quoted);
  }
  if (finished == 0) {
    return fmt::format(
        "{} moves to the Trash, including an unfinished part ({}) that could still be recovered. You can put it back "
        "from there.",
        quoted, part_length(*unfinished));
  }
  if (!unfinished) {
    return fmt::format(
        "{} moves to the Trash, including {} that could still be recovered. You can put it back from there.", quoted,
        parts);
  }
  return fmt::format(
      "{} moves to the Trash, including {} and an unfinished part ({}) that could still be recovered. You can put it "
      "back from there.",
      quoted, parts, part_length(*unfinished));
}

std::string medium_date_time(std::int64_t zone, double unix_seconds) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Floors first, so moments before 1970 fall into the earlier second, and the saturating addition
  // keeps an extreme time from overflowing when the zone is added.
  const std::int64_t t = saturating_add(saturating_floor<std::int64_t>(unix_seconds), zone);
  const CivilTime c = civil_time(t);
  // Hours 0 and 12 both show as 12, and 13 shows as 1. The AM or PM mark below uses the unfolded
  // hour.
  const std::int64_t hour = c.hour % 12 == 0 ? 12 : c.hour % 12;
  return fmt::format("{} {}, {} at {}:{:02}\u202f{}", kMonths[static_cast<std::size_t>(c.month - 1) % 12], c.day,
                     c.year, hour, c.minute, c.hour < 12 ? "AM" : "PM");
}

std::int64_t zone_offset_at(double unix_seconds) {
  // Moments far outside any calendar are held some 3,000 years either side of 1970, where localtime_r can
  // still answer.
  const double clamped = std::isfinite(unix_seconds) ? std::clamp(unix_seconds, -1e11, 1e11) : 0.0;
  // The cast alone would cut toward zero and turn -0.5 into 0 instead of -1.
  const auto t = static_cast<std::time_t>(std::floor(clamped));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  // Seconds east of UTC, with daylight saving counted if it was in force at that moment.
  return local.tm_gmtoff;
}

}  // namespace corvelin::app::record
