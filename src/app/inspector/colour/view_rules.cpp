/*
 * Holds the panel's rules as plain functions that keep no state between calls. Three groups stand
 * side by side: pointer and tick handling, the folder for tile pictures, and the timing line,
 * which is built on percentile. tiles_folder and forget_tiles belong together, since the second
 * removes whatever folder the first named.
 */
#include "app/inspector/colour/view_rules.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

namespace corvelin::app::inspector::colour {

std::optional<std::pair<double, double>> square_fraction(double origin_x, double origin_y, double width, double height,
                                                         double x, double y) {
  // The argument order matters: std::max returns its first argument when the comparison is false,
  // so a width that is not a number stays one and is caught below instead of turning into 1.
  const double fx = (x - origin_x) / std::max(width, 1.0);
  const double fy = (y - origin_y) / std::max(height, 1.0);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return std::nullopt;
  return std::pair{fx, fy};
}

void toggle(std::set<std::string>& ids, const std::string& id) {
  // erase returns how many ids it removed, so 0 means the id was absent and has to go in.
  if (!ids.erase(id)) ids.insert(id);
}

std::filesystem::path tiles_folder(const std::filesystem::path& cache_root, std::string_view identity) {
  std::string name;
  // Works byte by byte, so a letter of two UTF-8 bytes becomes "__". Dots and slashes are replaced
  // too, which keeps ".." from climbing out of the folder.
  for (const char c : identity) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name.push_back(plain ? c : '_');
  }
  // An empty name would make the result the shared "colour-tiles" folder itself, and forgetting
  // one opening would then remove the tiles of all.
  if (name.empty()) name = "project";
  return cache_root / "colour-tiles" / name;
}

void forget_tiles(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return;
  std::error_code ignored;
  // With an error code, a removal that fails is passed over instead of throwing while the opening
  // closes.
  std::filesystem::remove_all(*folder, ignored);
}

std::optional<float> percentile(std::vector<float> times, double q) {
  // Has to come first, as size() - 1 would wrap round for an empty list.
  if (times.empty()) return std::nullopt;
  std::sort(times.begin(), times.end());
  // For five times and q = 0.95 this is round(3.8) = 4, the largest. The clamp below keeps a q
  // outside 0 to 1 on the first or last time.
  const double at = std::round(q * static_cast<double>(times.size() - 1));  // halves away from zero
  const auto index = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(times.size() - 1)));
  return times[index];
}

std::optional<std::string> scopes_summary(std::uint64_t passed_over, const std::vector<float>& reading_ms,
                                          const std::vector<float>& maths_ms) {
  if (reading_ms.empty()) return std::nullopt;
  // Only the reading times decide whether there is a line, so missing maths times are written as
  // 0.0.
  const auto at = [](const std::vector<float>& times, double q) { return percentile(times, q).value_or(0.0f); };
  return fmt::format(
      "{} scopes drawn, {} frames passed over, reading p50 {:.1f} / p95 {:.1f} ms, the maths p50 "
      "{:.1f} / p95 {:.1f} ms",
      reading_ms.size(), passed_over, at(reading_ms, 0.5), at(reading_ms, 0.95), at(maths_ms, 0.5), at(maths_ms, 0.95));
}

}  // namespace corvelin::app::inspector::colour
