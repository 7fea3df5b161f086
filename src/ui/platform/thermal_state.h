#pragma once
// The machine's thermal state, read from the kernel's thermal zones (/sys/class/thermal). Each zone's
// temperature is held against its trip points: past a passive trip (the kernel starts throttling) the
// zone is fair, past a hot trip serious, past a critical trip critical. The worst zone wins. Zones with
// none of these trips, or with a file that is missing, unreadable or not a plain non-negative number,
// are left out; with no zone left (virtual machines, containers) the state is nominal.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace corvelin::ui {

enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

// 0 to 3 name the four states; any other value counts as nominal.
ThermalState thermal_state_from_level(std::int64_t level);

inline constexpr std::string_view kThermalZonesRoot = "/sys/class/thermal";

// The state of the thermal zones (folders named thermal_zone<N>) under the root.
ThermalState read_thermal_state(const std::filesystem::path& root);

// The machine's thermal state now.
ThermalState thermal_state();

}  // namespace corvelin::ui
