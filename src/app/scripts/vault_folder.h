#pragma once
// Where the person's scripts live: the vault, which this application writes, and the texts folder of the
// earlier teleprompter product, which it only reads.

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvelin::app::scripts {

// The environment's value when present and not empty; else the setting as it stands (even empty); else
// "Scrivala/Scripts" in the data folder below HOME (below "/" without one).
std::filesystem::path vault_from(std::optional<std::string_view> environment,
                                 const std::optional<std::filesystem::path>& setting);

// vault_from of CORVELIN_SCRIPT_VAULT and the process-wide settings copy, read afresh at each call.
std::filesystem::path vault_folder();

// CORVELIN_CAMERA_HUB_TEXTS when set and not empty, else the earlier product's texts folder below HOME.
std::filesystem::path camera_hub_folder();

}  // namespace corvelin::app::scripts
