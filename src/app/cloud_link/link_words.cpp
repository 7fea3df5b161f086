/*
 * Turns links, creation times and job steps into short strings, asks the privacy switches about
 * the service, and composes folder paths. Nothing is cached here, so each call asks its sources
 * again. The two subfolders build on the same root, and no folder is created by this code.
 */
#include "app/cloud_link/link_words.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "core/files/suite_names.h"
#include "core/online/privacy_switches.h"
#include "core/time/civil_calendar.h"

namespace corvelin::app::cloud_link {

std::string describe_list(const std::vector<LinkItem>& items) {
  std::string joined;
  for (const LinkItem& item : items) {
    if (!joined.empty()) joined.push_back(' ');
    // Turning spaces into underscores leaves the space as the separator between entries, so "My
    // talk" stays one word.
    for (char c : item.title) joined.push_back(c == ' ' ? '_' : c);
    joined.push_back(':');
    joined += dump_word(item.status());
  }
  return fmt::format("{} [{}]", items.size(), joined);
}

std::string date_words(double created_ms) {
  // Also refuses NaN; the upper bound keeps the day count inside the calendar's range.
  if (!(created_ms > 0) || created_ms > 1e17) return {};
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Flooring drops the time of day: 1,765,800,000,000 ms is 20,437.5 days, so day 20,437 goes on,
  // as seconds at its midnight.
  const auto days = static_cast<std::int64_t>(std::floor(created_ms / 86'400'000.0));
  const CivilTime day = civil_time(days * 86'400);
  // Months count from 1, and the modulo keeps the index inside the table.
  return fmt::format("{} {} {}", day.day, kMonths[static_cast<std::size_t>(day.month - 1) % 12], day.year);
}

bool visible_now() { return online::current().is_on(online::Online::cloud_link); }

std::string trail_word(const job::Step& step) {
  if (step.is<job::Step::Rendering>()) return "rendering";
  if (step.is<job::Step::Uploading>()) return "uploading";
  return step.key();
}

namespace cloud_link_view {

std::filesystem::path root() { return suite_names::application_support() / "cloud-links"; }
std::filesystem::path store() { return root() / "uploads"; }
std::filesystem::path masters() { return root() / "masters"; }

}  // namespace cloud_link_view

}  // namespace corvelin::app::cloud_link
