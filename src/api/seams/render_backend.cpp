/*
 * Gives every backend a plain export that runs through its own export_controlled, passing no
 * control. The body sits here because the header only forward-declares RenderedExport, which this
 * call returns by value.
 */
#include "api/seams/render_backend.h"

#include "api/seams/rendered_export.h"
#include "media/export/export_preset.h"

namespace corvelin::seams {

Result<RenderedExport, ServiceError> RenderBackend::export_(const RenderContext& context,
                                                            const render::ExportPreset& preset,
                                                            const std::filesystem::path& output, bool engine_export,
                                                            ExportProgress progress) {
  return export_controlled(context, preset, output, engine_export, std::move(progress), std::nullopt);
}

}  // namespace corvelin::seams
