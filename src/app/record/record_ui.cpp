#include "app/record/record_ui.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace corvelin::app::record {

RoomChoice RoomChoice::from_settings(const Settings&) { return {}; }

void Recorder::stop(std::chrono::seconds) {}

std::vector<corvelin::record::TakeEvent> Recorder::events() { return {}; }

std::optional<double> Recorder::elapsed() const { return std::nullopt; }

std::optional<corvelin::record::TakeEnd> Recorder::try_end() { return std::nullopt; }

const corvelin::record::TakeState& Recorder::state() const {
  static const corvelin::record::TakeState nothing;
  return nothing;
}

void Recorder::chapter(std::int64_t) {}

void Recorder::prompter(const corvelin::record::PrompterReading&) {}

void Recorder::script(std::optional<format::Script>) {}

void TakeActivity::end() {}

void stay_awake(RecordUi&) {}

namespace {

// "M:SS", whole seconds rounded down; a length that is not a number or negative reads "0:00".
std::string minutes_seconds(double seconds) {
  const double whole = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0.0;
  const auto total = static_cast<long long>(std::min(whole, 1e12));
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

// "Mar 7, 2025 at 09:05" in UTC: the sittings keep no zone of their own.
std::string medium_date_time(Date at) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const double unix = at.seconds + Date::unix_offset;
  if (!std::isfinite(unix) || std::abs(unix) > 1e15) return "an unknown time";
  const auto t = static_cast<std::time_t>(std::floor(unix));
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "an unknown time";
  return fmt::format("{} {}, {} at {:02}:{:02}", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900, tm.tm_hour,
                     tm.tm_min);
}

}  // namespace

std::string Notice::line() const { return detail.empty() ? title : title + "  " + detail; }

std::string RecoveryOffer::detail() const {
  const std::string head = fmt::format("“{}” from {}", name, medium_date_time(started));
  const std::string intact = parts == 1 ? std::string("1 part is intact") : fmt::format("{} parts are intact", parts);
  if (parts == 0 && !duration) {
    return fmt::format(
        "{} stopped before any part of it finished writing, so there is nothing to recover. You can move it to the "
        "Trash.",
        head);
  }
  if (parts == 0) {
    return fmt::format("{}. The unfinished part ({}) can be recovered into a recording you can edit.", head,
                       minutes_seconds(*duration));
  }
  if (!duration) return fmt::format("{}. {} and can be finished into a recording you can edit.", head, intact);
  return fmt::format("{}. {}, plus an unfinished part ({}), and they can be finished into a recording you can edit.",
                     head, intact, minutes_seconds(*duration));
}

std::string RecoveryOffer::discard_confirmation() const {
  const std::string quoted = fmt::format("“{}”", name);
  const std::string finished = parts == 1 ? std::string("1 finished part") : fmt::format("{} finished parts", parts);
  if (parts == 0 && !duration) {
    return fmt::format("{} and its unfinished media move to the Trash. You can put them back from there.", quoted);
  }
  if (parts == 0) {
    return fmt::format(
        "{} moves to the Trash, including an unfinished part ({}) that could still be recovered. You can put it back "
        "from there.",
        quoted, minutes_seconds(*duration));
  }
  if (!duration) {
    return fmt::format(
        "{} moves to the Trash, including {} that could still be recovered. You can put it back from there.", quoted,
        finished);
  }
  return fmt::format(
      "{} moves to the Trash, including {} and an unfinished part ({}) that could still be recovered. You can put it "
      "back from there.",
      quoted, finished, minutes_seconds(*duration));
}

}  // namespace corvelin::app::record
