#include "api/ops/assets/engine_fonts.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "api/ops/assets/font_installer.h"
#include "api/ops/assets/preset_fonts.h"
#include "api/ops/timeline/captions_ops.h"
#include "api/seams/render_backend.h"
#include "api/service/engine_service.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"

namespace corvelin {
namespace engine_fonts {

std::function<std::vector<std::string>()> preset_font_notes(EngineService& service) {
  // Copied now, so edits made while the job waits or runs don't change what it installs for.
  std::shared_ptr<const Project> project = service.coordinator()->snapshot().project;
  std::shared_ptr<FontInstalling> installer = service.font_installer();
  std::filesystem::path folder = service.session()->folder().folder();
  std::optional<std::filesystem::path> file = service.session()->file_url();
  std::shared_ptr<seams::RenderBackend> render = service.render();
  return [project = std::move(project), installer = std::move(installer), folder = std::move(folder),
          file = std::move(file), render = std::move(render)]() -> std::vector<std::string> {
    if (!render || !project) return {};
    return PresetFonts::install_missing_from(*project, folder, file, installer.get(), *render).notes;
  };
}

void caption_fonts(EngineService& service, CaptionsResult& result, bool apply) {
  if (result.captions.empty()) return;
  const std::shared_ptr<seams::RenderBackend> render = service.render();
  if (!render) return;
  const std::string project_id = service.coordinator()->snapshot().project->id;
  const std::shared_ptr<FontInstalling> installer = service.font_installer();
  const std::filesystem::path folder = service.session()->folder().folder();
  if (apply) {
    PresetFontsOutcome outcome = PresetFonts::install_preset_id(result.preset, project_id, folder,
                                                                service.session()->file_url(), installer.get(),
                                                                *render);
    if (!outcome.installed.empty()) result.installedFonts = std::move(outcome.installed);
    result.warnings.insert(result.warnings.end(), std::make_move_iterator(outcome.notes.begin()),
                           std::make_move_iterator(outcome.notes.end()));
  } else {
    (void)render->register_project_fonts(folder);
  }
  const std::optional<render::MissingFont> missing = PresetFonts::missing_font(result.preset, *render);
  if (!missing) return;
  std::string warning = render::missing_font::warning_count(*missing, result.captions.size());
  if (!apply && installer) warning += " (applying the captions tries that for you)";
  result.warnings.push_back(std::move(warning));
}

}  // namespace engine_fonts
}  // namespace corvelin
