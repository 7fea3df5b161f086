#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "core/history/clip_changes.h"

namespace corvelin {

std::string ClipChanges::number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (std::abs(x) < 1e9 && x == std::trunc(x)) return fmt::format("{}", static_cast<std::int64_t>(x));
  // Past 1e15 every double is whole already, and scaling could overflow to infinity.
  const double rounded = std::abs(x) < 1e15 ? std::round(x * 10'000) / 10'000 : x;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", rounded);
  return buffer;
}

std::string ClipChanges::shorten(std::string_view text, std::size_t limit) {
  auto is_lead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t count = 0;
  for (char c : text) count += is_lead(c) ? 1 : 0;
  if (count <= limit) return std::string(text);
  const std::size_t keep = limit >= 3 ? limit - 3 : 0;
  std::size_t seen = 0;
  std::size_t cut = 0;
  for (; cut < text.size(); ++cut) {
    if (is_lead(text[cut]) && seen++ == keep) break;
  }
  return std::string(text.substr(0, cut)) + "...";
}

std::string ClipChanges::quoted(const std::optional<std::string>& text) {
  if (!text) return "none";
  std::string one_line;
  for (char c : *text) {
    if (c == '\n') {
      one_line += " / ";
    } else {
      one_line += c;
    }
  }
  return "\"" + shorten(one_line, 32) + "\"";
}

}  // namespace corvelin
