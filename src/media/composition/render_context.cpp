/*
 * Builds the state a render starts from and has undecodable media prepared as converted copies;
 * one analysis handle both allows that step and answers as the assembler's assets.
 */
#include "media/composition/render_context.h"

#include <utility>

#include "media/composition/converted_media.h"
#include "media/composition/platform_converted.h"

namespace corvelin::render {

RenderContext RenderContext::create(Project project, project_folder::ProjectFolder folder,
                                    std::shared_ptr<const RenderAssets> analysis, bool prefer_proxies,
                                    std::optional<std::string> format) {
  RenderContext context{CompositionAssembler::create(std::move(project), std::move(folder)), std::move(analysis), {}};
  context.assembler.format = std::move(format);
  // Read back from the context, because the parameter was moved from when the context was built.
  context.assembler.assets = context.analysis;
  context.assembler.prefer_proxies = prefer_proxies;
  return context;
}

std::vector<std::string> RenderContext::prepare_converted_media() {
  if (!analysis) return {};
  PlatformConverted converter(assembler.decoder.get());
  return converted_media::prepare(assembler.project, assembler.folder, &converter);
}

}  // namespace corvelin::render
