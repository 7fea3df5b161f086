#include "app/inspector/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "app/inspector/panel.h"
#include "core/json/utf8.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector {
namespace {

constexpr std::string_view kMinus = "\u2212";

bool shows_a_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// The value in fixed notation. A text whose digits are all zeros loses its minus sign: rounding -0.001 to
// two places, or a negative zero, shows no amount below zero.
std::string fixed(double v, int decimals) {
  std::string text = fmt::format("{:.{}f}", v, decimals);
  if (!text.empty() && text.front() == '-' && !std::isinf(v) && !shows_a_digit(text)) text.erase(0, 1);
  return text;
}

// The leading "-" as U+2212.
std::string typographic(std::string text) {
  if (!text.empty() && text.front() == '-') text.replace(0, 1, kMinus);
  return text;
}

// Trailing zeros after a point, then the point itself.
std::string trimmed(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Characters left over after a number that parse ignores: a unit's letters, spaces, "%" and "×".
bool ignored_after(char32_t c) { return c == U'%' || c == U'\u00D7' || is_white_space(c) || is_alphabetic(c); }

}  // namespace

std::string Format::show(double v) const {
  return std::visit(Overloaded{
                        [&](const Percent& f) { return fixed(v * 100, f.decimals) + " %"; },
                        [&](const Times& f) { return fixed(v, f.decimals) + "\u00D7"; },
                        [&](const Seconds& f) { return fixed(v, f.decimals) + " s"; },
                        [&](const Decibels&) {
                          return v <= -96 ? std::string(kMinus) + "\u221E dB" : typographic(fixed(v, 1)) + " dB";
                        },
                        [&](const Lufs&) { return typographic(fixed(v, 1)) + " LUFS"; },
                        [&](const Points&) { return fixed(v, 0) + " pt"; },
                        [&](const Number& f) { return fixed(v, f.decimals); },
                        [&](const Signed& f) {
                          std::string text = fixed(v, f.decimals);
                          if (v > 0 && shows_a_digit(text)) return "+" + text;
                          return typographic(std::move(text));
                        },
                    },
                    value);
}

std::string Format::editable(double v) const {
  const std::string text = std::visit(Overloaded{
                                          [&](const Percent& f) { return fixed(v * 100, f.decimals); },
                                          [&](const Times& f) { return fixed(v, f.decimals); },
                                          [&](const Seconds& f) { return fixed(v, f.decimals); },
                                          [&](const Decibels&) { return fixed(v, 2); },
                                          [&](const Lufs&) { return fixed(v, 2); },
                                          [&](const Points&) { return fixed(v, 0); },
                                          [&](const Number& f) { return fixed(v, f.decimals); },
                                          [&](const Signed& f) { return fixed(v, f.decimals); },
                                      },
                                      value);
  return trimmed(text);
}

std::optional<double> Format::parse(std::string_view typed) const {
  std::string text(trim_whitespace_and_newlines(typed));
  for (std::size_t at = text.find(kMinus); at != std::string::npos; at = text.find(kMinus, at + 1))
    text.replace(at, kMinus.size(), "-");

  // Everything up to the last character that is not left-over unit text.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (!ignored_after(c)) end = i;
  }
  std::string_view number = std::string_view(text).substr(0, end);
  // from_chars takes no plus sign; one "+" before the digits is allowed, never before another sign.
  if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') number.remove_prefix(1);
  if (number.empty()) return std::nullopt;

  double v = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec != std::errc{} || ptr != number.data() + number.size() || !std::isfinite(v)) return std::nullopt;
  if (std::holds_alternative<Percent>(value)) v /= 100;
  return v;
}

double Slider::value_at(double fraction) const {
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  double v = min + f * (max - min);
  if (step > 0 && std::isfinite(step)) v = step * std::round(v / step);
  // Held to the range without std::clamp, which a range with min above max would make undefined.
  return std::max(min, std::min(v, max));
}

const Slider* Panel::slider(const Field& field) const {
  for (const Card& card : cards) {
    for (const Row& row : card.rows) {
      if (const auto* s = std::get_if<Row::Slider>(&row.value)) {
        if (s->slider.field == field) return &s->slider;
      } else if (const auto* wheels = std::get_if<Row::Wheels>(&row.value)) {
        for (const colour::WheelView& wheel : wheels->wheels)
          if (wheel.level.field == field) return &wheel.level;
      }
    }
  }
  return nullptr;
}

}  // namespace corvelin::app::inspector
