/*
 * Builds two toolbar pieces and words a date's age. The one-argument age only adds the current
 * time to the two-argument one, which depends on nothing but its inputs.
 */
#include "app/editor/widgets/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kMonth = 2'592'000;
// One second short of 60 days (60 × 86,400 − 1), so the months wording starts at 5,184,000 /
// 2,592,000 = 2 and "1 months ago" can't occur.
constexpr std::int64_t kLastDays = 5'183'999;  // beyond: 60 days or more, said in months

}  // namespace

ui::Div bar_shape(std::string id, std::string label) {
  return ui::div()
      .id(std::move(id))
      .padding_y(4)
      .padding_x(7)
      .rounded(6)
      .text_size(12)
      .child(ui::text(std::move(label)));
}

ui::Div bar_separator() { return ui::div().w(1).h(18).flex_none().bg(ui::rgb(0x222222)); }

std::string age(std::optional<Date> when, Date now) {
  if (!when) return {};
  const double elapsed = now.seconds - when->seconds;
  // NaN fails every ordered comparison, so it would slip past the check below and reach the
  // integer cast.
  if (std::isnan(elapsed)) return {};
  if (elapsed < 0) return "just now";
  // Times billions of years away saturate rather than overflow.
  constexpr double kLongest = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
  const auto s = static_cast<std::int64_t>(std::floor(std::min(elapsed, kLongest)));
  // Whole 24-hour spans, not calendar days: 86,399 s gives 0 even across midnight.
  const std::int64_t d = s / kDay;
  if (d == 0) return "today";
  if (d == 1) return "yesterday";
  if (s > kLastDays) return fmt::format("{} months ago", s / kMonth);
  return fmt::format("{} days ago", d);
}

std::string age(std::optional<Date> when) { return age(when, Date::now()); }

}  // namespace corvelin::app::editor
