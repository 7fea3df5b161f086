/*
 * Chooses the folders that scripts are read from and written to, trying an environment variable
 * first, then for the vault the setting, and last a default below HOME.
 */
#include "app/scripts/vault_folder.h"

#include "app/library/configured.h"
#include "core/files/suite_names.h"
#include "format/script/camera_hub_script_storage.h"
#include "format/script/local_script_storage.h"

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;

fs::path home_or_root() {
  const auto home = environment_value("HOME");
  return home ? fs::path(*home) : fs::path("/");
}

std::optional<std::string_view> present_text(const char* name) {
  auto value = environment_value(name);
  // An empty variable counts as absent; otherwise it would become an empty path.
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

fs::path vault_from(std::optional<std::string_view> environment, const std::optional<fs::path>& setting) {
  // Emptiness is tested here because vault_folder hands over the variable's raw value.
  if (environment && !environment->empty()) return fs::path(*environment);
  if (setting) return *setting;
  return format::LocalScriptStorage::default_path(home_or_root());
}

fs::path vault_folder() {
  return vault_from(environment_value("CORVELIN_SCRIPT_VAULT"), Configured::now().scriptVault);
}

fs::path camera_hub_folder() {
  if (auto folder = present_text("CORVELIN_CAMERA_HUB_TEXTS")) return fs::path(*folder);
  return format::CameraHubScriptStorage::default_path(home_or_root());
}

}  // namespace corvelin::app::scripts
