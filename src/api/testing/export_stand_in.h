#pragma once
// For tests only: a render backend whose export reports the fractions it is given, remembers what it was
// asked to write, and writes a small file (or fails) as told, with no movie made.

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/seams/rendered_export.h"
#include "api/seams/stand_ins.h"
#include "core/files/project_folder.h"
#include "media/export/export_preset.h"

namespace corvelin {

class ExportStandIn final : public seams::UnavailableRenderBackend {
 public:
  struct Asked {
    render::ExportPreset preset;
    Project project;
    std::optional<std::string> format;
    std::filesystem::path output;
    std::filesystem::path project_file;
    bool engine_export = false;
    bool folder_there = false;  // the output's folder existed when the export began
  };

  std::vector<double> fractions;
  // Called after each report, on the exporting thread.
  std::function<void(double)> after_report;
  std::optional<ServiceError> failure;  // answered once every fraction is reported
  std::vector<std::string> warnings;
  std::vector<render::MissingFont> missing;
  std::vector<std::filesystem::path> font_folders;  // register_project_fonts was asked for these
  std::vector<Asked> asked;
  // Makes the output once every fraction is reported; none writes "movie".
  std::function<void(const std::filesystem::path&)> writer;

  Result<seams::RenderedExport, ServiceError> export_controlled(const seams::RenderContext& context,
                                                                const render::ExportPreset& preset,
                                                                const std::filesystem::path& output, bool engine_export,
                                                                seams::ExportProgress progress,
                                                                std::optional<render::ExportControl>) override {
    asked.push_back({preset, context.project, context.format, output, context.project_file, engine_export,
                     std::filesystem::is_directory(output.parent_path())});
    for (const double fraction : fractions) {
      progress(fraction);
      if (after_report) after_report(fraction);
    }
    if (failure) return unexpected(*failure);
    if (writer)
      writer(output);
    else
      std::ofstream(output) << "movie";
    render::ExportResult result{-15.5, -1.25, project_folder::path_string(output), Time{7 * Time::per_second}, 0.75};
    return seams::RenderedExport{std::move(result), warnings};
  }

  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path& folder) override {
    font_folders.push_back(folder);
    return {};
  }
  std::vector<render::MissingFont> missing_fonts(const Project&) override { return missing; }
};

}  // namespace corvelin
