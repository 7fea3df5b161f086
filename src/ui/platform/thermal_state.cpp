#include "ui/platform/thermal_state.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace corvelin::ui {
namespace {

// Zones expose a handful of trips; the bound keeps a strange tree from being walked forever.
constexpr int kMaxTrips = 64;

// The text of a small sysfs file without its line end; none when the file cannot be read, is empty, or
// is longer than anything the kernel writes there.
std::optional<std::string> read_value(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char text[32];
  in.read(text, sizeof text);
  std::string_view value(text, static_cast<std::size_t>(in.gcount()));
  if (value.size() == sizeof text) return std::nullopt;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// Temperatures are millidegrees Celsius, written as plain decimal numbers.
std::optional<std::int64_t> read_temperature(const std::filesystem::path& file) {
  auto text = read_value(file);
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
  return value;
}

// What passing a trip of this type means; none for trips that only start a fan.
std::optional<ThermalState> trip_state(std::string_view type) {
  if (type == "passive") return ThermalState::fair;
  if (type == "hot") return ThermalState::serious;
  if (type == "critical") return ThermalState::critical;
  return std::nullopt;
}

// The zone's state, or none when the zone is left out.
std::optional<ThermalState> zone_state(const std::filesystem::path& zone) {
  auto temperature = read_temperature(zone / "temp");
  if (!temperature) return std::nullopt;
  std::optional<ThermalState> state;
  for (int i = 0; i < kMaxTrips; ++i) {
    auto prefix = "trip_point_" + std::to_string(i);
    std::error_code error;
    if (!std::filesystem::exists(zone / (prefix + "_type"), error)) break;
    auto type = read_value(zone / (prefix + "_type"));
    if (!type) return std::nullopt;
    auto passing = trip_state(*type);
    if (!passing) continue;
    auto trip = read_temperature(zone / (prefix + "_temp"));
    if (!trip) return std::nullopt;
    if (!state) state = ThermalState::nominal;
    if (*temperature >= *trip) state = std::max(*state, *passing);
  }
  return state;
}

}  // namespace

ThermalState thermal_state_from_level(std::int64_t level) {
  if (level < 0 || level > 3) return ThermalState::nominal;
  return static_cast<ThermalState>(level);
}

ThermalState read_thermal_state(const std::filesystem::path& root) {
  ThermalState worst = ThermalState::nominal;
  std::error_code error;
  std::filesystem::directory_iterator zones(root, error);
  if (error) return worst;
  for (auto end = std::filesystem::directory_iterator(); zones != end; zones.increment(error)) {
    if (error) break;
    if (!zones->path().filename().string().starts_with("thermal_zone")) continue;
    if (auto state = zone_state(zones->path())) worst = std::max(worst, *state);
  }
  return worst;
}

ThermalState thermal_state() { return read_thermal_state(kThermalZonesRoot); }

}  // namespace corvelin::ui
