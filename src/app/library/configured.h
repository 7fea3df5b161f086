#pragma once
// The process-wide copy of the three settings that code without the editor needs (the script vault's
// folder lookup, a new agent session, the driver's state dump). The editor replaces it on every save
// of its settings; all three change together, so a reader never sees two saves mixed. It starts with
// all three absent.

#include <filesystem>
#include <optional>
#include <string>

namespace corvelin::app {

struct Settings;

struct Configured {
  std::optional<std::filesystem::path> scriptVault;
  std::optional<std::string> agentModel;
  std::optional<std::string> agentPermissions;

  static Configured of(const Settings& settings);
  // Replaces the process-wide copy with `of(settings)`; safe from any thread.
  static void apply(const Settings& settings);
  // A copy of the process-wide values; safe from any thread.
  static Configured now();

  friend bool operator==(const Configured&, const Configured&) = default;
};

}  // namespace corvelin::app
