#pragma once
// What every render starts from: the assembler's settings, handed to the build unchanged, and the analysis
// handle. Copying a context copies the project, folder and format and shares the handles.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/composition/composition_assembler.h"

namespace corvelin::render {

struct RenderContext {
  CompositionAssembler assembler;
  // Present when analysis results may be used: only then is undecodable media prepared as converted copies.
  std::shared_ptr<const RenderAssets> analysis;
  // The file the project was read from, which a snapshot written beside an export stands for (and takes the
  // mode of); empty when there is none.
  std::filesystem::path project_file;

  // No output size, no live overrides, the built-in effects, flat gains and decode-size fitting off; the
  // analysis also answers as the render's assets. Callers set the rest where they need it.
  static RenderContext create(Project project, project_folder::ProjectFolder folder,
                              std::shared_ptr<const RenderAssets> analysis, bool prefer_proxies,
                              std::optional<std::string> format);

  // Prepares the converted copies of the project's media the platform can't decode, as every render does before
  // it builds; nothing without an analysis handle. The warnings.
  std::vector<std::string> prepare_converted_media();
};

}  // namespace corvelin::render
