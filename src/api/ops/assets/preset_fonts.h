#pragma once
// Fonts that title presets ask for but this computer doesn't have, installed into the project from the asset
// library before frames are drawn and after captions are made. An install that fails never fails the operation:
// it becomes a note, and the same asset isn't tried again in the same project for two minutes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "media/text/missing_font.h"

namespace corvelin {

struct Project;
class FontInstalling;
namespace seams {
class RenderBackend;
}

struct InstalledFont {
  std::string name;       // the family
  std::string preset_id;  // the preset that asked for it; empty when none
  std::string asset_id;
  std::vector<std::string> files;

  // "name", "presetID", "assetID", "files".
  Json to_json() const;

  friend bool operator==(const InstalledFont&, const InstalledFont&) = default;
};

struct PresetFontsOutcome {
  std::vector<InstalledFont> installed;
  std::vector<std::string> notes;

  friend bool operator==(const PresetFontsOutcome&, const PresetFontsOutcome&) = default;
};

// The process's record of installs: one lock per download key ("{project path}|{asset id}") so two installs of
// one asset into one project never overlap, and when each key last failed. Measured on the steady clock.
class Downloads {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kRetryPause{120};

  explicit Downloads(Clock clock = [] { return std::chrono::steady_clock::now(); }) : clock_(std::move(clock)) {}
  static Downloads& shared();

  std::shared_ptr<std::mutex> lock_for(const std::string& key);
  bool resting(const std::string& key);
  void failed(const std::string& key);
  void succeeded(const std::string& key);

 private:
  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>> locks_;
  std::map<std::string, std::chrono::steady_clock::time_point> failures_;
};

struct PresetFonts {
  // The preset's font when it names one with an asset and the backend doesn't have the family.
  static std::optional<render::MissingFont> missing_font(std::string_view preset_id, seams::RenderBackend& backend);
  // Each font's asset installed once (none without an installer), then the project's fonts registered again.
  static PresetFontsOutcome install_fonts(const std::vector<render::MissingFont>& fonts, const std::string& project_id,
                                          const std::filesystem::path& project_path,
                                          const std::optional<std::filesystem::path>& project_file,
                                          FontInstalling* installer, seams::RenderBackend& backend,
                                          Downloads& downloads = Downloads::shared());
  static PresetFontsOutcome install_preset_id(std::string_view preset_id, const std::string& project_id,
                                              const std::filesystem::path& project_path,
                                              const std::optional<std::filesystem::path>& project_file,
                                              FontInstalling* installer, seams::RenderBackend& backend,
                                              Downloads& downloads = Downloads::shared());
  // The project's missing fonts that a preset asks for (a hand-styled text's fonts are left alone).
  static PresetFontsOutcome install_missing_from(const Project& project, const std::filesystem::path& project_path,
                                                 const std::optional<std::filesystem::path>& project_file,
                                                 FontInstalling* installer, seams::RenderBackend& backend,
                                                 Downloads& downloads = Downloads::shared());
};

}  // namespace corvelin
