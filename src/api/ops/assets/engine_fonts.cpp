/*
 * Gathers what a font install needs from the service up front and returns a closure that does the
 * install when called.
 */
#include "api/ops/assets/engine_fonts.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "api/ops/assets/font_installer.h"
#include "api/ops/assets/preset_fonts.h"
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
  // The service itself isn't captured, so the closure can run without it; the shared pointers keep
  // the project, installer and backend alive until then.
  return [project = std::move(project), installer = std::move(installer), folder = std::move(folder),
          file = std::move(file), render = std::move(render)]() -> std::vector<std::string> {
    // Nothing is installed and no notes are given without a backend or a project, as both are
    // dereferenced below. The installer is passed on even when null.
    if (!render || !project) return {};
    return PresetFonts::install_missing_from(*project, folder, file, installer.get(), *render).notes;
  };
}

}  // namespace engine_fonts
}  // namespace corvelin
