/*
 * Turns title fonts the render backend lacks into installs inside a project, and reports them as a
 * list of installed fonts plus readable notes. The two entry points, one for a single preset and
 * one for a whole project, first register the project's fonts, then work out what is still missing
 * and pass that to install_fonts. There each font goes through a Downloads, which gives out one
 * mutex per project and asset and remembers when an install last failed. Callers have to share the
 * same Downloads for the locking and the pause to work between them.
 */
#include "api/ops/assets/preset_fonts.h"

#include <set>

#include <fmt/format.h>

#include "api/ops/assets/font_installer.h"
#include "api/seams/render_backend.h"
#include "core/files/project_folder.h"
#include "core/json/obj_out.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"

namespace corvelin {

Json InstalledFont::to_json() const {
  std::vector<Json> listed;
  for (const std::string& file : files) listed.emplace_back(file);
  return Json::from(ObjOut()
                        .put("name", name)
                        .put("presetID", preset_id)
                        .put("assetID", asset_id)
                        .put_json("files", Json(std::move(listed))));
}

Downloads& Downloads::shared() {
  static Downloads downloads;
  return downloads;
}

// mutex_ is held only while the slot is found or made. The caller locks the returned mutex
// afterwards, so a slow install under one key doesn't hold up the others. Slots are never erased,
// so one key keeps giving the same mutex.
std::shared_ptr<std::mutex> Downloads::lock_for(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& slot = locks_[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

// A key that failed at 0 s is resting at 119 s and free again at exactly 120 s. One without a
// recorded failure isn't resting.
bool Downloads::resting(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = failures_.find(key);
  return found != failures_.end() && clock_() - found->second < kRetryPause;
}

void Downloads::failed(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_[key] = clock_();
}

void Downloads::succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

std::optional<render::MissingFont> PresetFonts::missing_font(std::string_view preset_id,
                                                             seams::RenderBackend& backend) {
  const auto preset = title_presets::preset(std::string(preset_id));
  if (!preset || !preset->style.font || !preset->fontAsset) return std::nullopt;
  if (backend.is_font_available(*preset->style.font)) return std::nullopt;
  // The id comes from the preset that was found, not from the argument, so "Caption" is reported
  // as "caption".
  return render::MissingFont{*preset->style.font, {}, *preset->fontAsset, preset->id};
}

PresetFontsOutcome PresetFonts::install_fonts(const std::vector<render::MissingFont>& fonts,
                                              const std::string& project_id, const std::filesystem::path& project_path,
                                              const std::optional<std::filesystem::path>& project_file,
                                              FontInstalling* installer, seams::RenderBackend& backend,
                                              Downloads& downloads) {
  PresetFontsOutcome outcome;
  // This return also skips the registration at the end, so the backend isn't touched.
  if (installer == nullptr || fonts.empty()) return outcome;
  std::set<std::string> handled;
  const std::string project_text = project_folder::path_string(project_path);
  for (const render::MissingFont& font : fonts) {
    // When several fonts name one asset, the first in the list gives the family and preset that
    // are reported.
    if (!handled.insert(font.install_id).second) continue;
    const std::string key = fmt::format("{}|{}", project_text, font.install_id);
    const std::shared_ptr<std::mutex> turn = downloads.lock_for(key);
    // Held until the end of this round, install included. The resting check must come after it: a
    // caller that waited behind a failing install then sees that failure and skips. A skipped font
    // leaves neither an entry nor a note.
    std::lock_guard hold(*turn);
    if (downloads.resting(key)) continue;
    auto files = installer->install(font.install_id, project_path, project_id, project_file);
    if (files) {
      downloads.succeeded(key);
      outcome.installed.push_back(InstalledFont{font.family, font.preset.value_or(""), font.install_id, *files});
    } else {
      downloads.failed(key);
      outcome.notes.push_back(
          fmt::format("Couldn't install {} from the asset library: {}", font.family, files.error().message));
    }
  }
  (void)backend.register_project_fonts(project_path);
  return outcome;
}

PresetFontsOutcome PresetFonts::install_preset_id(std::string_view preset_id, const std::string& project_id,
                                                  const std::filesystem::path& project_path,
                                                  const std::optional<std::filesystem::path>& project_file,
                                                  FontInstalling* installer, seams::RenderBackend& backend,
                                                  Downloads& downloads) {
  (void)backend.register_project_fonts(project_path);
  // Asked only after the registration above, so that fonts already in the project's folder can
  // count as available.
  auto font = missing_font(preset_id, backend);
  if (!font) return {};
  return install_fonts({*font}, project_id, project_path, project_file, installer, backend, downloads);
}

PresetFontsOutcome PresetFonts::install_missing_from(const Project& project, const std::filesystem::path& project_path,
                                                     const std::optional<std::filesystem::path>& project_file,
                                                     FontInstalling* installer, seams::RenderBackend& backend,
                                                     Downloads& downloads) {
  (void)backend.register_project_fonts(project_path);
  std::vector<render::MissingFont> wanted;
  for (render::MissingFont& font : backend.missing_fonts(project))
    if (font.preset) wanted.push_back(std::move(font));
  return install_fonts(wanted, project.id, project_path, project_file, installer, backend, downloads);
}

}  // namespace corvelin
